#pragma once

#include "platform/ui/controls/CToolTipCtrl.h"
#include "platform/ui/drawing/CFont.h"
#include "platform/ui/window/CWnd.h"

// Messages between the colour popup, its picker and the picker's parent (all sent, never posted).
constexpr UINT WMU_PICKER_CHANGE = WM_USER + 1001;
constexpr UINT WMU_PICKER_OPEN = WM_USER + 1002;
constexpr UINT WMU_PICKER_CLOSE = WM_USER + 1003;
constexpr UINT WMU_PICKER_ACCEPT = WM_USER + 1004;
constexpr UINT WMU_PICKER_CANCEL = WM_USER + 1005;

struct NamedColor
{
    COLORREF value;
    const char16_t* name;
};

// The borderless window of 14 by 10 named colours and a "More Colors..." button that a colour
// picker opens below itself. It reports the colour under the pointer or the keyboard to its owner,
// then exactly one acceptance or cancellation, and deletes itself when its window is gone.
class CColorPopup : public CWnd
{
public:
    static constexpr int kMoreButton = -2;
    static constexpr int kNoCell = -1;
    static const NamedColor s_namedColors[140];

    CColorPopup(POINT topLeft, COLORREF initial, CWnd* owner, LPCWSTR moreText = nullptr);
    ~CColorPopup() override;

    CRect CellRect(int cell) const;
    int CellIndex(int row, int column) const;
    // The value as the popup's metrics scale it for the screen's DPI.
    int Scale(int value) const;

    int m_nColorCount = 140;
    int m_nColumns = 14;
    int m_nRows = 10;
    int m_nCellPitch = 18;
    int m_nInset = 2;
    int m_nHotCell = kNoCell;
    int m_nInitialCell = kNoCell;
    CString m_strMoreText;
    CRect m_rcMoreButton;
    CRect m_rcPopup;
    CFont m_fontText;
    HPALETTE m_palette = nullptr;
    COLORREF m_clrInitial;
    COLORREF m_clrCurrent;
    CToolTipCtrl m_tips;
    CWnd* m_pOwner;
    BOOL m_bDialogOpen = FALSE;
    int m_nScreenDpi = 96;

protected:
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnPaint() override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnActivateApp(BOOL active, DWORD threadId) override;
    BOOL OnQueryNewPalette() override;
    void OnPaletteChanged(CWnd* focusWnd) override;
    void PostNcDestroy() override;

private:
    void SetMetrics();
    void LayoutPopup();
    int FindInitialCell() const;
    void AddCellTips();
    void PaintCell(CDC* dc, int cell);
    void ChangeHotCell(int target);
    void EndPicking(bool accept);
    void CancelFromOutside();
    void Notify(UINT message, COLORREF color);
    void RowColumnOf(int cell, int& row, int& column) const;
};
