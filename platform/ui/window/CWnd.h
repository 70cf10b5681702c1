#pragma once

#include "platform/CString.h"
#include "platform/ui/CRect.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/drawing/Gdi.h"

class CDC;
class CDataExchange;
class CFont;

// A window object. It is attached to at most one platform window (m_hWnd); messages sent to the
// window arrive at WindowProc, which hands them to the On... operations below. Anything a
// handler leaves to Default() is processed by the toolkit afterwards (painting a standard control,
// moving the focus, ...).
class PLATFORM_API CWnd
{
public:
    CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    virtual ~CWnd();

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }

    // The object attached to the window, or else a permanent object of the control's own class
    // (CEdit, CComboBox, CButton, ...) that the window owns. Null for a null handle.
    static CWnd* FromHandle(HWND window);
    // Only the attached object, or null.
    static CWnd* FromHandlePermanent(HWND window);

    BOOL Attach(HWND window);
    HWND Detach();
    // Attaches this object to an existing window (a dialog control); PreSubclassWindow runs first.
    BOOL SubclassWindow(HWND window);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    virtual void PreSubclassWindow();

    // Creates a window of a registered class: "SCROLLBAR" (a size grip with SBS_SIZEGRIP),
    // "BUTTON", "EDIT", "STATIC", "COMBOBOX", "SysListView32", "SysTreeView32", "msctls_updown32",
    // "tooltips_class32", or any other name for a plain window whose messages come to this object.
    // WS_POPUP makes a top-level window (parent is then only its owner), WS_CHILD a child.
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id);
    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                          const RECT& rect, CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();
    // After the window is gone (WM_NCDESTROY); objects that own themselves delete themselves here.
    virtual void PostNcDestroy();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A control's chance to handle its own notification before its parent sees it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Called for input messages (mouse, keys) before they are dispatched; TRUE consumes them.
    virtual BOOL PreTranslateMessage(MSG* msg);
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    virtual int OnCreate();
    virtual void OnDestroy();
    virtual void OnNcDestroy();
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnGetMinMaxInfo(MINMAXINFO* info);
    virtual void OnMouseMove(UINT flags, POINT point);
    virtual void OnLButtonDown(UINT flags, POINT point);
    virtual void OnLButtonUp(UINT flags, POINT point);
    virtual void OnLButtonDblClk(UINT flags, POINT point);
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);
    virtual void OnActivateApp(BOOL active, DWORD threadId);
    virtual BOOL OnQueryNewPalette();
    virtual void OnPaletteChanged(CWnd* focusWnd);
    virtual void OnClose();

    // Data exchange between the members and the controls of this window.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);

    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;
    CWnd* GetWindow(UINT command) const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    void SetWindowText(LPCWSTR text);
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int id, LPCWSTR text);
    int GetDlgItemText(int id, CString& text) const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    void GetWindowRect(RECT* rect) const;
    void GetClientRect(RECT* rect) const;
    void ScreenToClient(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    void ClientToScreen(POINT* point) const;
    // Top-level windows: screen coordinates of the outer rectangle; children: the parent's client.
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
    void MoveWindow(const RECT* rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    BOOL RedrawWindow(const RECT* rect = nullptr, void* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    CWnd* SetCapture();
    static CWnd* GetCapture();
    DWORD GetStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);

protected:
    // The window was made by this object (Create, a template) and goes with it.
    bool m_bOwnsWindow = false;
};

PLATFORM_API BOOL ReleaseCapture();
PLATFORM_API HWND GetCapture();
PLATFORM_API HWND GetActiveWindow();
// The state of a key at the moment of the message in hand: the high bit set while it is down.
PLATFORM_API short GetKeyState(int virtualKey);
PLATFORM_API DWORD GetMessagePos();
// The main window of the application, which the host sets (the visual styles use it).
PLATFORM_API CWnd* AfxGetMainWnd();
PLATFORM_API void AfxSetMainWnd(CWnd* wnd);
