#pragma once

#include <string_view>
#include <vector>

#include "platform/CString.h"
#include "platform/ui/UiTypes.h"

// One control of a dialog template, in dialog units.
struct DLGITEMDATA
{
    CString text;
    int id = 0;
    // "Button", "Edit", "Static", "ComboBox", "SysListView32", "SysTreeView32", "msctls_updown32",
    // "ScrollBar", or another name given in the template.
    CString className;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    // Initial items of a combo box.
    std::vector<CString> items;
};

// A dialog template as data; the window layer turns it into widgets.
struct DLGTEMPLATEDATA
{
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    CString caption;
    int pointSize = 8;
    CString faceName = u"MS Shell Dlg";
    std::vector<DLGITEMDATA> items;
};

// Parses the text of a .dlg template (UTF-8). On failure returns FALSE and error names the line
// and what was wrong; out is then unspecified.
PLATFORM_API BOOL ParseDialogTemplate(std::string_view text, DLGTEMPLATEDATA& out, CString& error);
// The DIALOG resource id of the module chain, parsed.
PLATFORM_API BOOL LoadDialogTemplate(UINT id, DLGTEMPLATEDATA& out, CString& error);
