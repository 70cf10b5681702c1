#pragma once

#include "controls/CColorPopup.h"
#include "controls/CUxThemeLoader.h"
#include "platform/ui/controls/CButton.h"
#include "platform/ui/dialogs/CDataExchange.h"

// A button that shows a colour swatch with a drop-down arrow and opens the colour popup below
// itself. The value 0xFF000000 is no colour and shows as the button face.
class CColorPicker : public CButton
{
public:
    CColorPicker();
    ~CColorPicker() override;

    // Sizes the button to the arrow: at least two arrows wide, exactly one arrow (and edges) high.
    void FitToArrow();
    void OpenPopup();

    CUxThemeLoader m_theme;
    BOOL m_bPopupOpen = FALSE;
    COLORREF m_clrColor;
    CRect m_rcArrow;
    CString m_strMoreText = u"More Colors...";

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

protected:
    void PreSubclassWindow() override;
    int OnCreate() override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void NotifyParent(UINT message, COLORREF color);
    void RedrawNow();
};

void DDX_PickerColor(CDataExchange* dx, int id, COLORREF& color);
