/*
 * Keeps a button's stored colour in step with the popup it opens and passes the popup's messages
 * on to the parent window. A click reaches OnChildNotify, which opens the popup; the popup then
 * answers through WindowProc. A change message is relayed as a preview and leaves m_clrColor
 * alone, while accept and cancel both store the colour they carry. DrawItem paints from
 * m_clrColor, m_bPopupOpen and the arrow rectangle that FitToArrow works out, so the sizing has to
 * come before the first paint.
 */
#include "controls/CColorPicker.h"

#include <algorithm>

#include "platform/ui/drawing/CDC.h"
#include "platform/ui/drawing/SystemMetrics.h"

namespace
{
// The high byte is set, so no value made by RGB() equals this one; black is 0x00000000.
constexpr COLORREF kNoColor = 0xFF000000;
}

CColorPicker::CColorPicker() : m_clrColor(GetSysColor(COLOR_BTNFACE)) {}

CColorPicker::~CColorPicker() = default;

void CColorPicker::PreSubclassWindow()
{
    ModifyStyle(0, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
    FitToArrow();
}

int CColorPicker::OnCreate()
{
    if (CButton::OnCreate() == -1)
        return -1;
    ModifyStyle(0, BS_OWNERDRAW);
    FitToArrow();
    return 0;
}

// With 2-pixel edges and 17-pixel thumbs the arrow is max(10, 17) = 17, the height 17 + 4 = 21 and
// the least width 2 * 19 = 38. A wider button keeps its width, so calling this again changes
// nothing.
void CColorPicker::FitToArrow()
{
    const int ex = GetSystemMetrics(SM_CXEDGE);
    const int ey = GetSystemMetrics(SM_CYEDGE);
    const int arrowW = std::max(5 * ex, GetSystemMetrics(SM_CXHTHUMB));
    const int arrowH = std::max(5 * ey, GetSystemMetrics(SM_CYVTHUMB));
    const int arrow = std::max(arrowW, arrowH);
    CRect window;
    GetWindowRect(&window);
    // SetWindowPos places a child in its parent's client coordinates, while GetWindowRect gives
    // screen ones.
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&window);
    const int width = std::max(window.Width(), 2 * (arrow + ex));
    const int height = arrow + 2 * ey;
    SetWindowPos(nullptr, window.left, window.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate();
    CRect client;
    GetClientRect(&client);
    m_rcArrow = CRect(client.right - arrow - ex, ey, client.right - ex, client.bottom - ey);
}

void CColorPicker::DrawItem(LPDRAWITEMSTRUCT item)
{
    if (!item)
        return;
    CDC* dc = CDC::FromHandle(item->hDC);
    UINT state = item->itemState;
    // The mouse button is up while the popup shows, so the flag keeps the arrow drawn as pressed.
    if (m_bPopupOpen)
        state |= ODS_SELECTED;
    const bool selected = state & ODS_SELECTED;
    const bool disabled = state & ODS_DISABLED;
    const CRect rc(item->rcItem);

    if (m_theme.IsAppThemed())
    {
        CWnd* main = AfxGetMainWnd();
        if (m_theme.OpenThemeData(main ? main->m_hWnd : nullptr, u"COMBOBOX"))
            m_theme.DrawThemeBackground(item->hDC, CP_DROPDOWNBUTTON,
                                        selected ? CBXS_PRESSED : CBXS_NORMAL, &m_rcArrow, nullptr);
    }
    else
    {
        CRect arrow = m_rcArrow;
        dc->DrawFrameControl(&arrow, DFC_SCROLL,
                             DFCS_SCROLLDOWN | (selected ? DFCS_PUSHED : 0) |
                                 (disabled ? DFCS_INACTIVE : 0));
    }

    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    dc->FrameRect(&rc, frame);
    DeleteObject(static_cast<HGDIOBJ>(frame));

    CRect swatch = rc;
    swatch.DeflateRect(3, 3);
    // With a 4-pixel edge and a 34-pixel arrow in a 100-pixel button, this gives 63 but the arrow
    // starts at 62, so the next step cuts it to 61.
    swatch.right -= m_rcArrow.Width();
    // The edge, and so the arrow's place, grows with the resolution while the 3-pixel inset does
    // not: keep the one-pixel gap before the arrow that 96 dpi has.
    swatch.right = std::min(swatch.right, m_rcArrow.left - 1);
    swatch.bottom += 1;
    const COLORREF fill =
        (disabled || m_clrColor == kNoColor) ? GetSysColor(COLOR_BTNFACE) : m_clrColor;
    dc->FillSolidRect(&swatch, fill);

    if (state & ODS_FOCUS)
    {
        CRect focus = swatch;
        focus.DeflateRect(1, 1);
        dc->DrawFocusRect(&focus);
    }
}

BOOL CColorPicker::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
    {
        OpenPopup();
        return TRUE;
    }
    return CButton::OnChildNotify(message, wParam, lParam, result);
}

void CColorPicker::OpenPopup()
{
    // Set before the popup is built, because its constructor takes the focus and a repaint of the
    // button may follow.
    m_bPopupOpen = TRUE;
    CRect window;
    GetWindowRect(&window);
    auto* popup =
        new CColorPopup(POINT{window.left, window.bottom}, m_clrColor, this, m_strMoreText);
    // A popup whose window could not be made does not own itself yet; the picker stays closed.
    if (!popup->m_hWnd)
    {
        delete popup;
        m_bPopupOpen = FALSE;
        return;
    }
    Invalidate();
    NotifyParent(WMU_PICKER_OPEN, m_clrColor);
}

void CColorPicker::NotifyParent(UINT message, COLORREF color)
{
    // The control id in lParam lets a parent with several pickers tell them apart.
    if (CWnd* parent = GetParent())
        parent->SendMessage(message, WPARAM(color), LPARAM(GetDlgCtrlID()));
}

void CColorPicker::RedrawNow()
{
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

LRESULT CColorPicker::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WMU_PICKER_CHANGE:
        NotifyParent(WMU_PICKER_CHANGE, COLORREF(wParam));
        return 0;
    case WMU_PICKER_ACCEPT:
    case WMU_PICKER_CANCEL:
        // The flag, the colour and the picture are brought up to date before the parent hears of
        // it, so its handlers already find the final colour in m_clrColor. Close comes first, then
        // accept or cancel.
        m_bPopupOpen = FALSE;
        m_clrColor = COLORREF(wParam);
        RedrawNow();
        NotifyParent(WMU_PICKER_CLOSE, m_clrColor);
        NotifyParent(message, m_clrColor);
        return 0;
    default:
        return CButton::WindowProc(message, wParam, lParam);
    }
}

void DDX_PickerColor(CDataExchange* dx, int id, COLORREF& color)
{
    HWND h = dx->PrepareCtrl(id);
    // A control with no CColorPicker object attached gives null here, and the caller's colour
    // stays as it was.
    auto* picker = dynamic_cast<CColorPicker*>(CWnd::FromHandlePermanent(h));
    if (!picker)
        return;
    if (dx->m_bSaveAndValidate)
        color = picker->m_clrColor;
    else
    {
        picker->m_clrColor = color;
        if (picker->m_hWnd)
            picker->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}
