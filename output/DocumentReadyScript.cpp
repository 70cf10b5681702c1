#include "core/CSitewrightExtension.h"

CString CSitewrightExtension::GetDocumentReadyScript()
{
    return CString();
}
