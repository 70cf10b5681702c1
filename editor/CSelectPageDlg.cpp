/*
 * Shows the site structure as a tree and returns the page the user chooses. OnInitDialog copies
 * the folder and page elements into tree items, each holding a pointer to its element, and then
 * selects the current page or reveals the last expanded folder. Notifications keep the OK button
 * in step with the selection, and OnOK makes the final check before closing. The elements stay
 * owned by m_pSiteStructure, which must outlive the dialog and any use of m_pSelectedPage; that
 * result counts only after IDOK.
 */
#include "editor/CSelectPageDlg.h"
#include "editor/SelectPageDlgIds.h"

#include "core/RowquiltModule.h"
#include "editor/CAddImageDlg.h"
#include "platform/CWinApp.h"
#include "platform/ui/drawing/CDC.h"
#include "platform/ui/dialogs/CDataExchange.h"
#include "sitexml/CXmlDocument.h"

namespace
{
// These are positions in the image list, so they follow the order of kIcons, in which OnInitDialog
// adds the icons.
constexpr int kRootImage = 0;
constexpr int kPageImage = 1;
constexpr int kFolderImage = 2;
constexpr UINT kIcons[] = {31718, 31717, 31013};
constexpr LPCWSTR kSection = u"Settings";
constexpr LPCWSTR kLastExpanded = u"LastExpanded";

bool IsFolder(const CXmlElement* element)
{
    return element->m_strName.CompareNoCase(u"folder") == 0;
}
} // namespace

CSelectPageDlg::CSelectPageDlg(CWnd* parent) : CDialogResize(IDD, parent) {}

CSelectPageDlg::~CSelectPageDlg() = default;

const DRS_MAP_ENTRY* CSelectPageDlg::GetResizeMap() const
{
    // The tree grows with the window while the buttons keep to its bottom right corner. The entry
    // with -1 ends the map, and static storage keeps the returned pointer valid.
    static const DRS_MAP_ENTRY map[] = {
        {IDC_PAGE_TREE, DRS_SIZE_X | DRS_SIZE_Y},
        {IDOK, DRS_MOVE_X | DRS_MOVE_Y},
        {IDCANCEL, DRS_MOVE_X | DRS_MOVE_Y},
        {-1, 0},
    };
    return map;
}

int CSelectPageDlg::GetIconSize(int dpi)
{
    // Only 96 dpi gets 16 pixels and 192 or more gets 32; other values get 24, for example 120 and
    // 144.
    if (dpi == 96)
        return 16;
    return dpi >= 192 ? 32 : 24;
}

void CSelectPageDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogResize::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_TREE, m_treePages);
}

BOOL CSelectPageDlg::OnInitDialog()
{
    CDialogResize::OnInitDialog();
    InitResize(TRUE, TRUE, WS_CLIPCHILDREN | WS_THICKFRAME);

    HDC screen = GetDC(nullptr);
    const int size = GetIconSize(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    m_imlTree.Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 1);
    for (UINT id : kIcons)
    {
        if (HICON icon =
                LoadImageW(RowquiltModule(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0))
        {
            // The image list keeps its own copy, so the loaded icon is destroyed here. The list is
            // a member because the tree only refers to it and doesn't free it.
            m_imlTree.Add(icon);
            DestroyIcon(icon);
        }
    }
    m_treePages.SetImageList(&m_imlTree, TVSIL_NORMAL);

    // The root gets no item data, so GetItemElement returns null for it. Without a site structure
    // it is the only item.
    const HTREEITEM root =
        m_treePages.InsertItem(u"Web Site", kRootImage, kRootImage, TVI_ROOT, TVI_LAST);
    if (m_pSiteStructure)
    {
        CXmlElement& top = m_pSiteStructure->GetRoot();
        for (CXmlElement* child : top.m_children)
            AddChildItems(child, root);
    }
    m_treePages.Expand(root, TVE_EXPAND);

    // An empty page name and the prompt text both mean that no page is chosen yet.
    if (m_strPage.IsEmpty() || m_strPage == CAddImageDlg::kChoosePagePrompt)
    {
        const CString last = AfxGetApp()->GetProfileString(kSection, kLastExpanded, u"");
        if (HTREEITEM item = FindItemByText(last))
        {
            m_treePages.EnsureVisible(item);
            m_treePages.Expand(item, TVE_EXPAND);
        }
    }
    else if (HTREEITEM item = FindItemByText(m_strPage))
        m_treePages.SelectItem(item);
    return TRUE;
}

void CSelectPageDlg::AddChildItems(CXmlElement* element, HTREEITEM parent)
{
    const bool folder = IsFolder(element);
    // Other elements are skipped together with everything below them.
    if (!folder && element->m_strName.CompareNoCase(u"page") != 0)
        return;
    const int image = folder ? kFolderImage : kPageImage;
    const HTREEITEM item =
        m_treePages.InsertItem(element->GetAttribute(u"name"), image, image, parent, TVI_LAST);
    m_treePages.SetItemData(item, reinterpret_cast<DWORD_PTR>(element));
    for (CXmlElement* child : element->m_children)
        AddChildItems(child, item);
}

HTREEITEM CSelectPageDlg::FindItemByText(const CString& text) const
{
    if (text.IsEmpty())
        return nullptr;
    HTREEITEM item = m_treePages.GetRootItem();
    while (item)
    {
        if (m_treePages.GetItemText(item).CompareNoCase(text) == 0)
            return item;
        // Walks the tree in display order without recursion: first child, else next sibling, else
        // the next sibling of the nearest ancestor that has one. With A holding A1 and A2,
        // followed by B, the order is A, A1, A2, B; climbing past the root sets item to null and
        // ends the search. The first match wins, ignoring case.
        if (HTREEITEM child = m_treePages.GetChildItem(item))
        {
            item = child;
            continue;
        }
        HTREEITEM next = m_treePages.GetNextSiblingItem(item);
        while (!next && (item = m_treePages.GetParentItem(item)) != nullptr)
            next = m_treePages.GetNextSiblingItem(item);
        item = next;
    }
    return nullptr;
}

CXmlElement* CSelectPageDlg::GetItemElement(HTREEITEM item) const
{
    return item ? reinterpret_cast<CXmlElement*>(m_treePages.GetItemData(item)) : nullptr;
}

BOOL CSelectPageDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom == IDC_PAGE_TREE)
    {
        switch (header->code)
        {
        case TVN_SELCHANGED:
            OnSelChanged(*reinterpret_cast<const NMTREEVIEWW*>(lParam));
            *result = 0;
            return TRUE;
        case TVN_ITEMEXPANDED:
            OnItemExpanded(*reinterpret_cast<const NMTREEVIEWW*>(lParam));
            *result = 0;
            return TRUE;
        case NM_DBLCLK:
            // On a folder OnOK returns without closing, and the zero result lets the tree expand
            // or collapse it as usual.
            OnOK();
            *result = 0;
            return TRUE;
        default:
            break;
        }
    }
    return CDialogResize::OnNotify(wParam, lParam, result);
}

void CSelectPageDlg::OnSelChanged(const NMTREEVIEWW& info)
{
    if (!(info.itemNew.state & TVIS_SELECTED))
        return;
    if (CXmlElement* element = GetItemElement(info.itemNew.hItem))
        GetDlgItem(IDOK)->EnableWindow(!IsFolder(element));
}

void CSelectPageDlg::OnItemExpanded(const NMTREEVIEWW& info)
{
    const HTREEITEM item = info.itemNew.hItem;
    // Only the item's text is stored, which is what FindItemByText looks up the next time.
    if (item && info.itemNew.state == TVIS_EXPANDED && item != m_treePages.GetRootItem())
        AfxGetApp()->WriteProfileString(kSection, kLastExpanded, m_treePages.GetItemText(item));
}

void CSelectPageDlg::OnOK()
{
    const HTREEITEM item = m_treePages.GetSelectedItem();
    // Double clicks and the Enter key get here too, so the selection is tested again instead of
    // relying on the button's state.
    if (!item || item == m_treePages.GetRootItem())
        return;
    m_pSelectedPage = GetItemElement(item);
    if (m_pSelectedPage && !IsFolder(m_pSelectedPage))
        CDialogResize::OnOK();
}
