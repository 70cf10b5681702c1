#include "platform/ui/templates/ControlFactory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOption>
#include <QTreeWidget>

#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/drawing/SystemMetrics.h"

namespace
{
// Calls a function for events of one object; the toolkit's own handling follows unless it
// returns true.
class EventHook : public QObject
{
public:
    EventHook(QObject* target, std::function<bool(QEvent*)> fn)
        : QObject(target), m_fn(std::move(fn))
    {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override { return m_fn(e); }

private:
    std::function<bool(QEvent*)> m_fn;
};

// The up-down control: two arrow buttons stacked, stepping the position (and the buddy).
class UpDownWidget : public QWidget
{
public:
    UpDownWidget(QWidget* parent) : QWidget(parent) {}
    HWND handle = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int half = height() / 2;
        for (int i = 0; i < 2; ++i)
        {
            QStyleOption o;
            o.initFrom(this);
            o.rect = QRect(0, i * half, width(), i == 0 ? half : height() - half);
            if (m_pressed == i)
                o.state |= QStyle::State_Sunken;
            style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &o, &p, this);
            QStyleOption a = o;
            a.rect = o.rect.adjusted(2, 2, -2, -2);
            style()->drawPrimitive(
                i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &a, &p, this);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton || !isEnabled())
            return;
        m_pressed = e->position().y() < height() / 2 ? 0 : 1;
        StepUpDown(handle, m_pressed == 0 ? 1 : -1);
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        m_pressed = -1;
        update();
    }

private:
    int m_pressed = -1;
};

ControlKind KindOf(const CString& className, DWORD style)
{
    if (className.CompareNoCase(u"Button") == 0)
    {
        switch (style & BS_TYPEMASK)
        {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return ControlKind::CheckBox;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return ControlKind::RadioButton;
        case BS_GROUPBOX:
            return ControlKind::GroupBox;
        default:
            return ControlKind::PushButton;
        }
    }
    if (className.CompareNoCase(u"Edit") == 0)
        return ControlKind::Edit;
    if (className.CompareNoCase(u"Static") == 0)
        return ControlKind::Static;
    if (className.CompareNoCase(u"ComboBox") == 0)
        return ControlKind::ComboBox;
    if (className.CompareNoCase(u"SysListView32") == 0)
        return ControlKind::ListView;
    if (className.CompareNoCase(u"SysTreeView32") == 0)
        return ControlKind::TreeView;
    if (className.CompareNoCase(u"msctls_updown32") == 0)
        return ControlKind::UpDown;
    if (className.CompareNoCase(u"ScrollBar") == 0)
        return (style & (SBS_SIZEGRIP | SBS_SIZEBOX)) ? ControlKind::SizeGrip
                                                      : ControlKind::ScrollBar;
    return ControlKind::Window;
}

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

void StepUpDown(HWND h, int delta)
{
    if (!h)
        return;
    const int lo = std::min(h->lower, h->upper);
    const int hi = std::max(h->lower, h->upper);
    int pos = h->pos;
    if ((h->style & UDS_SETBUDDYINT) && h->buddy && h->buddy->widget)
    {
        // The buddy's text is the position; the user may have typed into it.
        CString text;
        if (auto* edit = qobject_cast<QLineEdit*>(h->buddy->widget.data()))
        {
            bool ok = false;
            const int typed = edit->text().trimmed().toInt(&ok);
            if (ok)
                pos = typed;
        }
    }
    if (h->lower > h->upper)
        delta = -delta;
    long long next = (long long)pos + delta;
    if (next > hi)
        next = (h->style & UDS_WRAP) ? lo : hi;
    if (next < lo)
        next = (h->style & UDS_WRAP) ? hi : lo;
    h->pos = int(next);
    if ((h->style & UDS_SETBUDDYINT) && h->buddy && h->buddy->widget)
        if (auto* edit = qobject_cast<QLineEdit*>(h->buddy->widget.data()))
            edit->setText(QString::number(h->pos));
}

void AttachUpDownBuddy(HWND updown, HWND buddy)
{
    updown->buddy = buddy;
    QWidget* b = WidgetOf(buddy);
    QWidget* u = WidgetOf(updown);
    if (!b || !u)
        return;
    if (updown->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))
    {
        // The arrows take the edge of the buddy; the buddy gives up that width.
        const QRect r = b->geometry();
        const int w = std::min(u->width(), r.width());
        if (updown->style & UDS_ALIGNRIGHT)
        {
            b->setGeometry(r.left(), r.top(), r.width() - w, r.height());
            u->setGeometry(r.right() - w + 1, r.top(), w, r.height());
        }
        else
        {
            b->setGeometry(r.left() + w, r.top(), r.width() - w, r.height());
            u->setGeometry(r.left(), r.top(), w, r.height());
        }
    }
    if (updown->style & UDS_ARROWKEYS)
    {
        new EventHook(b,
                      [updown, b](QEvent* e)
                      {
                          if (e->type() != QEvent::KeyPress || !WindowFromWidget(b))
                              return false;
                          auto* k = static_cast<QKeyEvent*>(e);
                          if (k->key() != Qt::Key_Up && k->key() != Qt::Key_Down)
                              return false;
                          // The up-down may be gone while its buddy lives on.
                          bool alive = false;
                          for (QObject* child : b->parentWidget()->children())
                              if (WindowFromWidget(child) == updown)
                                  alive = true;
                          if (!alive)
                              return false;
                          StepUpDown(updown, k->key() == Qt::Key_Up ? 1 : -1);
                          return true;
                      });
    }
}

HWND CreateControlWidget(QWidget* parent, const CString& className, const CString& text,
                         DWORD style, DWORD exStyle, int id, const QRect& rect, const QFont& font,
                         const std::vector<CString>& items)
{
    const ControlKind kind = KindOf(className, style);
    QWidget* widget = nullptr;
    HWND h = nullptr;
    switch (kind)
    {
    case ControlKind::PushButton:
    {
        auto* b = new QPushButton(ToolkitText(text, true), parent);
        b->setAutoDefault(true);
        b->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        widget = b;
        h = RegisterWindow(widget, kind, id, style, text);
        QObject::connect(b, &QPushButton::clicked, b, [h] { SendCommandToParent(h, BN_CLICKED); });
        break;
    }
    case ControlKind::CheckBox:
    {
        auto* b = new QCheckBox(ToolkitText(text, true), parent);
        const DWORD type = style & BS_TYPEMASK;
        b->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        widget = b;
        h = RegisterWindow(widget, kind, id, style, text);
        QObject::connect(b, &QCheckBox::clicked, b, [h] { SendCommandToParent(h, BN_CLICKED); });
        break;
    }
    case ControlKind::RadioButton:
    {
        auto* b = new QRadioButton(ToolkitText(text, true), parent);
        widget = b;
        h = RegisterWindow(widget, kind, id, style, text);
        QObject::connect(b, &QRadioButton::clicked, b, [h] { SendCommandToParent(h, BN_CLICKED); });
        break;
    }
    case ControlKind::GroupBox:
    {
        auto* g = new QGroupBox(ToolkitText(text, false), parent);
        // Group boxes frame their neighbours; they must not take their clicks.
        g->setAttribute(Qt::WA_TransparentForMouseEvents);
        g->setFocusPolicy(Qt::NoFocus);
        widget = g;
        h = RegisterWindow(widget, kind, id, style, text);
        break;
    }
    case ControlKind::Static:
    {
        auto* l = new QLabel(ToolkitText(text, false), parent);
        const DWORD align = style & 0x3;
        l->setAlignment(Qt::AlignTop | (align == SS_CENTER  ? Qt::AlignHCenter
                                        : align == SS_RIGHT ? Qt::AlignRight
                                                            : Qt::AlignLeft));
        l->setWordWrap(true);
        if (style & SS_SUNKEN)
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        widget = l;
        h = RegisterWindow(widget, kind, id, style, text);
        break;
    }
    case ControlKind::Edit:
    {
        if (style & ES_MULTILINE)
        {
            auto* e = new QPlainTextEdit(parent);
            e->setPlainText(ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            e->setReadOnly(style & ES_READONLY);
            e->setTabChangesFocus(true);
            e->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                        : QPlainTextEdit::WidgetWidth);
            if (!(style & WS_BORDER) && !(exStyle & WS_EX_CLIENTEDGE))
                e->setFrameStyle(QFrame::NoFrame);
            widget = e;
            h = RegisterWindow(widget, kind, id, style, text);
            QObject::connect(e, &QPlainTextEdit::textChanged, e,
                             [h] { SendCommandToParent(h, EN_CHANGE); });
        }
        else
        {
            auto* e = new QLineEdit(ToQString(text), parent);
            e->setReadOnly(style & ES_READONLY);
            e->setFrame((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE));
            if (style & ES_PASSWORD)
                e->setEchoMode(QLineEdit::Password);
            const DWORD align = style & 0x3;
            e->setAlignment(Qt::AlignVCenter | (align == ES_CENTER  ? Qt::AlignHCenter
                                                : align == ES_RIGHT ? Qt::AlignRight
                                                                    : Qt::AlignLeft));
            widget = e;
            h = RegisterWindow(widget, kind, id, style, text);
            QObject::connect(e, &QLineEdit::textChanged, e,
                             [h] { SendCommandToParent(h, EN_CHANGE); });
        }
        break;
    }
    case ControlKind::ComboBox:
    {
        auto* c = new QComboBox(parent);
        const bool editable = (style & 0x3) != CBS_DROPDOWNLIST;
        c->setEditable(editable);
        if (editable)
            c->setInsertPolicy(QComboBox::NoInsert);
        c->setMaxVisibleItems(
            std::max(3, rect.height() / std::max(1, QFontMetrics(font).height()) - 1));
        widget = c;
        h = RegisterWindow(widget, kind, id, style, text);
        QObject::connect(c, &QComboBox::activated, c,
                         [h] { SendCommandToParent(h, CBN_SELCHANGE); });
        if (editable)
            QObject::connect(c, &QComboBox::editTextChanged, c,
                             [h, c]
                             {
                                 // Choosing an item also changes the edit text; only typing is an
                                 // edit change.
                                 if (c->lineEdit() && c->lineEdit()->isModified())
                                     SendCommandToParent(h, CBN_EDITCHANGE);
                             });
        for (const CString& item : items)
        {
            if (style & CBS_SORT)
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
        break;
    }
    case ControlKind::ListView:
    {
        auto* t = new QTreeWidget(parent);
        t->setRootIsDecorated(false);
        t->setItemsExpandable(false);
        t->setUniformRowHeights(true);
        t->setAllColumnsShowFocus(true);
        t->setColumnCount(1);
        t->setHeaderLabels(QStringList{QString()});
        t->header()->setStretchLastSection(false);
        t->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
        t->header()->setSectionsMovable(false);
        t->header()->setMinimumSectionSize(0);
        t->setHeaderHidden(style & LVS_NOCOLUMNHEADER);
        t->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                    : QAbstractItemView::ExtendedSelection);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setProperty("swColumns", 0);
        if (!(style & WS_BORDER) && !(exStyle & WS_EX_CLIENTEDGE))
            t->setFrameStyle(QFrame::NoFrame);
        widget = t;
        h = RegisterWindow(widget, kind, id, style, text);
        new EventHook(t->viewport(),
                      [h, t](QEvent* e)
                      {
                          if (e->type() != QEvent::MouseButtonDblClick)
                              return false;
                          auto* m = static_cast<QMouseEvent*>(e);
                          NMITEMACTIVATE nm;
                          nm.hdr.code = NM_DBLCLK;
                          QTreeWidgetItem* item = t->itemAt(m->position().toPoint());
                          nm.iItem = item ? t->indexOfTopLevelItem(item) : -1;
                          nm.ptAction = POINT{int(m->position().x()), int(m->position().y())};
                          return SendNotifyToParent(h, &nm.hdr) != 0;
                      });
        break;
    }
    case ControlKind::TreeView:
    {
        auto* t = new QTreeWidget(parent);
        t->setHeaderHidden(true);
        t->setColumnCount(1);
        t->setRootIsDecorated(style & (TVS_LINESATROOT | TVS_HASBUTTONS));
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        if (!(style & WS_BORDER) && !(exStyle & WS_EX_CLIENTEDGE))
            t->setFrameStyle(QFrame::NoFrame);
        widget = t;
        h = RegisterWindow(widget, kind, id, style, text);
        // The selection, not the current item, is what the notification reports: a mouse click
        // makes the clicked item current before it selects it, so at the current-item change
        // the new item does not count as selected yet.
        QObject::connect(
            t->selectionModel(), &QItemSelectionModel::selectionChanged, t,
            [h, t](const QItemSelection& selected, const QItemSelection& deselected)
            {
                if (h->quietNotify)
                    return;
                auto first = [t](const QItemSelection& s)
                { return s.indexes().isEmpty() ? nullptr : t->itemFromIndex(s.indexes().first()); };
                QTreeWidgetItem* now = first(selected);
                if (!now)
                {
                    const QList<QTreeWidgetItem*> still = t->selectedItems();
                    now = still.isEmpty() ? nullptr : still.first();
                }
                TreeNotify(h, TVN_SELCHANGED, now, first(deselected), TVC_UNKNOWN);
            });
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
        new EventHook(t->viewport(),
                      [h](QEvent* e)
                      {
                          if (e->type() != QEvent::MouseButtonDblClick)
                              return false;
                          NMHDR nm;
                          nm.code = NM_DBLCLK;
                          return SendNotifyToParent(h, &nm) != 0;
                      });
        break;
    }
    case ControlKind::UpDown:
    {
        auto* u = new UpDownWidget(parent);
        widget = u;
        h = RegisterWindow(widget, kind, id, style, text);
        u->handle = h;
        h->lower = 0;
        h->upper = 100;
        break;
    }
    case ControlKind::SizeGrip:
    {
        auto* g = new QSizeGrip(parent);
        widget = g;
        h = RegisterWindow(widget, kind, id, style, text);
        break;
    }
    case ControlKind::ScrollBar:
    {
        auto* s = new QScrollBar(Qt::Vertical, parent);
        widget = s;
        h = RegisterWindow(widget, kind, id, style, text);
        break;
    }
    default:
    {
        widget = new QWidget(parent);
        widget->setMouseTracking(true);
        h = RegisterWindow(widget, ControlKind::Window, id, style, text);
        break;
    }
    }
    h->exStyle = exStyle;
    widget->setFont(font);
    QRect r = rect;
    if (kind == ControlKind::ComboBox)
        r.setHeight(std::min(
            rect.height(), std::max(widget->sizeHint().height(), QFontMetrics(font).height() + 8)));
    if (kind == ControlKind::SizeGrip && (style & SBS_SIZEBOXBOTTOMRIGHTALIGN))
    {
        const int w = GetSystemMetrics(SM_CXVSCROLL);
        const int hgt = GetSystemMetrics(SM_CYHSCROLL);
        r = QRect(rect.right() - w + 1, rect.bottom() - hgt + 1, w, hgt);
    }
    widget->setGeometry(r);
    if (!(style & WS_TABSTOP) && kind != ControlKind::ListView && kind != ControlKind::TreeView &&
        kind != ControlKind::Edit && kind != ControlKind::ComboBox)
        widget->setFocusPolicy(kind == ControlKind::Window ? Qt::ClickFocus : Qt::NoFocus);
    widget->setEnabled(!(style & WS_DISABLED));
    widget->setVisible(style & WS_VISIBLE);
    if (kind == ControlKind::GroupBox)
        widget->lower();
    return h;
}
