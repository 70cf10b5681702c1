/*
 * Implements the window object on top of toolkit widgets. A handle is a PlatformWindow record that
 * points back to its attached CWnd, and most operations first turn the handle into a QWidget and
 * give up quietly when there is none. Messages reach WindowProc, which unpacks the parameters and
 * calls a virtual handler; the stock handlers mostly end in Default(), which leaves the work to
 * the toolkit or passes the message to DefWindowProc. Destruction sends the teardown messages
 * first and deletes the widget last, sometimes later through AfxDeletePendingWindows. The mouse
 * capture, the main window and the list of pending widgets are shared by all window objects.
 */
#include "platform/ui/window/CWnd.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <vector>

#include "platform/ui/QtAccess.h"
#include "platform/ui/drawing/CDC.h"
#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/window/Widgets.h"

namespace
{
// A QPointer turns null by itself when its widget is deleted, so a captured window that dies
// cannot leave a dangling pointer here.
QPointer<QWidget> g_capture;
CWnd* g_mainWnd = nullptr;
std::vector<QPointer<QWidget>> g_pending;

// Searches direct children only, and the first match wins. Windows marked destroyed are skipped
// because their widgets can outlive them until the deferred deletion, and a new control may
// already use the same id.
HWND FindChild(HWND parent, int id)
{
    QWidget* w = WidgetOf(parent);
    if (!w)
        return nullptr;
    for (QObject* child : w->children())
        if (PlatformWindow* pw = WindowFromWidget(child); pw && pw->id == id && !pw->destroyed)
            return pw;
    return nullptr;
}
} // namespace

// Deletes at once when no handler of the widget is running. Otherwise the handler would return
// into a freed object, so the widget is hidden and its deletion put off.
void DeleteWidgetSafely(QWidget* widget)
{
    if (!widget)
        return;
    if (WidgetInDispatch(widget))
    {
        widget->hide();
        // Queued here as well as with deleteLater, so AfxDeletePendingWindows can delete it
        // without waiting for the event loop. If the event loop comes first, the QPointer is null
        // and the later delete does nothing.
        g_pending.emplace_back(widget);
        widget->deleteLater();
    }
    else
        delete widget;
}

// Deletes without asking WidgetInDispatch, so it must run when no handler of a pending widget is
// still on the stack.
void AfxDeletePendingWindows()
{
    std::vector<QPointer<QWidget>> pending;
    // The list is swapped out first because deleting a widget can queue further ones. Those land
    // in the fresh g_pending and wait for the next call instead of changing the vector under the
    // loop.
    pending.swap(g_pending);
    for (QPointer<QWidget>& w : pending)
        delete w.data();
}

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (!m_hWnd)
        return;
    // An owned window goes with its object; an attached one is merely let go and lives on. By now
    // the derived parts are gone, so teardown messages reach the handlers of CWnd itself. A class
    // that needs its own OnDestroy or PostNcDestroy must destroy the window earlier.
    if (m_bOwnsWindow && m_hWnd->wnd == this)
        CWnd::DestroyWindow();
    else
        Detach();
}

CWnd* CWnd::FromHandle(HWND window)
{
    if (!window)
        return nullptr;
    return window->wnd ? window->wnd : PermanentObject(window);
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    return window ? window->wnd : nullptr;
}

// Keeps the link one to one: it fails when this object already has a window, even the same one, or
// when the window belongs to another object.
BOOL CWnd::Attach(HWND window)
{
    if (!window || m_hWnd || (window->wnd && window->wnd != this))
        return FALSE;
    window->wnd = this;
    m_hWnd = window;
    return TRUE;
}

// Also gives up ownership, so the destructor no longer destroys the window and the caller has to
// see to it.
HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h && h->wnd == this)
        h->wnd = nullptr;
    m_hWnd = nullptr;
    m_bOwnsWindow = false;
    return h;
}

// The window is attached before the hook runs, so an override of PreSubclassWindow can already use
// m_hWnd. CreateEx attaches directly and does not call the hook.
BOOL CWnd::SubclassWindow(HWND window)
{
    if (!Attach(window))
        return FALSE;
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!parent)
        return FALSE;
    HWND h = FindChild(parent->m_hWnd, int(id));
    return h ? SubclassWindow(h) : FALSE;
}

void CWnd::PreSubclassWindow() {}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id)
{
    return CreateEx(0, className, windowName, style, rect, parent, id);
}

// A child is built by the registered control maker and needs a living parent widget; a top-level
// window is a plain QWidget, whatever className says. The result is FALSE if the object already
// has a window, if WM_CREATE answers -1, or if the window is gone again by the end.
BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id)
{
    if (m_hWnd)
        return FALSE;
    // The right and bottom of a RECT lie just outside it, so left 10 and right 110 give a width of
    // 100.
    const QRect r(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    HWND h = nullptr;
    if (style & WS_CHILD)
    {
        QWidget* parentWidget = parent ? WidgetOf(parent->m_hWnd) : nullptr;
        const ChildControlMaker makeControl = RegisteredChildControlMaker();
        if (!parentWidget || !makeControl)
            return FALSE;
        h = makeControl(parentWidget, CString(className), CString(windowName), style, exStyle,
                        int(id), r, parentWidget->font());
    }
    else
    {
        auto* w = new QWidget(nullptr);
        Qt::WindowFlags flags =
            (style & WS_POPUP) ? (Qt::Tool | Qt::FramelessWindowHint) : Qt::Window;
        if (exStyle & WS_EX_TOPMOST)
            flags |= Qt::WindowStaysOnTopHint;
        w->setWindowFlags(flags);
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
        w->setFocusPolicy(Qt::StrongFocus);
        // Windows hear every pointer move, pressed button or not.
        w->setMouseTracking(true);
        w->setGeometry(r);
        w->setWindowTitle(ToQString(windowName));
        w->setFont(DefaultGuiQFont());
        h = RegisterWindow(w, ControlKind::Window, int(id), style, CString(windowName));
        // The widget has no Qt parent, so the owner is noted in the record, where GetParent and
        // GW_OWNER read it.
        h->owner = parent ? parent->m_hWnd : nullptr;
        h->exStyle = exStyle;
    }
    if (!h || !Attach(h))
        return FALSE;
    m_bOwnsWindow = true;
    // Sent after Attach so that OnCreate finds a valid m_hWnd and can create children in it. An
    // answer of -1 cancels the creation.
    if (DispatchMessageTo(h, WM_CREATE, 0, 0, false, nullptr) == -1)
    {
        DestroyWindow();
        return FALSE;
    }
    // The handler of WM_CREATE may have destroyed the window, which clears m_hWnd, so it is tested
    // again before the window is shown.
    if (m_hWnd && !(style & WS_CHILD) && (style & WS_VISIBLE))
    {
        QWidget* w = WidgetOf(m_hWnd);
        w->show();
        w->raise();
        w->activateWindow();
        w->setFocus();
    }
    return m_hWnd ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow()
{
    HWND h = m_hWnd;
    if (!h)
        return FALSE;
    // Fetched before the teardown, because afterwards neither m_hWnd nor this object can be relied
    // on.
    QWidget* widget = WidgetOf(h);
    // A capture held by this window or by a widget inside it is released while the widget still
    // exists.
    if (g_capture && widget && (g_capture == widget || widget->isAncestorOf(g_capture)))
        ::ReleaseCapture();
    DestroyWindowTree(h);
    // The object may be gone now (objects that own themselves delete themselves at WM_NCDESTROY).
    DeleteWidgetSafely(widget);
    return TRUE;
}

void CWnd::PostNcDestroy() {}

// Messages whose handler returns void answer 0; the others pass on the handler's result. Messages
// without a case go straight to DefWindowProc.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The macros read each half as a signed 16-bit number, so 0xFFFF becomes -1. Negative
    // positions occur when a captured mouse moves left of or above the window.
    auto point = [lParam] { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; };
    switch (message)
    {
    case WM_COMMAND:
        if (OnCommand(wParam, lParam))
            return 0;
        return Default();
    case WM_NOTIFY:
    {
        LRESULT result = 0;
        if (OnNotify(wParam, lParam, &result))
            return result;
        return Default();
    }
    case WM_CREATE:
        return OnCreate();
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_NCDESTROY:
        OnNcDestroy();
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
    case WM_SIZE:
        // The width is in the low word and the height in the high word: 0x01E00280 means 640 by
        // 480.
        OnSize(UINT(wParam), LOWORD(std::uintptr_t(lParam)), HIWORD(std::uintptr_t(lParam)));
        return 0;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(UINT(wParam), point());
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(UINT(wParam), point());
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(UINT(wParam), point());
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(UINT(wParam), point());
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(UINT(wParam), LOWORD(std::uintptr_t(lParam)), HIWORD(std::uintptr_t(lParam)));
        return 0;
    case WM_SETFOCUS:
        OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case WM_ACTIVATEAPP:
        OnActivateApp(BOOL(wParam), DWORD(lParam));
        return 0;
    case WM_QUERYNEWPALETTE:
        return OnQueryNewPalette();
    case WM_PALETTECHANGED:
        OnPaletteChanged(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

BOOL CWnd::OnCommand(WPARAM, LPARAM)
{
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// The toolkit is asked first; if it takes the message, it does its work after the handler and the
// answer here is 0. Otherwise the message in hand goes to DefWindowProc with its original
// parameters, whatever the handler did to its own copies. Outside a message nothing happens.
LRESULT CWnd::Default()
{
    if (RequestDefaultProcessing())
        return 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    if (CurrentMessage(message, wParam, lParam))
        return DefWindowProc(message, wParam, lParam);
    return 0;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_SETTEXT:
        SetWindowText(reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    case WM_GETTEXTLENGTH:
        return GetWindowTextLength();
    case WM_GETTEXT:
    {
        auto* buffer = reinterpret_cast<WCHAR*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        CString text;
        GetWindowText(text);
        // wParam counts the terminating null. With "Hello" and a wParam of 4, three characters and
        // the null are written and the answer is 3.
        const int n = std::min(text.GetLength(), int(wParam) - 1);
        std::copy(text.GetString(), text.GetString() + n, buffer);
        buffer[n] = 0;
        return n;
    }
    // Destroying the window is the default answer to a close request, so a window that wants to
    // refuse must handle WM_CLOSE before it gets here.
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    default:
        return 0;
    }
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DispatchMessageTo(m_hWnd, message, wParam, lParam, false, nullptr);
}

// Returning 0 lets the creation go on; an override that returns -1 makes CreateEx destroy the
// window and fail.
int CWnd::OnCreate()
{
    return 0;
}
void CWnd::OnDestroy()
{
    Default();
}
// Both directions of the link are cut before PostNcDestroy, since an override may delete this
// object there. Nothing may touch a member after that call.
void CWnd::OnNcDestroy()
{
    HWND h = m_hWnd;
    if (h && h->wnd == this)
        h->wnd = nullptr;
    m_hWnd = nullptr;
    m_bOwnsWindow = false;
    PostNcDestroy();
}
void CWnd::OnPaint()
{
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    return BOOL(Default());
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*)
{
    Default();
}
void CWnd::OnMouseMove(UINT, POINT)
{
    Default();
}
void CWnd::OnLButtonDown(UINT, POINT)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, POINT)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, POINT)
{
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnActivateApp(BOOL, DWORD)
{
    Default();
}
BOOL CWnd::OnQueryNewPalette()
{
    return BOOL(Default());
}
void CWnd::OnPaletteChanged(CWnd*)
{
    Default();
}
void CWnd::OnClose()
{
    Default();
}

void CWnd::DoDataExchange(CDataExchange*) {}

CWnd* CWnd::GetDlgItem(int id) const
{
    return FromHandle(FindChild(m_hWnd, id));
}

int CWnd::GetDlgCtrlID() const
{
    return m_hWnd ? m_hWnd->id : 0;
}

// A top-level window reports its owner, but only while the owner still has a widget. A child
// reports the window that NotifyParent names for it.
CWnd* CWnd::GetParent() const
{
    if (!m_hWnd)
        return nullptr;
    QWidget* w = WidgetOf(m_hWnd);
    if (w && w->isWindow())
        return FromHandle(m_hWnd->owner && WidgetOf(m_hWnd->owner) ? m_hWnd->owner : nullptr);
    return FromHandle(NotifyParent(m_hWnd));
}

CWnd* CWnd::GetWindow(UINT command) const
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!w)
        return nullptr;
    if (command == GW_CHILD)
    {
        // The edit field of an editable combo box is its first child.
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
        {
            HWND edit = WindowFromWidget(combo->lineEdit());
            // The inner line edit gets its record on first request; later calls find that record
            // through WindowFromWidget.
            if (!edit)
                edit = RegisterWindow(combo->lineEdit(), ControlKind::Edit, 1001,
                                      WS_CHILD | WS_VISIBLE, CString());
            return FromHandle(edit);
        }
        for (QObject* child : w->children())
            if (PlatformWindow* pw = WindowFromWidget(child))
                return FromHandle(pw);
        return nullptr;
    }
    if (command == GW_OWNER)
        return m_hWnd->owner ? FromHandle(m_hWnd->owner) : nullptr;
    if ((command == GW_HWNDNEXT || command == GW_HWNDPREV) && w->parentWidget())
    {
        // Only widgets with a window record count as siblings, in the order of the parent's child
        // list. With A, B and C, the next after C and the one before A are both null.
        std::vector<PlatformWindow*> siblings;
        for (QObject* child : w->parentWidget()->children())
            if (PlatformWindow* pw = WindowFromWidget(child))
                siblings.push_back(pw);
        for (std::size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i] == m_hWnd)
            {
                if (command == GW_HWNDNEXT)
                    return i + 1 < siblings.size() ? FromHandle(siblings[i + 1]) : nullptr;
                return i > 0 ? FromHandle(siblings[i - 1]) : nullptr;
            }
    }
    return nullptr;
}

BOOL CWnd::ShowWindow(int command)
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!w)
        return FALSE;
    // Returned as the earlier state. A child that is not hidden itself counts as visible even
    // while its parent is hidden, where isVisible() alone would say no.
    const BOOL was = w->isVisible() || (!w->isWindow() && !w->isHidden());
    switch (command)
    {
    case SW_HIDE:
        w->hide();
        m_hWnd->style &= ~WS_VISIBLE;
        break;
    case SW_MAXIMIZE:
        w->showMaximized();
        m_hWnd->style |= WS_VISIBLE;
        break;
    case SW_MINIMIZE:
        w->showMinimized();
        break;
    case SW_RESTORE:
        w->showNormal();
        m_hWnd->style |= WS_VISIBLE;
        break;
    default:
        w->show();
        m_hWnd->style |= WS_VISIBLE;
        break;
    }
    return was;
}

// Walks up to the top-level widget. One hidden ancestor is enough for FALSE; if there is none, the
// top-level widget decides.
BOOL CWnd::IsWindowVisible() const
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!w)
        return FALSE;
    // Visible as the original system counts it: this window and all its parents have the style.
    for (QWidget* p = w; p; p = p->parentWidget())
    {
        if (p->isHidden())
            return FALSE;
        if (p->isWindow())
            return p->isVisible();
    }
    return TRUE;
}

// Returns whether the window was disabled before, not whether the call worked.
BOOL CWnd::EnableWindow(BOOL enable)
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!w)
        return FALSE;
    const BOOL wasDisabled = !w->isEnabled();
    w->setEnabled(enable);
    if (enable)
        m_hWnd->style &= ~WS_DISABLED;
    else
        m_hWnd->style |= WS_DISABLED;
    return wasDisabled;
}

// The toolkit counts a child of a disabled parent as disabled too, so this can be FALSE although
// the child itself was never disabled.
BOOL CWnd::IsWindowEnabled() const
{
    QWidget* w = WidgetOf(m_hWnd);
    return w && w->isEnabled();
}

void CWnd::SetWindowText(LPCWSTR text)
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!w)
        return;
    const CString value(text);
    // The record keeps the text as given, before any conversion for display. GetWindowText returns
    // this copy for every kind except edits and combo boxes, whose text the user can change.
    m_hWnd->text = value;
    switch (m_hWnd->kind)
    {
    // A multi-line edit holds bare line feeds, so CR LF pairs are turned into LF here and back
    // again in GetWindowText.
    case ControlKind::Edit:
        if (auto* e = qobject_cast<QLineEdit*>(w))
        {
            e->setText(ToQString(value));
            // A new text shows from its start, as the system's edit control shows it.
            e->setCursorPosition(0);
            e->setModified(false);
        }
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            p->setPlainText(ToQString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        break;
    case ControlKind::ComboBox:
        if (auto* c = qobject_cast<QComboBox*>(w))
        {
            if (c->isEditable())
            {
                c->setEditText(ToQString(value));
                if (c->lineEdit())
                    c->lineEdit()->setModified(false);
            }
            else
            {
                // A list without an edit field can only show one of its items. The search ignores
                // case, and a text that is not found leaves the selection as it was.
                const int i = c->findText(ToQString(value), Qt::MatchFixedString);
                if (i >= 0)
                    c->setCurrentIndex(i);
            }
        }
        break;
    case ControlKind::Static:
        // A QLabel treats an ampersand as a mnemonic mark only when it has a buddy, so both the
        // buddy and SS_NOPREFIX decide how the text is converted.
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(ToolkitText(value, l->buddy() != nullptr && !(m_hWnd->style & SS_NOPREFIX)));
        break;
    case ControlKind::GroupBox:
        if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(ToolkitText(value, false));
        break;
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(ToQString(value));
        break;
    default:
        // A child of another kind keeps its text in the record only; a top-level window also shows
        // it as its title.
        if (w->isWindow())
            w->setWindowTitle(ToQString(value));
        break;
    }
}

void CWnd::GetWindowText(CString& text) const
{
    // Emptied first, so a missing window yields an empty string rather than the caller's old text.
    text.Empty();
    QWidget* w = WidgetOf(m_hWnd);
    if (!w)
        return;
    if (m_hWnd->kind == ControlKind::Edit)
    {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            text = FromQString(e->text());
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            text =
                FromQString(p->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
        return;
    }
    if (m_hWnd->kind == ControlKind::ComboBox)
    {
        if (auto* c = qobject_cast<QComboBox*>(w))
            text = FromQString(c->isEditable()
                                   ? c->currentText()
                                   : (c->currentIndex() >= 0 ? c->currentText() : QString()));
        return;
    }
    text = m_hWnd->text;
}

// Measures the converted text, so it agrees with what WM_GETTEXT copies: two one-letter lines in a
// multi-line edit count as 4, with CR LF between them.
int CWnd::GetWindowTextLength() const
{
    CString text;
    GetWindowText(text);
    return text.GetLength();
}

void CWnd::SetDlgItemText(int id, LPCWSTR text)
{
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

// A missing control and an empty one both return 0.
int CWnd::GetDlgItemText(int id, CString& text) const
{
    text.Empty();
    if (CWnd* item = GetDlgItem(id))
        item->GetWindowText(text);
    return text.GetLength();
}

CWnd* CWnd::SetFocus()
{
    // Asked before the focus moves, since the previous holder is the return value.
    CWnd* old = GetFocus();
    if (QWidget* w = WidgetOf(m_hWnd))
    {
        if (w->isWindow())
            w->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
    }
    return old;
}

CWnd* CWnd::GetFocus()
{
    // The focus may sit on an inner widget that has no window record, so the search climbs to the
    // nearest ancestor that has one.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (PlatformWindow* pw = WindowFromWidget(w))
            return FromHandle(pw);
    return nullptr;
}

// Gives screen coordinates, with the frame for a top-level window. Without a widget the caller's
// rectangle is left unchanged, whereas GetClientRect sets it to zeros.
void CWnd::GetWindowRect(RECT* rect) const
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!w || !rect)
        return;
    // The right edge is later computed as left plus width because QRect::right() is one less: left
    // 10 and width 100 give 109, while a RECT needs 110.
    QRect r;
    if (w->isWindow())
        r = w->frameGeometry();
    else
        r = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CWnd::GetClientRect(RECT* rect) const
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!rect)
        return;
    *rect = w ? RECT{0, 0, w->width(), w->height()} : RECT{};
}

void CWnd::ScreenToClient(POINT* point) const
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!w || !point)
        return;
    const QPoint p = w->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
}

void CWnd::ScreenToClient(RECT* rect) const
{
    if (!rect)
        return;
    POINT a{rect->left, rect->top};
    POINT b{rect->right, rect->bottom};
    ScreenToClient(&a);
    ScreenToClient(&b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ClientToScreen(POINT* point) const
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!w || !point)
        return;
    const QPoint p = w->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
}

void CWnd::ClientToScreen(RECT* rect) const
{
    if (!rect)
        return;
    POINT a{rect->left, rect->top};
    POINT b{rect->right, rect->bottom};
    ClientToScreen(&a);
    ClientToScreen(&b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL repaint)
{
    SetWindowPos(nullptr, x, y, cx, cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void CWnd::MoveWindow(const RECT* rect, BOOL repaint)
{
    if (rect)
        MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                   repaint);
}

BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags)
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!w)
        return FALSE;
    // For a top-level window the frame is taken off the requested size. With a frame of 16 by 39,
    // a request for 400 by 300 leaves a client area of 384 by 261; a request smaller than the
    // frame stops at 0.
    if (w->isWindow())
    {
        // The outer rectangle is what the caller gives; the client area is what is left of it.
        const QSize frame = w->frameGeometry().size() - w->size();
        if (!(flags & SWP_NOMOVE))
            w->move(x, y);
        if (!(flags & SWP_NOSIZE))
            w->resize(std::max(0, cx - frame.width()), std::max(0, cy - frame.height()));
    }
    else
    {
        // Position and size are applied in one step, and the half that a flag excludes keeps its
        // present value.
        const QRect g = w->geometry();
        const QPoint pos = (flags & SWP_NOMOVE) ? g.topLeft() : QPoint(x, y);
        const QSize size =
            (flags & SWP_NOSIZE) ? g.size() : QSize(std::max(0, cx), std::max(0, cy));
        w->setGeometry(QRect(pos, size));
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(SW_HIDE);
    return TRUE;
}

void CWnd::Invalidate(BOOL)
{
    if (QWidget* w = WidgetOf(m_hWnd))
        w->update();
}

void CWnd::InvalidateRect(const RECT* rect, BOOL)
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!w)
        return;
    if (rect)
        w->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
    else
        w->update();
}

// Invalidating only schedules painting, while RDW_UPDATENOW paints before the call returns, and
// only if the window is visible. RDW_ALLCHILDREN reaches descendants at every depth and has effect
// only together with RDW_INVALIDATE.
BOOL CWnd::RedrawWindow(const RECT* rect, void*, UINT flags)
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!w)
        return FALSE;
    if (flags & RDW_INVALIDATE)
    {
        InvalidateRect(rect, flags & RDW_ERASE);
        if (flags & RDW_ALLCHILDREN)
            for (QWidget* child : w->findChildren<QWidget*>())
                child->update();
    }
    if ((flags & RDW_UPDATENOW) && w->isVisible())
        w->repaint();
    return TRUE;
}

CWnd* CWnd::SetCapture()
{
    CWnd* old = GetCapture();
    QWidget* w = WidgetOf(m_hWnd);
    if (!w)
        return old;
    // The earlier holder must let go of the toolkit's grab before the new window takes over.
    if (g_capture && g_capture != w)
        g_capture->releaseMouse();
    g_capture = w;
    // The toolkit grabs the mouse only for a visible widget. A hidden one is still recorded, so
    // GetCapture reports it.
    if (w->isVisible())
        w->grabMouse();
    return old;
}

CWnd* CWnd::GetCapture()
{
    return FromHandle(::GetCapture());
}

DWORD CWnd::GetStyle() const
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!w)
        return 0;
    // The visible and disabled bits are taken from the widget, because the toolkit can change them
    // without touching the record; the other bits come from the record.
    DWORD style = m_hWnd->style & ~(WS_VISIBLE | WS_DISABLED);
    if (!w->isHidden())
        style |= WS_VISIBLE;
    if (!w->isEnabled())
        style |= WS_DISABLED;
    return style;
}

// Returns TRUE only if a bit really changed. A bit named in both remove and add ends up set.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!w)
        return FALSE;
    const DWORD before = GetStyle();
    const DWORD after = (before & ~remove) | add;
    if (after == before)
        return FALSE;
    // From here on the XOR picks out the changed bits: before 0110, remove 0010 and add 0001 give
    // 0101, so 0011 has changed. Visibility, enabling and the sizing border are carried over to
    // the widget; other bits are only stored.
    m_hWnd->style = after;
    if ((after ^ before) & WS_VISIBLE)
        w->setVisible(after & WS_VISIBLE);
    if ((after ^ before) & WS_DISABLED)
        w->setEnabled(!(after & WS_DISABLED));
    if (w->isWindow() && ((after ^ before) & WS_THICKFRAME))
    {
        // A sizing border lets the user resize; without one the window keeps its size.
        if (after & WS_THICKFRAME)
        {
            // A fixed size sets both the minimum and the maximum, so both limits must be lifted to
            // make the window sizable again.
            w->setMinimumSize(0, 0);
            w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        else
            w->setFixedSize(w->size());
    }
    w->update();
    return TRUE;
}

BOOL ReleaseCapture()
{
    if (g_capture)
        g_capture->releaseMouse();
    g_capture = nullptr;
    return TRUE;
}

HWND GetCapture()
{
    return g_capture ? WindowFromWidget(g_capture.data()) : nullptr;
}

// Null when no window of this application is active, or when the active widget has no window
// record.
HWND GetActiveWindow()
{
    QWidget* w = QApplication::activeWindow();
    return w ? WindowFromWidget(w) : nullptr;
}

// Only Shift, Control and Alt are known; any other key reports as up. The high bit makes the
// result negative, so callers may test for less than zero.
short GetKeyState(int virtualKey)
{
    const Qt::KeyboardModifiers m = QGuiApplication::keyboardModifiers();
    bool down = false;
    switch (virtualKey)
    {
    case int(VK_SHIFT):
        down = m & Qt::ShiftModifier;
        break;
    case int(VK_CONTROL):
        down = m & Qt::ControlModifier;
        break;
    case int(VK_MENU):
        down = m & Qt::AltModifier;
        break;
    default:
        break;
    }
    return down ? short(0x8000) : 0;
}

DWORD GetMessagePos()
{
    const POINT p = LastMessagePos();
    // Each coordinate is cut to 16 bits, x in the low word and y in the high one. The point (-5,
    // 20) becomes 0x0014FFFB, and reading the halves as signed numbers gives -5 back.
    return DWORD(MAKELPARAM(unsigned(short(p.x)) & 0xFFFF, unsigned(short(p.y)) & 0xFFFF));
}

CWnd* AfxGetMainWnd()
{
    return g_mainWnd;
}

// Stores a plain pointer without taking ownership; it stays in force until the next call, and null
// clears it.
void AfxSetMainWnd(CWnd* wnd)
{
    g_mainWnd = wnd;
}
