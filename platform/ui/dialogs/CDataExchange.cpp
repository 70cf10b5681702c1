/*
 * Moves values between a dialog's controls and the variables bound to them, in the direction that
 * m_bSaveAndValidate gives. UpdateData makes a CDataExchange for one run and calls DoDataExchange,
 * whose DDX_ calls for values prepare their control first, so that Fail knows where to put the
 * focus. Fail throws CUserException, which skips the rest of the exchange and makes UpdateData
 * return FALSE; values taken over before the failure stay changed.
 */
#include "platform/ui/dialogs/CDataExchange.h"

#include <QLineEdit>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/ui/controls/CButton.h"
#include "platform/ui/controls/CComboBox.h"
#include "platform/ui/controls/CEdit.h"
#include "platform/ui/system/Shell.h"
#include "platform/ui/window/CWnd.h"
#include "platform/ui/window/PlatformWindow.h"

namespace
{
HWND ControlOf(CDataExchange* dx, int id)
{
    CWnd* item = dx && dx->m_pDlgWnd ? dx->m_pDlgWnd->GetDlgItem(id) : nullptr;
    return item ? item->m_hWnd : nullptr;
}

// Blanks, an optional sign, decimal digits, blanks; within the range of int.
bool ParseInteger(const CString& text, int& value)
{
    CString t(text);
    t.Trim();
    if (t.IsEmpty())
        return false;
    int i = 0;
    bool negative = false;
    if (t[0] == u'+' || t[0] == u'-')
    {
        negative = t[0] == u'-';
        i = 1;
    }
    // A sign with no digit after it is not a number.
    if (i >= t.GetLength())
        return false;
    long long v = 0;
    for (; i < t.GetLength(); ++i)
    {
        if (t[i] < u'0' || t[i] > u'9')
            return false;
        v = v * 10 + (t[i] - u'0');
        // One more than INT_MAX is let through because the sign is applied later: "-2147483648"
        // reaches 2147483648 here and becomes INT_MIN, while the same digits without the minus
        // fail the range check below. Stopping here also keeps v from overflowing, however many
        // digits follow.
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    v = negative ? -v : v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}
} // namespace

CDataExchange::CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlgWnd)
{
}

HWND CDataExchange::PrepareCtrl(int id)
{
    m_hWndLastControl = ControlOf(this, id);
    m_bEditLastControl = FALSE;
    return m_hWndLastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND h = PrepareCtrl(id);
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail()
{
    if (!m_bSaveAndValidate)
        throw CUserException();
    if (CWnd* control = CWnd::FromHandle(m_hWndLastControl))
    {
        control->SetFocus();
        // With the whole text selected, the next key typed replaces the refused entry. An edit
        // that is not a QLineEdit only gets the focus.
        if (m_bEditLastControl)
            if (auto* edit = qobject_cast<QLineEdit*>(WidgetOf(m_hWndLastControl)))
                edit->selectAll();
    }
    throw CUserException();
}

// A window member, defined beside the exchange it runs so that windows need not know it.
BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try
    {
        DoDataExchange(&dx);
    }
    catch (const CUserException&)
    {
        return FALSE;
    }
    return TRUE;
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    HWND h = dx->PrepareEditCtrl(id);
    CWnd* control = CWnd::FromHandle(h);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
    {
        CString text;
        control->GetWindowText(text);
        int parsed = 0;
        if (!ParseInteger(text, parsed))
        {
            AfxMessageBox(u"Please enter an integer.", MB_ICONEXCLAMATION);
            // Fail does not return, so value keeps its old number when the text does not parse.
            dx->Fail();
        }
        value = parsed;
    }
    else
    {
        CString text;
        text.Format(u"%d", value);
        control->SetWindowText(text);
    }
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND h = dx->PrepareEditCtrl(id);
    CWnd* control = CWnd::FromHandle(h);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        control->GetWindowText(value);
    else
        control->SetWindowText(value);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h || h->kind != ControlKind::ComboBox)
        return;
    auto* combo = static_cast<CComboBox*>(CWnd::FromHandle(h));
    if (dx->m_bSaveAndValidate)
        index = combo->GetCurSel();
    else
        combo->SetCurSel(index);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h || h->kind != ControlKind::ComboBox)
        return;
    auto* combo = static_cast<CComboBox*>(CWnd::FromHandle(h));
    if (dx->m_bSaveAndValidate)
    {
        combo->GetWindowText(value);
        return;
    }
    // The search from -1 covers the whole list; a value that no entry matches is set as the
    // control's text instead.
    if (combo->SelectString(-1, value) == CB_ERR)
        combo->SetWindowText(value);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (h->kind != ControlKind::CheckBox && h->kind != ControlKind::RadioButton)
        return;
    auto* button = static_cast<CButton*>(CWnd::FromHandle(h));
    if (dx->m_bSaveAndValidate)
        value = button->GetCheck();
    else
        button->SetCheck(value);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // A member that already has its window is left alone, so a later UpdateData on the same dialog
    // does not subclass the control again.
    if (control.m_hWnd || !dx->m_pDlgWnd)
        return;
    control.SubclassDlgItem(UINT(id), dx->m_pDlgWnd);
}
