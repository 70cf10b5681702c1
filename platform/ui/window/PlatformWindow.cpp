/*
 * Keeps a record for each registered widget, which is what an HWND points to, and turns toolkit
 * events into messages for the CWnd attached to it. An event enters through the filter, input is
 * first offered to the PreTranslateMessage of the window and its ancestors, and DispatchMessageTo
 * calls WindowProc. The handler's answer travels back through a stack of message contexts: unless
 * it asks for default processing, the filter stops paint, mouse, key and close events from
 * reaching the widget. Notifications and destruction use the same stack. A record lives from
 * RegisterWindow until its widget is destroyed.
 */
#include "platform/ui/window/PlatformWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindowStateChangeEvent>
#include <unordered_map>
#include <vector>

#include "platform/ui/QtAccess.h"
#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/drawing/PlatformStyle.h"
#include "platform/ui/window/CWnd.h"

namespace
{
// Keyed by the address of the widget, so a lookup does not dereference a pointer that may be
// stale. The map owns the records, and Forget deletes them.
std::unordered_map<const QObject*, PlatformWindow*>& Windows()
{
    static std::unordered_map<const QObject*, PlatformWindow*> map;
    return map;
}

// One entry per message being handled, the innermost last. It lives on the stack of the call that
// pushes it, so each push must be matched by a pop before that call returns.
struct MessageContext
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool fromToolkit;
    bool passOn;
};
std::vector<MessageContext*> g_messages;
int g_dispatchDepth = 0;
POINT g_lastMessagePos;

UINT VirtualKey(const QKeyEvent* e)
{
    switch (e->key())
    {
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    default:
        // Qt's codes for these keys equal the virtual-key codes, both being the ASCII values:
        // Key_A is 0x41 and so is the code for A.
        if ((e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) ||
            (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9))
            return UINT(e->key());
        return 0;
    }
}

WPARAM MouseKeys(const QMouseEvent* e)
{
    WPARAM keys = 0;
    if (e->buttons() & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (e->modifiers() & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier)
        keys |= MK_CONTROL;
    return keys;
}

LPARAM PointParam(int x, int y)
{
    // The cast to short keeps negative positions, as during a drag beyond the left edge, intact in
    // 16 bits: (-5, 20) packs to 0x0014FFFB, and a signed read of the low word gives -5 again.
    return MAKELPARAM(unsigned(short(x)) & 0xFFFF, unsigned(short(y)) & 0xFFFF);
}

// Input messages pass the PreTranslateMessage of the window and its ancestors first.
bool PreTranslate(HWND window, MSG& msg)
{
    // Goes from the target outwards and ends at the top-level window, so a dialog's parent window
    // does not see the dialog's input.
    for (QWidget* w = WidgetOf(window); w; w = w->parentWidget())
    {
        PlatformWindow* pw = WindowFromWidget(w);
        if (pw && pw->wnd)
        {
            MessageContext context{pw, msg.message, msg.wParam, msg.lParam, false, false};
            g_messages.push_back(&context);
            ++g_dispatchDepth;
            const BOOL consumed = pw->wnd->PreTranslateMessage(&msg);
            --g_dispatchDepth;
            g_messages.pop_back();
            if (consumed)
                return true;
            // The window may have gone while translating.
            if (!WindowFromWidget(WidgetOf(window)))
                return true;
        }
        if (w->isWindow())
            break;
    }
    return false;
}

void ApplyMinTrackSize(HWND window)
{
    QWidget* w = WidgetOf(window);
    if (!w || !w->isWindow() || !window->wnd)
        return;
    MINMAXINFO info;
    info.ptMinTrackSize = POINT{0, 0};
    info.ptMaxTrackSize = POINT{1 << 15, 1 << 15};
    DispatchMessageTo(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info), true, nullptr);
    // The handler may have destroyed the widget, so its address is looked up before it is used
    // again.
    if (!WindowFromWidget(w))
        return;
    // Win32 counts the frame in the tracking size, Qt's minimum does not. With a minimum of 300 by
    // 200 and a frame adding 16 by 39, the widget gets 284 by 161; a result below zero becomes 0.
    const QSize frame = w->frameGeometry().size() - w->size();
    const QSize minimum(std::max(0, int(info.ptMinTrackSize.x) - frame.width()),
                        std::max(0, int(info.ptMinTrackSize.y) - frame.height()));
    // Setting a minimum can resize the widget, which leads back here through the Resize event; the
    // comparison ends that loop.
    if (w->minimumSize() != minimum)
        w->setMinimumSize(minimum);
}

// Turns the toolkit's events of registered widgets into messages for their objects.
class MessageFilter : public QObject
{
public:
    using QObject::QObject;

    // Returning true keeps the event from the widget, false lets the toolkit process it. Widgets
    // without an attached object, or already marked destroyed, get no messages from here.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        PlatformWindow* pw = WindowFromWidget(object);
        if (!pw || !pw->wnd || pw->destroyed)
            return false;
        auto* widget = static_cast<QWidget*>(object);
        switch (event->type())
        {
        case QEvent::Paint:
            return Send(pw, WM_PAINT, 0, 0);
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint local = e->position().toPoint();
            const QPoint global = e->globalPosition().toPoint();
            // Stored before sending, because SendInput copies it into the message; key messages
            // carry the position of the latest mouse event.
            g_lastMessagePos = POINT{global.x(), global.y()};
            UINT message = WM_MOUSEMOVE;
            if (event->type() != QEvent::MouseMove)
            {
                if (e->button() != Qt::LeftButton)
                    return false;
                message = event->type() == QEvent::MouseButtonPress     ? WM_LBUTTONDOWN
                          : event->type() == QEvent::MouseButtonRelease ? WM_LBUTTONUP
                                                                        : WM_LBUTTONDBLCLK;
            }
            return SendInput(pw, message, MouseKeys(e), PointParam(local.x(), local.y()));
        }
        case QEvent::KeyPress:
        {
            auto* e = static_cast<QKeyEvent*>(event);
            const UINT key = VirtualKey(e);
            if (!key)
                return false;
            // The low word is the repeat count: 1 for the first press, 2 for an automatic repeat,
            // so a handler can recognise a held key.
            const bool consumed =
                SendInput(pw, WM_KEYDOWN, key, MAKELPARAM(e->isAutoRepeat() ? 2 : 1, 0));
            if (consumed)
                event->accept();
            return consumed;
        }
        case QEvent::FocusIn:
            // The answer is ignored: the toolkit must do its own focus work whatever the handler
            // did.
            Send(pw, WM_SETFOCUS, 0, 0);
            return false;
        case QEvent::FocusOut:
            Send(pw, WM_KILLFOCUS, 0, 0);
            return false;
        case QEvent::Show:
            ApplyMinTrackSize(pw);
            return false;
        case QEvent::Resize:
        {
            ApplyMinTrackSize(pw);
            // The size query runs a handler that may destroy or detach the window, so the record
            // is fetched anew.
            pw = WindowFromWidget(object);
            if (!pw || !pw->wnd)
                return false;
            const QSize s = widget->size();
            const WPARAM type = widget->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
            Send(pw, WM_SIZE, type, MAKELPARAM(unsigned(s.width()), unsigned(s.height())));
            return false;
        }
        case QEvent::WindowStateChange:
        {
            const QSize s = widget->size();
            const WPARAM type = widget->isMinimized()   ? SIZE_MINIMIZED
                                : widget->isMaximized() ? SIZE_MAXIMIZED
                                                        : SIZE_RESTORED;
            Send(pw, WM_SIZE, type, MAKELPARAM(unsigned(s.width()), unsigned(s.height())));
            return false;
        }
        case QEvent::Close:
        {
            const bool consumed = Send(pw, WM_CLOSE, 0, 0);
            if (consumed)
                event->ignore();
            return consumed;
        }
        default:
            return false;
        }
    }

private:
    // True when the object handled the message itself (no default processing).
    static bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        bool passOn = true;
        DispatchMessageTo(window, message, wParam, lParam, true, &passOn);
        return !passOn;
    }

    // Also true when a translator consumed the input or the window lost its object meanwhile, so
    // that the toolkit does not act on it either.
    static bool SendInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        MSG msg;
        msg.hwnd = window;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        msg.pt = g_lastMessagePos;
        if (PreTranslate(window, msg))
            return true;
        if (!WindowFromWidget(WidgetOf(window)) || !window->wnd)
            return true;
        return Send(window, message, wParam, lParam);
    }
};

MessageFilter* Filter()
{
    static MessageFilter* filter = []
    {
        // The first window of the platform: from here on the small parts of controls follow
        // the platform's resolution.
        InstallPlatformStyle();
        auto* f = new MessageFilter(qApp);
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, f,
                         [](Qt::ApplicationState state)
                         {
                             if (state != Qt::ApplicationActive && state != Qt::ApplicationInactive)
                                 return;
                             // Handlers may create or destroy windows, which would upset an
                             // iteration over the map. The targets are therefore collected first,
                             // and each is looked up again before its message.
                             std::vector<QPointer<QWidget>> tops;
                             for (auto& [object, pw] : Windows())
                                 if (pw->wnd && pw->widget && pw->widget->isWindow())
                                     tops.emplace_back(pw->widget);
                             for (const QPointer<QWidget>& w : tops)
                                 if (PlatformWindow* pw = WindowFromWidget(w))
                                     DispatchMessageTo(pw, WM_ACTIVATEAPP,
                                                       state == Qt::ApplicationActive ? TRUE
                                                                                      : FALSE,
                                                       0, false, nullptr);
                         });
        return f;
    }();
    return filter;
}

void Forget(const QObject* object)
{
    auto& map = Windows();
    auto it = map.find(object);
    if (it == map.end())
        return;
    PlatformWindow* pw = it->second;
    map.erase(it);
    // The object may have been attached to another window since; its handle is cleared only if it
    // still names this one.
    if (pw->wnd && pw->wnd->m_hWnd == pw)
        pw->wnd->m_hWnd = nullptr;
    // Cleared before the delete, so the destructor of the permanent object finds no handle to a
    // record being torn down.
    if (pw->permanent)
        pw->permanent->m_hWnd = nullptr;
    delete pw;
}
} // namespace

PlatformWindow* WindowFromWidget(const QObject* widget)
{
    if (!widget)
        return nullptr;
    auto& map = Windows();
    auto it = map.find(widget);
    return it == map.end() ? nullptr : it->second;
}

QWidget* WidgetOf(HWND window)
{
    return window ? window->widget.data() : nullptr;
}

HWND RegisterWindow(QWidget* widget, ControlKind kind, int id, DWORD style, const CString& text)
{
    // A second registration returns the first handle and ignores the other arguments.
    if (PlatformWindow* existing = WindowFromWidget(widget))
        return existing;
    auto* pw = new PlatformWindow;
    pw->widget = widget;
    pw->kind = kind;
    pw->id = id;
    pw->style = style;
    pw->text = text;
    Windows()[widget] = pw;
    widget->installEventFilter(Filter());
    // The widget is half destroyed when this signal comes, so its address serves only as a key.
    QObject::connect(widget, &QObject::destroyed, [widget] { Forget(widget); });
    return pw;
}

// Returns 0 and reports passOn as true when nobody can receive the message, so the toolkit then
// behaves as if there were no handler.
LRESULT DispatchMessageTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool fromToolkit,
                          bool* passOn)
{
    if (passOn)
        *passOn = true;
    if (!window || !WindowFromWidget(window->widget.data()))
        return 0;
    CWnd* wnd = window->wnd ? window->wnd : PermanentObject(window);
    if (!wnd)
        return 0;
    MessageContext context{window, message, wParam, lParam, fromToolkit, false};
    g_messages.push_back(&context);
    ++g_dispatchDepth;
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    --g_dispatchDepth;
    g_messages.pop_back();
    if (passOn)
        *passOn = context.passOn;
    return result;
}

bool RequestDefaultProcessing()
{
    // Looks at the innermost message only. If a WM_KEYDOWN handler causes a WM_COMMAND, a request
    // made during the command returns false and leaves the key message's flag alone.
    if (g_messages.empty() || !g_messages.back()->fromToolkit)
        return false;
    g_messages.back()->passOn = true;
    return true;
}

bool CurrentMessage(UINT& message, WPARAM& wParam, LPARAM& lParam)
{
    if (g_messages.empty())
        return false;
    message = g_messages.back()->message;
    wParam = g_messages.back()->wParam;
    lParam = g_messages.back()->lParam;
    return true;
}

bool WidgetInDispatch(QWidget* widget)
{
    for (const MessageContext* c : g_messages)
    {
        QWidget* busy = WidgetOf(c->window);
        // A message whose widget has vanished counts as a match, the cautious answer. Relatives
        // count because deleting a widget deletes its children.
        if (!busy || busy == widget || widget->isAncestorOf(busy) || busy->isAncestorOf(widget))
            return true;
    }
    return false;
}

POINT LastMessagePos()
{
    return g_lastMessagePos;
}

HWND NotifyParent(HWND control)
{
    QWidget* w = WidgetOf(control);
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (PlatformWindow* pw = WindowFromWidget(p))
            return pw;
    return nullptr;
}

void SendCommandToParent(HWND control, UINT code)
{
    if (!control)
        return;
    // The id goes in the low word and the code in the high word: id 1001 (0x03E9) with code 0x0300
    // gives 0x030003E9.
    const WPARAM wParam = MAKEWPARAM(unsigned(control->id), code);
    const LPARAM lParam = reinterpret_cast<LPARAM>(control);
    if (control->wnd)
    {
        LRESULT result = 0;
        // Pushed by hand because OnChildNotify is called directly, not through DispatchMessageTo;
        // CurrentMessage then describes the notification and not an outer message.
        MessageContext context{control, WM_COMMAND, wParam, lParam, false, false};
        g_messages.push_back(&context);
        ++g_dispatchDepth;
        const BOOL consumed = control->wnd->OnChildNotify(WM_COMMAND, wParam, lParam, &result);
        --g_dispatchDepth;
        g_messages.pop_back();
        if (consumed)
            return;
    }
    if (HWND parent = NotifyParent(control))
        DispatchMessageTo(parent, WM_COMMAND, wParam, lParam, false, nullptr);
}

// Works like SendCommandToParent but returns the handler's result. The caller sets header->code
// and keeps the header alive during the call; the sender fields are filled in here.
LRESULT SendNotifyToParent(HWND control, NMHDR* header)
{
    if (!control || !header)
        return 0;
    header->hwndFrom = control;
    header->idFrom = UINT_PTR(control->id);
    const WPARAM wParam = WPARAM(control->id);
    const LPARAM lParam = reinterpret_cast<LPARAM>(header);
    if (control->wnd)
    {
        LRESULT result = 0;
        MessageContext context{control, WM_NOTIFY, wParam, lParam, false, false};
        g_messages.push_back(&context);
        ++g_dispatchDepth;
        const BOOL consumed = control->wnd->OnChildNotify(WM_NOTIFY, wParam, lParam, &result);
        --g_dispatchDepth;
        g_messages.pop_back();
        if (consumed)
            return result;
    }
    if (HWND parent = NotifyParent(control))
        return DispatchMessageTo(parent, WM_NOTIFY, wParam, lParam, false, nullptr);
    return 0;
}

namespace
{
void CollectTree(QWidget* widget, std::vector<QPointer<QWidget>>& out)
{
    out.emplace_back(widget);
    for (QObject* child : widget->children())
        if (child->isWidgetType())
            CollectTree(static_cast<QWidget*>(child), out);
}
} // namespace

void DestroyWindowTree(HWND window)
{
    QWidget* root = WidgetOf(window);
    if (!root)
        return;
    std::vector<QPointer<QWidget>> widgets;
    CollectTree(root, widgets);
    // The window hears WM_DESTROY before its children; the children's objects let go first.
    for (const QPointer<QWidget>& w : widgets)
        if (PlatformWindow* pw = WindowFromWidget(w); pw && pw->wnd && !pw->destroyed)
            DispatchMessageTo(pw, WM_DESTROY, 0, 0, false, nullptr);
    // Backwards through a parent-first list, so descendants precede their ancestors: A, B, D, C
    // with D inside B is visited as C, D, B, A. The QPointers let widgets deleted by a handler be
    // skipped.
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
    {
        PlatformWindow* pw = WindowFromWidget(it->data());
        if (!pw || pw->destroyed)
            continue;
        // Set before the message, so a nested DestroyWindowTree from the handler does not send
        // WM_NCDESTROY twice; the event filter also falls silent from here.
        pw->destroyed = true;
        if (pw->wnd)
            DispatchMessageTo(pw, WM_NCDESTROY, 0, 0, false, nullptr);
    }
}

namespace
{
// ToolTip is the last kind.
constexpr std::size_t kControlKinds = std::size_t(ControlKind::ToolTip) + 1;

// A function's static, so that registrations from other files' initialisers find it constructed.
PermanentObjectMaker& MakerSlot(ControlKind kind)
{
    static PermanentObjectMaker makers[kControlKinds] = {};
    // Slots start null. A kind added after ToolTip needs a larger kControlKinds, or this index
    // leaves the array.
    return makers[std::size_t(kind)];
}
} // namespace

bool RegisterPermanentObjectMaker(std::initializer_list<ControlKind> kinds,
                                  PermanentObjectMaker maker)
{
    for (ControlKind kind : kinds)
        MakerSlot(kind) = maker;
    return true;
}

namespace
{
ChildControlMaker& ChildMakerSlot()
{
    static ChildControlMaker maker = nullptr;
    return maker;
}
} // namespace

bool RegisterChildControlMaker(ChildControlMaker maker)
{
    ChildMakerSlot() = maker;
    return true;
}

ChildControlMaker RegisteredChildControlMaker()
{
    return ChildMakerSlot();
}

CWnd* PermanentObject(PlatformWindow* window)
{
    if (!window)
        return nullptr;
    if (!window->permanent)
    {
        const PermanentObjectMaker maker = MakerSlot(window->kind);
        window->permanent = maker ? maker() : std::make_unique<CWnd>();
        // Only the object's side is linked: window->wnd is not set, so the event filter goes on
        // ignoring a window that has no attached object.
        window->permanent->m_hWnd = window;
    }
    return window->permanent.get();
}

QString ToolkitText(const CString& text, bool keepMnemonic)
{
    const QString s = ToQString(text);
    if (keepMnemonic)
        return s;
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i)
    {
        // A mark is dropped and the next character copied unexamined, so "&Save && Exit" becomes
        // "Save & Exit"; a lone mark at the end vanishes.
        if (s[i] == u'&')
        {
            if (i + 1 < s.size())
                out += s[++i];
            continue;
        }
        out += s[i];
    }
    return out;
}

QWidget* AfxWidgetFromHandle(HWND window)
{
    return WidgetOf(window);
}

HWND AfxHandleFromWidget(QWidget* widget)
{
    return WindowFromWidget(widget);
}
