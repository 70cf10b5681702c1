#pragma once

// Inside the platform library only: what a window handle holds and how toolkit events become
// messages.
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <initializer_list>
#include <memory>

#include "platform/CString.h"
#include "platform/ui/UiTypes.h"

class CWnd;
struct PlatformImageList;

enum class ControlKind
{
    Window,
    Dialog,
    Static,
    GroupBox,
    PushButton,
    CheckBox,
    RadioButton,
    Edit,
    ComboBox,
    ListView,
    TreeView,
    UpDown,
    SizeGrip,
    ScrollBar,
    ToolTip,
};

struct PlatformWindow
{
    QPointer<QWidget> widget;
    CWnd* wnd = nullptr;
    std::unique_ptr<CWnd> permanent;
    ControlKind kind = ControlKind::Window;
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    // The text as the program set it (mnemonic marks included).
    CString text;
    HWND owner = nullptr;
    int dispatchDepth = 0;
    bool destroyed = false;
    bool deleteWhenIdle = false;
    // Up-down controls.
    HWND buddy = nullptr;
    int lower = 0;
    int upper = 100;
    int pos = 0;
    // List views.
    DWORD extendedStyle = 0;
    // Tree views: the image list (not owned).
    PlatformImageList* imageList = nullptr;
    // Dialogs: the modal loop's result once EndDialog ran, and whether a loop runs.
    bool ended = false;
    INT_PTR result = 0;
    bool inModalLoop = false;
    // Set while the program itself changes a control, whose notifications then stay quiet.
    bool quietNotify = false;
};

// The library's own messages (a dialog template that does not load, for example); they are
// not subject to the rule that quiets the toolkit's developer warnings.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

PlatformWindow* WindowFromWidget(const QObject* widget);
QWidget* WidgetOf(HWND window);
// Gives the widget a handle and routes its events to the attached object.
HWND RegisterWindow(QWidget* widget, ControlKind kind, int id, DWORD style, const CString& text);
// Sends a message to the object of the window. fromToolkit: the message comes from a toolkit event;
// passOn tells whether a handler asked for default processing.
LRESULT DispatchMessageTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool fromToolkit,
                          bool* passOn);
// The window that receives a control's notifications.
HWND NotifyParent(HWND control);
// WM_COMMAND from a control to its parent, offered to the control first.
void SendCommandToParent(HWND control, UINT code);
LRESULT SendNotifyToParent(HWND control, NMHDR* header);
// Sends WM_DESTROY and WM_NCDESTROY to the window's objects (children first) and detaches them.
void DestroyWindowTree(HWND window);
// The permanent object of a window for FromHandle: an object of the control's own class, made by
// the maker its class registered for the window's kind, or a plain CWnd.
CWnd* PermanentObject(PlatformWindow* window);
// The control classes stand on windows, so each hands its maker down when the library loads
// (a namespace-scope initialiser in its own file); returns true so that can be the initialiser.
using PermanentObjectMaker = std::unique_ptr<CWnd> (*)();
bool RegisterPermanentObjectMaker(std::initializer_list<ControlKind> kinds,
                                  PermanentObjectMaker maker);
// CWnd::Create of a child window makes the control of the class it names; the control factory
// sits above windows and hands its maker down the same way.
using ChildControlMaker = HWND (*)(QWidget* parent, const CString& className, const CString& text,
                                   DWORD style, DWORD exStyle, int id, const QRect& rect,
                                   const QFont& font);
bool RegisterChildControlMaker(ChildControlMaker maker);
ChildControlMaker RegisteredChildControlMaker();
// The message in hand asks for the toolkit's own processing (false when it did not come from it).
bool RequestDefaultProcessing();
bool CurrentMessage(UINT& message, WPARAM& wParam, LPARAM& lParam);
// The widget is (in or around) a window whose message is being handled.
bool WidgetInDispatch(QWidget* widget);
POINT LastMessagePos();
// Apply/strip mnemonic marks for the toolkit.
QString ToolkitText(const CString& text, bool keepMnemonic);
