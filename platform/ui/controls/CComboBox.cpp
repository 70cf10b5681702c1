#include "platform/ui/controls/CComboBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollBar>

#include "platform/ui/controls/ControlWidgets.h"
#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/drawing/SystemMetrics.h"
#include "platform/ui/window/PlatformWindow.h"

namespace
{
// FromHandle gives an unattached window of these kinds an object of this class.
[[maybe_unused]] const bool g_permanentMakerRegistered = RegisterPermanentObjectMaker(
    {ControlKind::ComboBox}, []() -> std::unique_ptr<CWnd> { return std::make_unique<CComboBox>(); });
} // namespace

namespace
{
// Null when the widget behind the handle is not a combo box, which the callers test before use.
QComboBox* Combo(HWND h)
{
    return qobject_cast<QComboBox*>(WidgetOf(h));
}

// The toolkit selects the first item put into an empty list; the original control selects nothing.
void InsertKeepingSelection(QComboBox* c, int at, const QString& text)
{
    // Both values are read before the insertion, which may change them.
    const bool none = c->currentIndex() < 0;
    const QString edit = c->isEditable() ? c->currentText() : QString();
    c->insertItem(at, text);
    if (none)
    {
        // Clearing the index also clears the edit field, so text the user has typed is put back
        // afterwards.
        c->setCurrentIndex(-1);
        if (c->isEditable())
            c->setEditText(edit);
    }
}

CString Lower(CString s)
{
    s.MakeLower();
    return s;
}
} // namespace

int CComboBox::AddString(LPCWSTR text)
{
    QComboBox* c = Combo(m_hWnd);
    if (!c)
        return CB_ERR;
    const CString item(text);
    int at = c->count();
    if (m_hWnd->style & CBS_SORT)
    {
        at = 0;
        // Going past equal items keeps them in order of arrival: adding "pear" to "Apple", "Pear"
        // returns 2.
        while (at < c->count() && FromQString(c->itemText(at)).CompareNoCase(item) <= 0)
            ++at;
    }
    InsertKeepingSelection(c, at, ToQString(item));
    return at;
}

int CComboBox::DeleteString(UINT index)
{
    QComboBox* c = Combo(m_hWnd);
    if (!c || int(index) >= c->count())
        return CB_ERR;
    const QString edit = c->isEditable() ? c->currentText() : QString();
    // Has to be asked before removeItem, which moves the current index.
    const bool wasCurrent = c->currentIndex() == int(index);
    c->removeItem(int(index));
    // Removing the selected item leaves no selection, as on the original control.
    if (wasCurrent)
    {
        c->setCurrentIndex(-1);
        if (c->isEditable())
            c->setEditText(edit);
    }
    return c->count();
}

int CComboBox::GetCount() const
{
    QComboBox* c = Combo(m_hWnd);
    return c ? c->count() : CB_ERR;
}

int CComboBox::GetCurSel() const
{
    QComboBox* c = Combo(m_hWnd);
    if (!c)
        return CB_ERR;
    const int i = c->currentIndex();
    // Typing into the edit field leaves no item selected.
    if (i >= 0 && c->isEditable() && c->itemText(i) != c->currentText())
        return CB_ERR;
    return i;
}

int CComboBox::SetCurSel(int index)
{
    QComboBox* c = Combo(m_hWnd);
    if (!c)
        return CB_ERR;
    // Passing -1 is the way to clear the selection, and it returns CB_ERR just like an index past
    // the end.
    if (index < 0 || index >= c->count())
    {
        c->setCurrentIndex(-1);
        if (c->isEditable())
            c->setEditText(QString());
        return CB_ERR;
    }
    c->setCurrentIndex(index);
    // The edit text must equal the item's text, or GetCurSel would report no selection.
    if (c->isEditable())
        c->setEditText(c->itemText(index));
    return index;
}

int CComboBox::GetLBText(int index, CString& text) const
{
    QComboBox* c = Combo(m_hWnd);
    if (!c || index < 0 || index >= c->count())
        return CB_ERR;
    // On failure text is left as it was. An empty item returns 0, which differs from CB_ERR.
    text = FromQString(c->itemText(index));
    return text.GetLength();
}

int CComboBox::FindString(int start, LPCWSTR text) const
{
    QComboBox* c = Combo(m_hWnd);
    const CString wanted = Lower(CString(text));
    // An empty text would be a prefix of every item, so it finds nothing.
    if (!c || wanted.IsEmpty())
        return CB_ERR;
    const int n = c->count();
    // The search begins after start and looks at start itself last: with 5 items and start 2 the
    // order is 3, 4, 0, 1, 2. For start 4 first is 5, which the remainder below turns into 0. An
    // empty list skips the loop, so there is no division by zero.
    const int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k)
    {
        const int i = (first + k) % n;
        if (Lower(FromQString(c->itemText(i))).Left(wanted.GetLength()) == wanted)
            return i;
    }
    return CB_ERR;
}

int CComboBox::FindStringExact(int start, LPCWSTR text) const
{
    QComboBox* c = Combo(m_hWnd);
    if (!c)
        return CB_ERR;
    // Unlike in FindString, an empty text is allowed here and matches an item without text.
    const CString wanted(text);
    const int n = c->count();
    const int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k)
    {
        const int i = (first + k) % n;
        if (FromQString(c->itemText(i)).CompareNoCase(wanted) == 0)
            return i;
    }
    return CB_ERR;
}

int CComboBox::SelectString(int start, LPCWSTR text)
{
    // Matches by prefix, so "app" can select "Apple".
    const int i = FindString(start, text);
    if (i == CB_ERR)
        return CB_ERR;
    return SetCurSel(i);
}

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    QComboBox* c = Combo(m_hWnd);
    if (!c || index < 0 || index >= c->count())
        return CB_ERR;
    // The value is kept with the item in the toolkit's model, so it moves along when other items
    // are inserted or removed.
    c->setItemData(index, QVariant::fromValue<qulonglong>(data), Qt::UserRole);
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const
{
    QComboBox* c = Combo(m_hWnd);
    if (!c || index < 0 || index >= c->count())
        return DWORD_PTR(CB_ERR);
    // An item whose data was never set yields 0. The failure value above equals a stored -1, so
    // the result alone cannot tell them apart.
    return DWORD_PTR(c->itemData(index, Qt::UserRole).toULongLong());
}

int CComboBox::SetItemDataPtr(int index, void* data)
{
    return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
}

void* CComboBox::GetItemDataPtr(int index) const
{
    QComboBox* c = Combo(m_hWnd);
    // Failure is the pointer value -1 and not null, so a null test does not catch it.
    if (!c || index < 0 || index >= c->count())
        return reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
    return reinterpret_cast<void*>(GetItemData(index));
}

namespace
{
// A drop-down combo box as the system draws it: its list drops below the box, or above it
// where the screen ends below, and is as tall as the template's height for the box with its
// list open, showing whole rows and a scroll bar for the rest. It is as wide as the box, or as
// its widest item where that is wider, so that no name is cut.
class CComboWidget : public QComboBox
{
public:
    CComboWidget(QWidget* parent, int droppedHeight)
        : QComboBox(parent), m_droppedHeight(droppedHeight)
    {
    }

    void showPopup() override
    {
        QComboBox::showPopup();
        PlaceList();
    }

private:
    int m_droppedHeight;

    // The toolkit sizes the list by its own count of rows and places it by its own screen,
    // which may cut it; the template's height and the platform's screen (GetSystemMetrics) are
    // the ones that count.
    void PlaceList()
    {
        QWidget* list = view()->window();
        if (!list || list == window())
            return;
        const int row = std::max(1, view()->sizeHintForRow(0));
        // What the list has besides its rows: its frame (a bar for wide items goes, below).
        const QScrollBar* across = view()->horizontalScrollBar();
        const int frame = list->height() - view()->viewport()->height() -
                          (across->isVisible() ? across->height() : 0);
        const int rows =
            std::max(1, std::min(count(), (m_droppedHeight - height() - frame) / row));
        int h = rows * row + frame;
        const bool scrolls = rows < count();
        const int w = std::max(width(), view()->sizeHintForColumn(0) + list->width() -
                                            view()->viewport()->width() +
                                            (scrolls && !view()->verticalScrollBar()->isVisible()
                                                 ? GetSystemMetrics(SM_CXVSCROLL)
                                                 : 0));
        const int screenW = GetSystemMetrics(SM_CXSCREEN);
        const int screenH = GetSystemMetrics(SM_CYSCREEN);
        const QPoint top = mapToGlobal(QPoint(0, 0));
        const int below = screenH - (top.y() + height());
        int y = top.y() + height();
        if (h > below)
        {
            // Above only where the screen ends below; where neither side has the room, the
            // larger side takes a shorter list.
            if (top.y() >= h)
                y = top.y() - h;
            else if (top.y() > below)
            {
                h = top.y();
                y = 0;
            }
            else
                h = below;
        }
        const int x = std::max(0, std::min(top.x(), screenW - w));
        list->setGeometry(x, y, w, h);
        view()->scrollTo(view()->currentIndex());
    }
};
} // namespace

HWND CreateComboBoxWidget(const ControlParams& params)
{
    auto* c = new CComboWidget(params.parent, params.rect.height());
    const bool editable = (params.style & 0x3) != CBS_DROPDOWNLIST;
    c->setEditable(editable);
    if (editable)
        c->setInsertPolicy(QComboBox::NoInsert);
    HWND h = RegisterWindow(c, params.kind, params.id, params.style, params.text);
    QObject::connect(c, &QComboBox::activated, c, [h] { SendCommandToParent(h, CBN_SELCHANGE); });
    if (editable)
        QObject::connect(c, &QComboBox::editTextChanged, c,
                         [h, c]
                         {
                             // Choosing an item also changes the edit text; only typing is an
                             // edit change.
                             if (c->lineEdit() && c->lineEdit()->isModified())
                                 SendCommandToParent(h, CBN_EDITCHANGE);
                         });
    for (const CString& item : params.items)
    {
        if (params.style & CBS_SORT)
        {
            int at = 0;
            while (at < c->count() && FromQString(c->itemText(at)).CompareNoCase(item) <= 0)
                ++at;
            c->insertItem(at, ToQString(item));
        }
        else
            c->addItem(ToQString(item));
    }
    c->setCurrentIndex(-1);
    return h;
}
