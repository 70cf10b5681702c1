#include "core/CSitewrightExtension.h"

CString CSitewrightExtension::GetHeaderHtml()
{
    return CString();
}

void CSitewrightExtension::IncludeResource(CStringArray&) {}
