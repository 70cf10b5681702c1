#include "core/CSitewrightExtension.h"

CString CSitewrightExtension::GetCSS()
{
    return CString();
}
