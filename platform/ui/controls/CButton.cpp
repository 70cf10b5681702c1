#include "platform/ui/controls/CButton.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "platform/ui/controls/ControlWidgets.h"
#include "platform/ui/drawing/CDC.h"
#include "platform/ui/drawing/SystemMetrics.h"
#include "platform/ui/window/PlatformWindow.h"

namespace
{
// FromHandle gives an unattached window of these kinds an object of this class.
[[maybe_unused]] const bool g_permanentMakerRegistered = RegisterPermanentObjectMaker(
    {ControlKind::PushButton, ControlKind::CheckBox, ControlKind::RadioButton,
     ControlKind::GroupBox}, []() -> std::unique_ptr<CWnd> { return std::make_unique<CButton>(); });
} // namespace

int CButton::GetCheck() const
{
    QWidget* w = WidgetOf(m_hWnd);
    // Has to come before the general case: a check box is a QAbstractButton too, but isChecked()
    // cannot express the third state.
    if (auto* c = qobject_cast<QCheckBox*>(w))
        return c->checkState() == Qt::Checked            ? BST_CHECKED
               : c->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                                                         : BST_UNCHECKED;
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->isCheckable() && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    return BST_UNCHECKED;
}

// BST_INDETERMINATE on a two-state box clears it. The parent is not notified, because the makers
// connect clicked, which a state set by code does not emit.
void CButton::SetCheck(int check)
{
    QWidget* w = WidgetOf(m_hWnd);
    if (auto* c = qobject_cast<QCheckBox*>(w))
        c->setCheckState(check == BST_CHECKED                            ? Qt::Checked
                         : check == BST_INDETERMINATE && c->isTristate() ? Qt::PartiallyChecked
                                                                         : Qt::Unchecked);
    else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
        b->setChecked(check == BST_CHECKED);
}

UINT CButton::GetButtonStyle() const
{
    // The low 16 bits belong to the control kind, the upper ones are WS_ styles: 0x50010001 gives
    // 1, BS_DEFPUSHBUTTON.
    return m_hWnd ? UINT(m_hWnd->style & 0xFFFF) : 0;
}

BOOL CButton::IsPushed() const
{
    auto* b = qobject_cast<QAbstractButton*>(WidgetOf(m_hWnd));
    return b && b->isDown();
}

// Does nothing by itself; an owner-drawn button gets its looks from an override.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

LRESULT CButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT && m_hWnd && (m_hWnd->style & BS_TYPEMASK) == BS_OWNERDRAW)
    {
        QWidget* w = WidgetOf(m_hWnd);
        // Must outlive the DrawItem call below, which draws through its handle.
        CPaintDC dc(this);
        DRAWITEMSTRUCT item;
        item.CtlType = ODT_BUTTON;
        item.CtlID = UINT(m_hWnd->id);
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = (IsPushed() ? ODS_SELECTED : 0) | (w->isEnabled() ? 0 : ODS_DISABLED) |
                         (w->hasFocus() ? ODS_FOCUS : 0);
        item.hwndItem = m_hWnd;
        item.hDC = dc.m_hDC;
        GetClientRect(&item.rcItem);
        DrawItem(&item);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

HWND CreatePushButtonWidget(const ControlParams& params)
{
    auto* b = new QPushButton(ToolkitText(params.text, true), params.parent);
    b->setAutoDefault(true);
    b->setDefault((params.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    // Registration comes before the connection because the lambda captures the handle by value.
    // Using the widget as context ends the connection with it.
    HWND h = RegisterWindow(b, params.kind, params.id, params.style, params.text);
    QObject::connect(b, &QPushButton::clicked, b, [h] { SendCommandToParent(h, BN_CLICKED); });
    return h;
}

HWND CreateCheckBoxWidget(const ControlParams& params)
{
    auto* b = new QCheckBox(ToolkitText(params.text, true), params.parent);
    const DWORD type = params.style & BS_TYPEMASK;
    // Lets the user's clicks reach the third state as well, and makes SetCheck accept
    // BST_INDETERMINATE.
    b->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
    HWND h = RegisterWindow(b, params.kind, params.id, params.style, params.text);
    QObject::connect(b, &QCheckBox::clicked, b, [h] { SendCommandToParent(h, BN_CLICKED); });
    return h;
}

HWND CreateRadioButtonWidget(const ControlParams& params)
{
    // Radio buttons under one parent exclude each other by the toolkit's default.
    auto* b = new QRadioButton(ToolkitText(params.text, true), params.parent);
    HWND h = RegisterWindow(b, params.kind, params.id, params.style, params.text);
    QObject::connect(b, &QRadioButton::clicked, b, [h] { SendCommandToParent(h, BN_CLICKED); });
    return h;
}

namespace
{
// A group box of a dialog: its rectangle's top is the top of its title, and the frame's top line
// runs through the middle of the title, broken where the title stands. The toolkit's styles put
// the title above the frame instead, which moves the frame a half line down into the group's
// first row. The controls of the group are the dialog's, not the box's: it lays nothing out.
class CGroupBoxWidget : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFontMetrics metrics(font());
        const QString text = title();
        QRect label;
        if (!text.isEmpty())
        {
            // One average character in from the frame's left edge, with half a character of
            // room on each side of the text.
            const int gap = std::max(1, metrics.averageCharWidth() / 2);
            label = QRect(metrics.averageCharWidth(), 0, metrics.horizontalAdvance(text) + 2 * gap,
                          metrics.height());
            p.setClipRegion(QRegion(rect()).subtracted(QRegion(label)));
        }
        // The style's own group frame carries the title's room above it, so the line is drawn
        // here, as thick as the system's borders.
        const int cx = GetSystemMetrics(SM_CXBORDER);
        const int cy = GetSystemMetrics(SM_CYBORDER);
        const QRect frame = rect().adjusted(0, metrics.height() / 2, 0, 0);
        const QColor line = palette().color(QPalette::Mid);
        p.fillRect(QRect(frame.left(), frame.top(), frame.width(), cy), line);
        p.fillRect(QRect(frame.left(), frame.bottom() - cy + 1, frame.width(), cy), line);
        p.fillRect(QRect(frame.left(), frame.top(), cx, frame.height()), line);
        p.fillRect(QRect(frame.right() - cx + 1, frame.top(), cx, frame.height()), line);
        if (text.isEmpty())
            return;
        p.setClipping(false);
        style()->drawItemText(&p, label, Qt::AlignCenter | Qt::TextSingleLine, palette(),
                              isEnabled(), text, QPalette::WindowText);
    }
};
} // namespace

HWND CreateGroupBoxWidget(const ControlParams& params)
{
    auto* g = new CGroupBoxWidget(ToolkitText(params.text, false), params.parent);
    // Group boxes frame their neighbours; they must not take their clicks.
    g->setAttribute(Qt::WA_TransparentForMouseEvents);
    g->setFocusPolicy(Qt::NoFocus);
    HWND h = RegisterWindow(g, params.kind, params.id, params.style, params.text);
    return h;
}
