#pragma once

#include <vector>

#include "platform/ui/window/CWnd.h"

// Tool tips over rectangles of a window: the tip of the rectangle under the pointer shows when
// the pointer rests there.
class PLATFORM_API CToolTipCtrl : public CWnd
{
public:
    CToolTipCtrl();
    ~CToolTipCtrl() override;
    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL AddTool(CWnd* wnd, LPCWSTR text, const RECT* rect = nullptr, UINT_PTR id = 0);
    void RelayEvent(MSG* msg);
    int GetToolCount() const;
    // The text of the first tool whose rectangle holds the point (client coordinates of the tool's
    // window); empty if none.
    CString GetToolTextAt(POINT point) const;
    BOOL DestroyWindow() override;

private:
    struct Tool;
    std::vector<Tool>* m_pTools;
    BOOL m_bActive = TRUE;
    HWND m_hWndTools = nullptr;
};
