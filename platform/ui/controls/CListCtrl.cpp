/*
 * Runs a report-mode list on a QTreeWidget whose top-level items are the rows.
 * CreateListViewWidget configures the widget and registers it under a handle; the CListCtrl
 * methods then reach it through m_hWnd, so the object itself holds no list state. The number of
 * inserted columns is kept in the widget property swColumns, because the tree starts with one
 * column even while the list has none. A column must be inserted before its subitem texts can be
 * set. Double clicks go the other way, from a hook on the viewport to the parent window.
 */
#include "platform/ui/controls/CListCtrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "platform/ui/controls/ControlWidgets.h"
#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/drawing/SystemMetrics.h"
#include "platform/ui/window/PlatformWindow.h"

namespace
{
// FromHandle gives an unattached window of these kinds an object of this class.
[[maybe_unused]] const bool g_permanentMakerRegistered = RegisterPermanentObjectMaker(
    {ControlKind::ListView}, []() -> std::unique_ptr<CWnd> { return std::make_unique<CListCtrl>(); });
} // namespace

namespace
{
// Null when the handle's widget is not a QTreeWidget, so callers test the result before using it.
QTreeWidget* List(HWND h)
{
    return qobject_cast<QTreeWidget*>(WidgetOf(h));
}

// 0 for a new list, although the tree's own columnCount() is already 1 then.
int Columns(QTreeWidget* t)
{
    return t->property("swColumns").toInt();
}

// Accepts a null tree, so callers can pass the result of List straight in; an index out of range
// also gives null.
QTreeWidgetItem* Row(QTreeWidget* t, int index)
{
    return t && index >= 0 && index < t->topLevelItemCount() ? t->topLevelItem(index) : nullptr;
}

// The toolkit makes a row exactly as high as the font, so that descenders touch the frame of a
// selected row. A report view row has an edge of room above and below its text, which grows
// with the screen's resolution as the text does.
class CRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) +
               QSize(0, 2 * GetSystemMetrics(SM_CYEDGE));
    }
};

// The keys of the system's list view. The toolkit's view, given the focus, makes its first row
// current without selecting it, and then moves on from there: Home stays where it is and
// selects nothing, and the first Down selects the second row. The system's list has no focused
// row until a key or click gives it one, so from there Home, Down and Up select the first row.
class CListWidget : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Arrow keys on the keypad carry KeypadModifier and still count as plain; with Shift or
        // Ctrl the key goes to the toolkit.
        const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // row() is -1 without a current index, so <= 0 covers both no current row and the
        // toolkit's silent choice of the first row. A current row further down keeps the toolkit's
        // movement.
        if (plain && topLevelItemCount() > 0 && selectionModel()->selectedRows().isEmpty() &&
            currentIndex().row() <= 0 &&
            (e->key() == Qt::Key_Home || e->key() == Qt::Key_Down || e->key() == Qt::Key_Up))
        {
            const QModelIndex first = model()->index(0, 0);
            // Selects the row and makes it current in one call, so that the next Down starts from
            // row 0 and goes to row 1.
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
            scrollTo(first);
            e->accept();
            return;
        }
        QTreeWidget::keyPressEvent(e);
    }
};
} // namespace

// Returns the position really used: one past the end is reduced to an append, so column 9 in a
// list of two columns becomes 2. The last parameter is ignored.
int CListCtrl::InsertColumn(int column, LPCWSTR heading, int format, int width, int)
{
    QTreeWidget* t = List(m_hWnd);
    if (!t || column < 0)
        return -1;
    const int n = Columns(t);
    column = std::min(column, n);
    const int total = n + 1;
    t->setColumnCount(total);
    QTreeWidgetItem* header = t->headerItem();
    // Runs from the right so that each column is copied before it is overwritten. Inserting at 1
    // among two columns makes total 3: column 2 takes over column 1, which is then free for the
    // new heading. For the first column the loop does not run and the tree's initial column is
    // used.
    for (int c = total - 1; c > column; --c)
    {
        header->setText(c, header->text(c - 1));
        t->setColumnWidth(c, t->columnWidth(c - 1));
        for (int r = 0; r < t->topLevelItemCount(); ++r)
            t->topLevelItem(r)->setText(c, t->topLevelItem(r)->text(c - 1));
    }
    header->setText(column, ToQString(heading));
    const Qt::Alignment align = format == LVCFMT_RIGHT    ? Qt::AlignRight
                                : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                          : Qt::AlignLeft;
    header->setTextAlignment(column, align | Qt::AlignVCenter);
    for (int r = 0; r < t->topLevelItemCount(); ++r)
        t->topLevelItem(r)->setText(column, QString());
    // Must stay in step with the column count set above, as SetItemText and GetColumnWidth check
    // their column against it.
    t->setProperty("swColumns", total);
    t->header()->setSectionResizeMode(column, QHeaderView::Interactive);
    if (width >= 0)
        t->setColumnWidth(column, width);
    return column;
}

int CListCtrl::GetColumnWidth(int column) const
{
    QTreeWidget* t = List(m_hWnd);
    return t && column >= 0 && column < Columns(t) ? t->columnWidth(column) : 0;
}

int CListCtrl::GetColumnCount() const
{
    QTreeWidget* t = List(m_hWnd);
    return t ? Columns(t) : 0;
}

// An index past the end appends: index 10 in a list of three rows gives 3, so callers should go on
// with the returned index. The tree owns the new item.
int CListCtrl::InsertItem(int index, LPCWSTR text)
{
    QTreeWidget* t = List(m_hWnd);
    if (!t || index < 0)
        return -1;
    const int at = std::min(index, t->topLevelItemCount());
    auto* item = new QTreeWidgetItem;
    item->setText(0, ToQString(text));
    t->insertTopLevelItem(at, item);
    return at;
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCWSTR text)
{
    QTreeWidget* t = List(m_hWnd);
    QTreeWidgetItem* row = Row(t, index);
    // The minimum of 1 lets column 0 be written before any column is inserted, just as InsertItem
    // fills it.
    if (!row || subItem < 0 || subItem >= std::max(1, Columns(t)))
        return FALSE;
    row->setText(subItem, ToQString(text));
    return TRUE;
}

CString CListCtrl::GetItemText(int index, int subItem) const
{
    QTreeWidgetItem* row = Row(List(m_hWnd), index);
    return row && subItem >= 0 ? FromQString(row->text(subItem)) : CString();
}

int CListCtrl::GetItemCount() const
{
    QTreeWidget* t = List(m_hWnd);
    return t ? t->topLevelItemCount() : 0;
}

BOOL CListCtrl::DeleteItem(int index)
{
    QTreeWidget* t = List(m_hWnd);
    QTreeWidgetItem* row = Row(t, index);
    if (!row)
        return FALSE;
    // takeTopLevelItem hands the item over to the caller, hence the delete. Later rows move up by
    // one, so a loop that deletes several rows should run from the last to the first.
    delete t->takeTopLevelItem(index);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    QTreeWidget* t = List(m_hWnd);
    if (!t)
        return FALSE;
    // Removes the rows but keeps the headings, so swColumns remains right.
    t->clear();
    return TRUE;
}

// A negative index means every row; on an empty list last is then -1, nothing is changed and the
// result is still TRUE. Only bits in mask are considered, and focus can be given but not taken
// away.
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask)
{
    QTreeWidget* t = List(m_hWnd);
    if (!t)
        return FALSE;
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? t->topLevelItemCount() - 1 : index;
    if (index >= t->topLevelItemCount())
        return FALSE;
    for (int i = first; i <= last; ++i)
    {
        QTreeWidgetItem* row = t->topLevelItem(i);
        // NoUpdate moves the focus without touching the selection, which is governed by
        // LVIS_SELECTED alone.
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
            t->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
        if (mask & LVIS_SELECTED)
            row->setSelected(state & LVIS_SELECTED);
    }
    return TRUE;
}

UINT CListCtrl::GetItemState(int index, UINT mask) const
{
    QTreeWidget* t = List(m_hWnd);
    QTreeWidgetItem* row = Row(t, index);
    if (!row)
        return 0;
    UINT state = 0;
    if (row->isSelected())
        state |= LVIS_SELECTED;
    if (t->currentItem() == row)
        state |= LVIS_FOCUSED;
    return state & mask;
}

// The search begins after start, so -1 begins at the top and passing the previous result walks
// through all matches. With both flags a row must be selected and focused; with neither, the next
// row is returned.
int CListCtrl::GetNextItem(int start, int flags) const
{
    QTreeWidget* t = List(m_hWnd);
    if (!t)
        return -1;
    for (int i = std::max(0, start + 1); i < t->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* row = t->topLevelItem(i);
        if ((flags & LVNI_SELECTED) && !row->isSelected())
            continue;
        if ((flags & LVNI_FOCUSED) && t->currentItem() != row)
            continue;
        return i;
    }
    return -1;
}

DWORD CListCtrl::GetExtendedStyle() const
{
    return m_hWnd ? m_hWnd->extendedStyle : 0;
}

// Replaces the whole style, so a caller adding one flag must combine it with GetExtendedStyle
// first. Only LVS_EX_FULLROWSELECT changes the widget here; other bits are just stored.
DWORD CListCtrl::SetExtendedStyle(DWORD style)
{
    QTreeWidget* t = List(m_hWnd);
    if (!t)
        return 0;
    const DWORD old = m_hWnd->extendedStyle;
    m_hWnd->extendedStyle = style;
    t->setAllColumnsShowFocus(style & LVS_EX_FULLROWSELECT);
    return old;
}

BOOL CListCtrl::EnsureVisible(int index, BOOL)
{
    QTreeWidget* t = List(m_hWnd);
    QTreeWidgetItem* row = Row(t, index);
    if (!row)
        return FALSE;
    t->scrollToItem(row);
    return TRUE;
}

HWND CreateListViewWidget(const ControlParams& params)
{
    auto* t = new CListWidget(params.parent);
    t->setRootIsDecorated(false);
    t->setItemsExpandable(false);
    // The view measures one row and uses its height for all, which spares measuring each row in a
    // long list.
    t->setUniformRowHeights(true);
    // The view does not take ownership of a delegate; the tree as its parent frees it.
    t->setItemDelegate(new CRowDelegate(t));
    t->setAllColumnsShowFocus(true);
    t->setColumnCount(1);
    t->setHeaderLabels(QStringList{QString()});
    t->header()->setStretchLastSection(false);
    t->header()->setSectionsClickable(!(params.style & LVS_NOSORTHEADER));
    t->header()->setSectionsMovable(false);
    // Without this the toolkit's minimum would keep a column of width 0 visible.
    t->header()->setMinimumSectionSize(0);
    t->setHeaderHidden(params.style & LVS_NOCOLUMNHEADER);
    t->setSelectionMode((params.style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                       : QAbstractItemView::ExtendedSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setProperty("swColumns", 0);
    if (!(params.style & WS_BORDER) && !(params.exStyle & WS_EX_CLIENTEDGE))
        t->setFrameStyle(QFrame::NoFrame);
    HWND h = RegisterWindow(t, params.kind, params.id, params.style, params.text);
    // The hook sits on the viewport because that is where an item view receives its mouse events;
    // the positions are therefore relative to the viewport, without the header.
    new EventHook(t->viewport(),
                  [h, t](QEvent* e)
                  {
                      if (e->type() != QEvent::MouseButtonDblClick)
                          return false;
                      auto* m = static_cast<QMouseEvent*>(e);
                      NMITEMACTIVATE nm;
                      nm.hdr.code = NM_DBLCLK;
                      QTreeWidgetItem* item = t->itemAt(m->position().toPoint());
                      // A double click on the empty area is reported too, with item -1.
                      nm.iItem = item ? t->indexOfTopLevelItem(item) : -1;
                      nm.ptAction = POINT{int(m->position().x()), int(m->position().y())};
                      return SendNotifyToParent(h, &nm.hdr) != 0;
                  });
    return h;
}
