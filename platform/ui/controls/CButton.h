#pragma once

#include "platform/ui/window/CWnd.h"

// A push button, check box, radio button or group box. An owner-drawn button (BS_OWNERDRAW)
// is painted by DrawItem.
class PLATFORM_API CButton : public CWnd
{
public:
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetButtonStyle() const;
    // True while the button is held down (pressed by mouse or key).
    BOOL IsPushed() const;
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
