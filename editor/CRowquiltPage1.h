#pragma once

#include "platform/CStringArray.h"
#include "platform/ui/controls/CListCtrl.h"
#include "platform/ui/dialogs/CPropertyPage.h"

class CXmlDocument;

// The Images tab: the gallery's image entries as rows of a list, one hidden column per field
// after the file name.
class CRowquiltPage1 : public CPropertyPage
{
public:
    enum
    {
        IDD = 32522
    };

    CRowquiltPage1();
    ~CRowquiltPage1() override;

    CStringArray m_arrImages;
    CXmlDocument* m_pSiteStructure = nullptr;
    CListCtrl m_lstImages;

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnRemoveAll();
    void OnMoveUp();
    void OnMoveDown();

private:
    void AppendRow(const CString& image, const CString& title, const CString& description,
                   const CString& url, const CString& target);
    void AddFiles();
    void MoveRow(int from, int to);
};

// The filter of the editor's image file dialogs.
extern const WCHAR kImageFileFilter[];
