#include "core/CSitewrightExtension.h"

int CSitewrightExtension::CopyFiles(LPCWSTR, LPCWSTR)
{
    return 1;
}

CString CSitewrightExtension::PrepareImagesFolder(LPCWSTR, LPCWSTR)
{
    return CString();
}
