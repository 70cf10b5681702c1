#include "core/CSitewrightExtension.h"

CString CSitewrightExtension::GetHtml(LPCWSTR)
{
    return CString();
}
