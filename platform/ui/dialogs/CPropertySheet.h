#pragma once

#include <vector>

#include "platform/ui/dialogs/CPropertyPage.h"

struct PROPSHEETHEADERW
{
    DWORD dwSize = sizeof(PROPSHEETHEADERW);
    DWORD dwFlags = 0;
    UINT nStartPage = 0;
};
constexpr DWORD PSH_DEFAULT = 0x0;
constexpr DWORD PSH_NOAPPLYNOW = 0x80;
constexpr DWORD PSH_HASHELP = 0x200;

// A modal sheet of tabbed pages with OK, Cancel, (Apply) and (Help).
class PLATFORM_API CPropertySheet : public CWnd
{
public:
    explicit CPropertySheet(LPCWSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    // Leaves the page showing (it must take its values over) and shows another one.
    BOOL SetActivePage(int index);
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    INT_PTR GetModalResult() const;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;

    PROPSHEETHEADERW m_psh;
    CWnd* m_pParentWnd;

protected:
    // The sheet's OK, Cancel, Apply and Help.
    void PressOK();
    void PressCancel();
    void PressApply();
    void PressHelp();

private:
    BOOL BuildWindow();
    void ShowPage(int index);
    void UpdateHelpButton();
    LRESULT NotifyPage(CPropertyPage* page, UINT code);
    CString m_strCaption;
    std::vector<CPropertyPage*> m_pages;
    std::vector<HWND> m_containers;
    int m_nActive = -1;
    bool m_bSwitching = false;
    INT_PTR m_nModalResult = -1;
};
