/*
 * Makes a dialog template usable as one page of a property sheet. The sheet creates the window
 * through CreatePage and then speaks to the page in WM_NOTIFY codes; OnNotify turns these into
 * virtual calls and packs their answers into the result, where nonzero means refusal.
 */
#include "platform/ui/dialogs/CPropertyPage.h"

#include "platform/ui/templates/DialogTemplate.h"

CPropertyPage::CPropertyPage(UINT templateId, UINT) : CDialog(templateId, nullptr)
{
    m_psp.pszTemplate = templateId;
}

BOOL CPropertyPage::CreatePage(CWnd* container)
{
    return CreateFromTemplate(container, true, false);
}

CString CPropertyPage::GetCaption() const
{
    // A page without a window reads its template for the caption, so tabs can be named early; a
    // template that does not load gives an empty text.
    if (m_hWnd)
        return m_strCaption;
    DLGTEMPLATEDATA t;
    CString error;
    return LoadDialogTemplate(m_nIDTemplate, t, error) ? t.caption : CString();
}

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    return UpdateData(TRUE);
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header)
        return FALSE;
    switch (header->code)
    {
    case PSN_SETACTIVE:
        *result = OnSetActive() ? 0 : -1;
        return TRUE;
    case PSN_KILLACTIVE:
        *result = OnKillActive() ? FALSE : TRUE;
        return TRUE;
    case PSN_APPLY:
        *result = OnApply() ? 0 : 1;
        return TRUE;
    case PSN_RESET:
        OnCancel();
        *result = 0;
        return TRUE;
    default:
        return CDialog::OnNotify(wParam, lParam, result);
    }
}

BOOL CPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A page has no OK or Cancel of its own; those are the sheet's.
    return CWnd::OnCommand(wParam, lParam);
}
