#pragma once

#include "platform/ui/dialogs/CDialog.h"

struct PROPSHEETPAGEW
{
    DWORD dwSize = sizeof(PROPSHEETPAGEW);
    DWORD dwFlags = 0;
    UINT pszTemplate = 0;
    LPCWSTR pszTitle = nullptr;
    LPARAM lParam = 0;
};
constexpr DWORD PSP_DEFAULT = 0x0;
constexpr DWORD PSP_USETITLE = 0x8;
constexpr DWORD PSP_HASHELP = 0x20;

class CPropertySheet;

// One tab of a property sheet, built from its dialog template when it is first shown.
class PLATFORM_API CPropertyPage : public CDialog
{
public:
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);

    PROPSHEETPAGEW& GetPSP() { return m_psp; }
    const PROPSHEETPAGEW& GetPSP() const { return m_psp; }

    virtual BOOL OnSetActive();
    // Taking the controls over into the members; FALSE keeps the page showing.
    virtual BOOL OnKillActive();
    void OnOK() override;
    void OnCancel() override;
    virtual BOOL OnApply();
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The tab text: the template's caption.
    CString GetCaption() const;

private:
    friend class CPropertySheet;
    BOOL CreatePage(CWnd* container);
    PROPSHEETPAGEW m_psp;
    CPropertySheet* m_pSheet = nullptr;
};
