#pragma once

#include "platform/CString.h"
#include "platform/ui/UiTypes.h"

class CWnd;

// One run of a window's data exchange: the direction and the window whose controls take part.
class PLATFORM_API CDataExchange
{
public:
    CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate);

    // The control that the next failure puts the focus on.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Ends the exchange as failed: the focus goes to the last prepared control (an edit's text is
    // selected) and UpdateData returns FALSE.
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
};

// What Fail throws; UpdateData catches it.
struct CUserException
{
};

// integer: decimal text; taken back, blanks around an optional sign and digits, within int.
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, int& value);
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, CString& value);
PLATFORM_API void DDX_CBIndex(CDataExchange* dx, int id, int& index);
PLATFORM_API void DDX_CBString(CDataExchange* dx, int id, CString& value);
PLATFORM_API void DDX_Check(CDataExchange* dx, int id, int& value);
PLATFORM_API void DDX_Control(CDataExchange* dx, int id, CWnd& control);
