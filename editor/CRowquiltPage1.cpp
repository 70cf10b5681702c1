/*
 * Holds the gallery's images as rows of a list control while the dialog is open, converting from
 * and to "|"-joined entries at either end. OnInitDialog splits each string of m_arrImages into a
 * row, the button handlers change only the list, and OnOK rebuilds the array from the rows. Until
 * OnOK runs, the array keeps what the caller put in, so m_arrImages and m_pSiteStructure have to
 * be set before the page opens. Row order becomes entry order, and column numbers equal field
 * numbers: 0 image, 1 title, 2 description, 3 URL, 4 target.
 */
#include "editor/CRowquiltPage1.h"
#include "editor/ImagesPageIds.h"

#include <vector>

#include "editor/CAddImageDlg.h"
#include "editor/ImageEntry.h"
#include "editor/OpenHelpDocument.h"
#include "platform/ui/drawing/SystemMetrics.h"
#include "platform/ui/system/CFileDialog.h"
#include "platform/ui/system/Shell.h"
#include "platform/ui/dialogs/CDataExchange.h"

// Labels and patterns alternate between the bars, and a double bar ends the list. The extern
// declaration in the header gives this const external linkage; without it the array would be
// private to this source file.
const WCHAR kImageFileFilter[] =
    u"All Web Images (*.gif,*.jpg,*.jpeg,*.png,*.webp)|*.gif;*.jpg;*.jpeg;*.png;*.webp;|GIF Images "
    u"(*.gif)|*.gif|JPG/JPEG Images (*.jpg,*jpeg)|*.jpg;*jpeg|PNG Images (*.png)|*.png|All Files "
    u"(*.*)|*.*||";

namespace
{
// Fields per entry and columns per row. AppendRow and OnEdit name each column themselves, so a new
// field needs changes there too.
constexpr int kColumns = 5;
constexpr DWORD kMultiFileBufferLength = 6500;
} // namespace

CRowquiltPage1::CRowquiltPage1() : CPropertyPage(IDD) {}

CRowquiltPage1::~CRowquiltPage1() = default;

void CRowquiltPage1::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_IMAGE_LIST, m_lstImages);
}

BOOL CRowquiltPage1::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_lstImages, so it has to come before any
    // use of the list.
    CPropertyPage::OnInitDialog();

    RECT rc;
    m_lstImages.GetClientRect(&rc);
    // Slightly narrower than the list: a client width of 300 with 1-pixel borders gives 296.
    m_lstImages.InsertColumn(0, u"Filename", LVCFMT_LEFT,
                             rc.right - rc.left - 4 * GetSystemMetrics(SM_CXBORDER));
    // Zero width hides these columns, but their text is where the remaining fields live while the
    // page is open.
    m_lstImages.InsertColumn(1, u"Title", LVCFMT_LEFT, 0);
    m_lstImages.InsertColumn(2, u"Description", LVCFMT_LEFT, 0);
    m_lstImages.InsertColumn(3, u"URL", LVCFMT_LEFT, 0);
    m_lstImages.InsertColumn(4, u"Target", LVCFMT_LEFT, 0);
    m_lstImages.SetExtendedStyle(m_lstImages.GetExtendedStyle() | LVS_EX_FULLROWSELECT);

    for (int i = 0; i < m_arrImages.GetSize(); ++i)
    {
        const CString& entry = m_arrImages[i];
        m_lstImages.InsertItem(i, image_entry::Field(entry, 0));
        for (int column = 1; column < kColumns; ++column)
            m_lstImages.SetItemText(i, column, image_entry::Field(entry, column));
    }
    return TRUE;
}

void CRowquiltPage1::OnOK()
{
    m_arrImages.RemoveAll();
    for (int i = 0; i < m_lstImages.GetItemCount(); ++i)
    {
        // Empty fields keep their separators, so positions stay fixed: image "a.jpg" with only the
        // title "Sunset" becomes "a.jpg|Sunset|||".
        CString entry = m_lstImages.GetItemText(i, 0);
        for (int column = 1; column < kColumns; ++column)
            entry += u"|" + m_lstImages.GetItemText(i, column);
        m_arrImages.Add(entry);
    }
    CPropertyPage::OnOK();
}

BOOL CRowquiltPage1::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
    {
        switch (LOWORD(wParam))
        {
        case IDC_ADD:
            OnAdd();
            return TRUE;
        case IDC_EDIT:
            OnEdit();
            return TRUE;
        case IDC_REMOVE:
            OnRemove();
            return TRUE;
        case IDC_REMOVE_ALL:
            OnRemoveAll();
            return TRUE;
        case IDC_MOVE_UP:
            OnMoveUp();
            return TRUE;
        case IDC_MOVE_DOWN:
            OnMoveDown();
            return TRUE;
        default:
            break;
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CRowquiltPage1::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom == IDC_IMAGE_LIST && header->code == NM_DBLCLK)
    {
        // A double click edits the selected row; OnEdit returns at once when nothing is selected.
        OnEdit();
        *result = 0;
        return TRUE;
    }
    if (header->code == PSN_HELP)
        OpenHelpDocument();
    return CPropertyPage::OnNotify(wParam, lParam, result);
}

void CRowquiltPage1::AppendRow(const CString& image, const CString& title,
                               const CString& description, const CString& url,
                               const CString& target)
{
    // The other columns use the index InsertItem returns, which is where the row really went.
    const int row = m_lstImages.InsertItem(m_lstImages.GetItemCount(), image);
    m_lstImages.SetItemText(row, 1, title);
    m_lstImages.SetItemText(row, 2, description);
    m_lstImages.SetItemText(row, 3, url);
    m_lstImages.SetItemText(row, 4, target);
}

void CRowquiltPage1::OnAdd()
{
    // A negative key state means the key is down, so Shift with Add picks several files at once
    // and skips the image dialog.
    if (GetKeyState(VK_SHIFT) < 0)
    {
        AddFiles();
        return;
    }
    CAddImageDlg dlg;
    dlg.m_pSiteStructure = m_pSiteStructure;
    if (dlg.DoModal() == IDOK)
        AppendRow(dlg.m_strImage, dlg.m_strTitle, dlg.m_strDescription, dlg.m_strURL,
                  dlg.m_strTarget);
}

void CRowquiltPage1::AddFiles()
{
    // Replaces the dialog's own name buffer. It starts zeroed because the dialog takes its content
    // as the initial file name, and it has to outlive the GetNextPathName loop, which reads the
    // chosen names from it.
    std::vector<WCHAR> names(kMultiFileBufferLength, 0);
    CFileDialog dlg(TRUE, nullptr, nullptr,
                    OFN_HIDEREADONLY | OFN_NOVALIDATE | OFN_ALLOWMULTISELECT, kImageFileFilter,
                    this, 0, TRUE);
    dlg.GetOFN().lpstrFile = names.data();
    dlg.GetOFN().nMaxFile = kMultiFileBufferLength;
    dlg.GetOFN().lpstrTitle = u"Select one or more images";
    if (dlg.DoModal() != IDOK)
        return;
    if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
    {
        AfxMessageBox(u"Too many files selected!", MB_OK);
        return;
    }
    POSITION pos = dlg.GetStartPosition();
    while (pos)
    {
        const CString path = dlg.GetNextPathName(pos);
        AppendRow(path, image_entry::TitleFromPath(path), CString(), CString(), CString());
    }
}

void CRowquiltPage1::OnEdit()
{
    // With several rows selected, only the first is edited. The row is written back after IDOK
    // alone, so cancelling leaves it unchanged.
    const int row = m_lstImages.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    CAddImageDlg dlg;
    dlg.m_strImage = m_lstImages.GetItemText(row, 0);
    dlg.m_strTitle = m_lstImages.GetItemText(row, 1);
    dlg.m_strDescription = m_lstImages.GetItemText(row, 2);
    dlg.m_strURL = m_lstImages.GetItemText(row, 3);
    dlg.m_strTarget = m_lstImages.GetItemText(row, 4);
    dlg.m_pSiteStructure = m_pSiteStructure;
    if (dlg.DoModal() != IDOK)
        return;
    m_lstImages.SetItemText(row, 0, dlg.m_strImage);
    m_lstImages.SetItemText(row, 1, dlg.m_strTitle);
    m_lstImages.SetItemText(row, 2, dlg.m_strDescription);
    m_lstImages.SetItemText(row, 3, dlg.m_strURL);
    m_lstImages.SetItemText(row, 4, dlg.m_strTarget);
}

void CRowquiltPage1::OnRemove()
{
    // Each deletion shifts the later rows up, so the search restarts from the top and ends when no
    // selected row is left.
    for (int row = m_lstImages.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_lstImages.GetNextItem(-1, LVNI_SELECTED))
        m_lstImages.DeleteItem(row);
}

void CRowquiltPage1::OnRemoveAll()
{
    m_lstImages.DeleteAllItems();
}

void CRowquiltPage1::MoveRow(int from, int to)
{
    CString texts[kColumns];
    for (int column = 0; column < kColumns; ++column)
        texts[column] = m_lstImages.GetItemText(from, column);
    // The texts are saved before the row goes, and "to" counts positions after the removal. Moving
    // B down in A B C D is MoveRow(1, 2): deleting leaves A C D, and inserting at 2 gives A C B D.
    m_lstImages.DeleteItem(from);
    const int row = m_lstImages.InsertItem(to, texts[0]);
    for (int column = 1; column < kColumns; ++column)
        m_lstImages.SetItemText(row, column, texts[column]);
    // The new row starts unselected; selecting it lets repeated clicks keep moving the same image.
    m_lstImages.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CRowquiltPage1::OnMoveUp()
{
    const int row = m_lstImages.GetNextItem(-1, LVNI_SELECTED);
    // Covers both no selection (-1) and the first row (0), which can't go higher.
    if (row <= 0)
        return;
    MoveRow(row, row - 1);
}

void CRowquiltPage1::OnMoveDown()
{
    const int row = m_lstImages.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || row >= m_lstImages.GetItemCount() - 1)
        return;
    MoveRow(row, row + 1);
}
