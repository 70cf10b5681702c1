/*
 * Presents a Qt tree widget through tree-view handles, where an HTREEITEM is the address of a
 * QTreeWidgetItem and is valid until that item is deleted. CreateTreeViewWidget builds the widget
 * and connects its signals to TreeNotify, which reports selection and expansion changes to the
 * parent. Methods that insert, delete or expand set quietNotify meanwhile, so their changes are
 * not reported; SelectItem leaves it off for the selection itself. Each item carries the program's
 * value and two image numbers in data roles, and ApplyIcon builds the icon from those numbers.
 */
#include "platform/ui/controls/CTreeCtrl.h"

#include <QItemSelectionModel>
#include <QTreeWidget>

#include "platform/CImageList.h"
#include "platform/PlatformImageList.h"
#include "platform/ui/controls/ControlWidgets.h"
#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/window/PlatformWindow.h"

namespace
{
// FromHandle gives an unattached window of these kinds an object of this class.
[[maybe_unused]] const bool g_permanentMakerRegistered = RegisterPermanentObjectMaker(
    {ControlKind::TreeView}, []() -> std::unique_ptr<CWnd> { return std::make_unique<CTreeCtrl>(); });
} // namespace

namespace
{
// TreeNotify reads the program's value through Qt::UserRole directly, so kDataRole must stay equal
// to it.
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;

QTreeWidget* Tree(HWND h)
{
    return qobject_cast<QTreeWidget*>(WidgetOf(h));
}

// A plain cast without a check: null and the TVI_ constants must be sorted out before the result
// is used.
QTreeWidgetItem* Item(HTREEITEM h)
{
    return reinterpret_cast<QTreeWidgetItem*>(h);
}

HTREEITEM Handle(QTreeWidgetItem* item)
{
    return reinterpret_cast<HTREEITEM>(item);
}

// These constants are markers, not addresses, so no item may be read through them. Null does not
// count as special, and callers test for it on their own.
bool IsSpecial(HTREEITEM h)
{
    return h == TVI_ROOT || h == TVI_FIRST || h == TVI_LAST;
}

// Builds the icon from the image list as it is now, with one picture for the normal state and one
// for the selected state. Without a list the icon is removed; a number outside the list gives an
// empty picture.
void ApplyIcon(HWND h, QTreeWidgetItem* item)
{
    PlatformImageList* list = h->imageList;
    if (!list)
    {
        item->setIcon(0, QIcon());
        return;
    }
    auto pixmap = [list](int i)
    {
        return i >= 0 && i < int(list->images.size())
                   ? QPixmap::fromImage(list->images[std::size_t(i)])
                   : QPixmap();
    };
    QIcon icon;
    icon.addPixmap(pixmap(item->data(0, kImageRole).toInt()), QIcon::Normal);
    icon.addPixmap(pixmap(item->data(0, kSelectedImageRole).toInt()), QIcon::Selected);
    item->setIcon(0, icon);
}

// Visits the item, then its descendants depth first. fn must not add or remove children, as the
// loop goes by index.
void ForEach(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem*)>& fn)
{
    fn(item);
    for (int i = 0; i < item->childCount(); ++i)
        ForEach(item->child(i), fn);
}
} // namespace

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after)
{
    QTreeWidget* t = Tree(m_hWnd);
    if (!t)
        return nullptr;
    // A null parent item means the top level from here on, where positions come from the widget
    // instead of an item.
    QTreeWidgetItem* parentItem =
        (parent == nullptr || parent == TVI_ROOT) ? nullptr : Item(parent);
    auto* item = new QTreeWidgetItem;
    item->setText(0, ToQString(text));
    item->setData(0, kDataRole, qlonglong(0));
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
    const int count = parentItem ? parentItem->childCount() : t->topLevelItemCount();
    // The end is the default, used for TVI_LAST, for null and for an item that is not among this
    // parent's children. After the child at index 1, the new item goes to 2.
    int at = count;
    if (after == TVI_FIRST)
        at = 0;
    else if (after && !IsSpecial(after))
    {
        const int i = parentItem ? parentItem->indexOfChild(Item(after))
                                 : t->indexOfTopLevelItem(Item(after));
        at = i < 0 ? count : i + 1;
    }
    m_hWnd->quietNotify = true;
    if (parentItem)
        parentItem->insertChild(at, item);
    else
        t->insertTopLevelItem(at, item);
    m_hWnd->quietNotify = false;
    ApplyIcon(m_hWnd, item);
    return Handle(item);
}

// Image 0 is used for both states, so with an image list set the item shows its first picture.
HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(text, 0, 0, parent, after);
}

// TVI_ROOT stands for the whole tree and empties it. Deleting a QTreeWidgetItem takes it out of
// the tree together with its children, so their handles end too.
BOOL CTreeCtrl::DeleteItem(HTREEITEM item)
{
    if (!Tree(m_hWnd) || !item || IsSpecial(item))
        return item == TVI_ROOT ? DeleteAllItems() : FALSE;
    m_hWnd->quietNotify = true;
    delete Item(item);
    m_hWnd->quietNotify = false;
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems()
{
    QTreeWidget* t = Tree(m_hWnd);
    if (!t)
        return FALSE;
    m_hWnd->quietNotify = true;
    t->clear();
    m_hWnd->quietNotify = false;
    return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    if (!Tree(m_hWnd) || !item || IsSpecial(item))
        return FALSE;
    // Kept as a 64-bit integer, which GetItemData turns back into the same DWORD_PTR.
    Item(item)->setData(0, kDataRole, qlonglong(data));
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    if (!item || IsSpecial(item))
        return 0;
    return DWORD_PTR(Item(item)->data(0, kDataRole).toLongLong());
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    return item && !IsSpecial(item) ? FromQString(Item(item)->text(0)) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCWSTR text)
{
    if (!item || IsSpecial(item))
        return FALSE;
    Item(item)->setText(0, ToQString(text));
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    if (!item || IsSpecial(item))
        return FALSE;
    image = Item(item)->data(0, kImageRole).toInt();
    selectedImage = Item(item)->data(0, kSelectedImageRole).toInt();
    return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    QTreeWidget* t = Tree(m_hWnd);
    return t && t->topLevelItemCount() > 0 ? Handle(t->topLevelItem(0)) : nullptr;
}

// Null and TVI_ROOT ask for the children of the invisible root, so the first top-level item is
// returned.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const
{
    if (!item || item == TVI_ROOT)
        return GetRootItem();
    if (IsSpecial(item))
        return nullptr;
    return Item(item)->childCount() > 0 ? Handle(Item(item)->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    QTreeWidget* t = Tree(m_hWnd);
    if (!t || !item || IsSpecial(item))
        return nullptr;
    QTreeWidgetItem* i = Item(item);
    // Top-level items have a null parent, so their position has to come from the widget.
    if (QTreeWidgetItem* p = i->parent())
    {
        const int k = p->indexOfChild(i) + 1;
        return k < p->childCount() ? Handle(p->child(k)) : nullptr;
    }
    const int k = t->indexOfTopLevelItem(i) + 1;
    return k < t->topLevelItemCount() ? Handle(t->topLevelItem(k)) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const
{
    return item && !IsSpecial(item) ? Handle(Item(item)->parent()) : nullptr;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    if (!Tree(m_hWnd) || !item || IsSpecial(item))
        return FALSE;
    QTreeWidgetItem* i = Item(item);
    // The program's own expanding is not reported, as on the original control.
    m_hWnd->quietNotify = true;
    // Only the low two bits choose the action. Further flags are ignored, and a code without an
    // action changes nothing but still returns TRUE.
    switch (code & 0x3)
    {
    case TVE_EXPAND:
        i->setExpanded(true);
        break;
    case TVE_COLLAPSE:
        i->setExpanded(false);
        break;
    case TVE_TOGGLE:
        i->setExpanded(!i->isExpanded());
        break;
    default:
        break;
    }
    m_hWnd->quietNotify = false;
    return TRUE;
}

// Opens the ancestors while quietNotify is set, so the parent is not told of it; by the time
// scrollToItem runs, the branch is already open.
BOOL CTreeCtrl::EnsureVisible(HTREEITEM item)
{
    QTreeWidget* t = Tree(m_hWnd);
    if (!t || !item || IsSpecial(item))
        return FALSE;
    m_hWnd->quietNotify = true;
    for (QTreeWidgetItem* p = Item(item)->parent(); p; p = p->parent())
        p->setExpanded(true);
    m_hWnd->quietNotify = false;
    t->scrollToItem(Item(item));
    return TRUE;
}

// quietNotify is off while the selection changes, so the parent gets TVN_SELCHANGED before this
// returns, unless the item was selected already. Null clears the selection; the TVI_ constants are
// refused.
BOOL CTreeCtrl::SelectItem(HTREEITEM item)
{
    QTreeWidget* t = Tree(m_hWnd);
    if (!t || IsSpecial(item))
        return FALSE;
    if (!item)
    {
        t->clearSelection();
        t->setCurrentItem(nullptr);
        return TRUE;
    }
    EnsureVisible(item);
    t->setCurrentItem(Item(item));
    Item(item)->setSelected(true);
    return TRUE;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    QTreeWidget* t = Tree(m_hWnd);
    QTreeWidgetItem* current = t ? t->currentItem() : nullptr;
    // An item can be current without being selected, so both are required.
    return current && current->isSelected() ? Handle(current) : nullptr;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const
{
    if (!item || IsSpecial(item))
        return 0;
    QTreeWidgetItem* i = Item(item);
    return ((i->isSelected() ? TVIS_SELECTED : 0) | (i->isExpanded() ? TVIS_EXPANDED : 0)) & mask;
}

// Counts all levels, including items in closed branches, by walking the tree, so the cost grows
// with its size.
UINT CTreeCtrl::GetCount() const
{
    QTreeWidget* t = Tree(m_hWnd);
    if (!t)
        return 0;
    UINT n = 0;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        ForEach(t->topLevelItem(i), [&n](QTreeWidgetItem*) { ++n; });
    return n;
}

// Returns null even when a list was set before. The handle is kept on the window because
// InsertItem needs it for later items; passing null removes the icons of all present items.
CImageList* CTreeCtrl::SetImageList(CImageList* imageList, int type)
{
    QTreeWidget* t = Tree(m_hWnd);
    if (!t || type != TVSIL_NORMAL)
        return nullptr;
    m_hWnd->imageList = imageList ? imageList->GetSafeHandle() : nullptr;
    if (PlatformImageList* list = m_hWnd->imageList)
        t->setIconSize(QSize(list->cx, list->cy));
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        ForEach(t->topLevelItem(i), [this](QTreeWidgetItem* item) { ApplyIcon(m_hWnd, item); });
    return nullptr;
}

namespace
{
// Fills the record for selection and expansion changes. A null item or old gives a null handle,
// state 0 and lParam 0. lParam is the value stored by SetItemData, and the states are read at the
// time of the call, after the change.
void TreeNotify(HWND h, UINT code, QTreeWidgetItem* item, QTreeWidgetItem* old, UINT action)
{
    auto state = [](QTreeWidgetItem* i) -> UINT
    {
        if (!i)
            return 0;
        return (i->isSelected() ? TVIS_SELECTED : 0) | (i->isExpanded() ? TVIS_EXPANDED : 0);
    };
    NMTREEVIEWW nm;
    nm.hdr.code = code;
    nm.action = action;
    nm.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    nm.itemNew.hItem = reinterpret_cast<HTREEITEM>(item);
    nm.itemNew.state = state(item);
    nm.itemNew.stateMask = 0xFFFF;
    nm.itemNew.lParam = item ? LPARAM(item->data(0, Qt::UserRole).toLongLong()) : 0;
    nm.itemOld.mask = nm.itemNew.mask;
    nm.itemOld.hItem = reinterpret_cast<HTREEITEM>(old);
    nm.itemOld.state = state(old);
    nm.itemOld.lParam = old ? LPARAM(old->data(0, Qt::UserRole).toLongLong()) : 0;
    SendNotifyToParent(h, &nm.hdr);
}
} // namespace

HWND CreateTreeViewWidget(const ControlParams& params)
{
    auto* t = new QTreeWidget(params.parent);
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setRootIsDecorated(params.style & (TVS_LINESATROOT | TVS_HASBUTTONS));
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (!(params.style & WS_BORDER) && !(params.exStyle & WS_EX_CLIENTEDGE))
        t->setFrameStyle(QFrame::NoFrame);
    HWND h = RegisterWindow(t, params.kind, params.id, params.style, params.text);
    // The selection, not the current item, is what the notification reports: a mouse click
    // makes the clicked item current before it selects it, so at the current-item change
    // the new item does not count as selected yet.
    QObject::connect(t->selectionModel(), &QItemSelectionModel::selectionChanged, t,
                     [h, t](const QItemSelection& selected, const QItemSelection& deselected)
                     {
                         if (h->quietNotify)
                             return;
                         auto first = [t](const QItemSelection& s) {
                             // With one column and single selection, the first index stands for
                             // the whole selection.
                             return s.indexes().isEmpty() ? nullptr
                                                          : t->itemFromIndex(s.indexes().first());
                         };
                         QTreeWidgetItem* now = first(selected);
                         if (!now)
                         {
                             // Nothing newly selected does not mean that nothing is selected: an
                             // item that is still selected is reported, and null only if there is
                             // none.
                             const QList<QTreeWidgetItem*> still = t->selectedItems();
                             now = still.isEmpty() ? nullptr : still.first();
                         }
                         TreeNotify(h, TVN_SELCHANGED, now, first(deselected), TVC_UNKNOWN);
                     });
    // Opening and closing both send TVN_ITEMEXPANDED; the action tells them apart. There is no old
    // item, as only one is concerned.
    QObject::connect(t, &QTreeWidget::itemExpanded, t,
                     [h](QTreeWidgetItem* item)
                     {
                         if (!h->quietNotify)
                             TreeNotify(h, TVN_ITEMEXPANDED, item, nullptr, TVE_EXPAND);
                     });
    QObject::connect(t, &QTreeWidget::itemCollapsed, t,
                     [h](QTreeWidgetItem* item)
                     {
                         if (!h->quietNotify)
                             TreeNotify(h, TVN_ITEMEXPANDED, item, nullptr, TVE_COLLAPSE);
                     });
    // Goes on the viewport, where a scrolling widget receives its mouse events. The notification
    // names no item, so the parent has to ask for it, for example with GetSelectedItem.
    new EventHook(t->viewport(),
                  [h](QEvent* e)
                  {
                      if (e->type() != QEvent::MouseButtonDblClick)
                          return false;
                      NMHDR nm;
                      nm.code = NM_DBLCLK;
                      return SendNotifyToParent(h, &nm) != 0;
                  });
    return h;
}
