#pragma once

#include "controls/CDialogResize.h"
#include "platform/CImageList.h"
#include "platform/ui/controls/CTreeCtrl.h"

class CXmlDocument;
class CXmlElement;

// "Select Page": the site's folders and pages as a tree below "Web Site"; OK chooses a page.
// The folder the user expanded last is remembered in the host's profile for every picker.
class CSelectPageDlg : public CDialogResize
{
public:
    enum
    {
        IDD = 31716
    };

    explicit CSelectPageDlg(CWnd* parent = nullptr);
    ~CSelectPageDlg() override;

    CXmlDocument* m_pSiteStructure = nullptr;
    CTreeCtrl m_treePages;
    CString m_strPage;
    CXmlElement* m_pSelectedPage = nullptr;
    CImageList m_imlTree;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    const DRS_MAP_ENTRY* GetResizeMap() const override;

    // The icon size of the tree for a screen resolution.
    static int GetIconSize(int dpi);

private:
    void AddChildItems(CXmlElement* element, HTREEITEM parent);
    HTREEITEM FindItemByText(const CString& text) const;
    CXmlElement* GetItemElement(HTREEITEM item) const;
    void OnSelChanged(const NMTREEVIEWW& info);
    void OnItemExpanded(const NMTREEVIEWW& info);
};
