#pragma once

#include "controls/CHistoryCombo.h"
#include "platform/ui/dialogs/CDialog.h"

class CXmlDocument;

// The "Image" dialog: one image entry's file, title, description, link and target. The link
// is either a typed web address (with the URL history) or a page of the site, picked with
// the page picker; which one is worked out from the URL each time the dialog opens.
class CAddImageDlg : public CDialog
{
public:
    enum
    {
        IDD = 32524
    };

    explicit CAddImageDlg(CWnd* parent = nullptr);
    ~CAddImageDlg() override;

    CXmlDocument* m_pSiteStructure = nullptr;
    CHistoryCombo m_cbURL;
    CString m_strImage;
    CString m_strDescription;
    CString m_strTitle;
    CString m_strTarget;
    CString m_strURL;
    int m_nLinkType = 1;
    CString m_strPage;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnBrowse();
    void OnSelChangeLinkType();
    void OnSelectPage();

    // The prompt the page field shows while no page is chosen.
    static const WCHAR kChoosePagePrompt[];

private:
    void UpdateLinkControls(int type);
    void DetectLinkType();
    void ShowPageControls(bool page);
    void FocusAddressEdit();
};
