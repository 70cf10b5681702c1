#include "editor/OpenHelpDocument.h"

#include "core/RowquiltModule.h"
#include "platform/ui/system/Shell.h"

CString GetHelpDocumentPath()
{
    CString path = AfxGetModuleFileName(RowquiltModule());
    // Only the file's own extension is replaced: a folder named like a module ("x.swx64/")
    // stays as it is.
    const int slash = path.ReverseFind(u'/');
    const int dot = path.ReverseFind(u'.');
    if (dot > slash)
        path = path.Left(dot);
    return path + u".pdf";
}

void OpenHelpDocument()
{
    ShellExecuteW(nullptr, u"open", GetHelpDocumentPath(), nullptr, nullptr, SW_SHOWNORMAL);
}
