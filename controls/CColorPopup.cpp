/*
 * Shows a grid of named colours in a topmost popup, with an optional text button below it, and
 * reports the choice to the owner by messages. The constructor does the whole setup: metrics,
 * window, layout, tips, then focus and mouse capture. Mouse moves and arrow keys meet in
 * ChangeHotCell, which moves the highlight and sends a preview. EndPicking and CancelFromOutside
 * finish the session with an accept or cancel message and destroy the window, after which
 * PostNcDestroy deletes the object. It must therefore be created with new, and code that may have
 * ended the session must not touch members afterwards.
 */
#include "controls/CColorPopup.h"

#include "platform/CBitmap.h"
#include "platform/ui/drawing/CDC.h"
#include "platform/ui/drawing/SystemMetrics.h"
#include "platform/ui/system/CColorDialog.h"

namespace
{
// COLORREF keeps red in the low byte, the reverse of the CSS order: Css(0xFFA500) gives
// 0x0000A5FF.
constexpr COLORREF Css(unsigned rgb)
{
    return RGB(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// These two are written directly as COLORREF, blue first: the fill has red FC, green F1 and blue
// C2.
constexpr COLORREF kHighlight = 0x00C2F1FC;
constexpr COLORREF kHighlightFrame = 0x003695F2;

void Frame(CDC* dc, const RECT& rect, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    dc->FrameRect(&rect, brush);
    DeleteObject(static_cast<HGDIOBJ>(brush));
}
} // namespace

// Grid order, row by row; the values are those of the CSS colour keywords except Dark Slate Gray,
// Fuchsia and Aqua, which differ so that every value names one cell.
const NamedColor CColorPopup::s_namedColors[140] = {
    {Css(0x000000), u"Black"},
    {Css(0x191970), u"Midnight Blue"},
    {Css(0x4B0082), u"Indigo"},
    {Css(0x800080), u"Purple"},
    {Css(0x800000), u"Maroon"},
    {Css(0xA52A2A), u"Brown"},
    {Css(0xBC8F8F), u"Rosy Brown"},
    {Css(0xBDB76B), u"Dark Khaki"},
    {Css(0x2E8B57), u"Sea Green"},
    {Css(0x006400), u"Dark Green"},
    {Css(0x708090), u"Slate Gray"},
    {Css(0x008B8B), u"Dark Cyan"},
    {Css(0xFF1493), u"Deep Pink"},
    {Css(0xC71585), u"Medium Violet Red"},

    {Css(0x4F4F4F), u"Dark Slate Gray"},
    {Css(0x000080), u"Navy"},
    {Css(0x483D8B), u"Dark Slate Blue"},
    {Css(0x8B008B), u"Dark Magenta"},
    {Css(0x8B0000), u"Dark Red"},
    {Css(0xB22222), u"Firebrick"},
    {Css(0xDEB887), u"Burly Wood"},
    {Css(0xF0E68C), u"Khaki"},
    {Css(0x3CB371), u"Medium Sea Green"},
    {Css(0x008080), u"Teal"},
    {Css(0x778899), u"Light Slate Gray"},
    {Css(0x20B2AA), u"Light Sea Green"},
    {Css(0xFF69B4), u"Hot Pink"},
    {Css(0xDB7093), u"Pale Violet Red"},

    {Css(0x696969), u"Dim Gray"},
    {Css(0x00008B), u"Dark Blue"},
    {Css(0x6A5ACD), u"Slate Blue"},
    {Css(0x8A2BE2), u"Blue Violet"},
    {Css(0x8B4513), u"Saddle Brown"},
    {Css(0xCD5C5C), u"Indian Red"},
    {Css(0xF5DEB3), u"Wheat"},
    {Css(0xEEE8AA), u"Pale Goldenrod"},
    {Css(0x32CD32), u"Lime Green"},
    {Css(0x556B2F), u"Dark Olive Green"},
    {Css(0x5F9EA0), u"Cadet Blue"},
    {Css(0x00CED1), u"Dark Turquoise"},
    {Css(0xFE00FE), u"Fuchsia"},
    {Css(0xF08080), u"Light Coral"},

    {Css(0x808080), u"Gray"},
    {Css(0x0000CD), u"Medium Blue"},
    {Css(0x7B68EE), u"Medium Slate Blue"},
    {Css(0x9400D3), u"Dark Violet"},
    {Css(0xA0522D), u"Sienna"},
    {Css(0xDC143C), u"Crimson"},
    {Css(0xFFDEAD), u"Navajo White"},
    {Css(0xFFFFE0), u"Light Yellow"},
    {Css(0x90EE90), u"Light Green"},
    {Css(0x808000), u"Olive"},
    {Css(0x4682B4), u"Steel Blue"},
    {Css(0x66CDAA), u"Medium Aquamarine"},
    {Css(0xFF00FF), u"Magenta"},
    {Css(0xE9967A), u"Dark Salmon"},

    {Css(0xA9A9A9), u"Dark Gray"},
    {Css(0x0000FF), u"Blue"},
    {Css(0x9370DB), u"Medium Purple"},
    {Css(0x9932CC), u"Dark Orchid"},
    {Css(0xD2691E), u"Chocolate"},
    {Css(0xFF0000), u"Red"},
    {Css(0xFFDAB9), u"Peach Puff"},
    {Css(0xFAFAD2), u"Light Goldenrod Yellow"},
    {Css(0x98FB98), u"Pale Green"},
    {Css(0x6B8E23), u"Olive Drab"},
    {Css(0x6495ED), u"Cornflower Blue"},
    {Css(0x48D1CC), u"Medium Turquoise"},
    {Css(0xFFB6C1), u"Light Pink"},
    {Css(0xD2B48C), u"Tan"},

    {Css(0xC0C0C0), u"Silver"},
    {Css(0x4169E1), u"Royal Blue"},
    {Css(0xD8BFD8), u"Thistle"},
    {Css(0xBA55D3), u"Medium Orchid"},
    {Css(0xCD853F), u"Peru"},
    {Css(0xFF4500), u"Orange Red"},
    {Css(0xFFE4B5), u"Moccasin"},
    {Css(0xFFFACD), u"Lemon Chiffon"},
    {Css(0x00FF7F), u"Spring Green"},
    {Css(0x008000), u"Green"},
    {Css(0xB0C4DE), u"Light Steel Blue"},
    {Css(0x40E0D0), u"Turquoise"},
    {Css(0xFFE4E1), u"Misty Rose"},
    {Css(0xFFA500), u"Orange"},

    {Css(0xD3D3D3), u"Light Gray"},
    {Css(0x1E90FF), u"Dodger Blue"},
    {Css(0xE6E6FA), u"Lavender"},
    {Css(0xDA70D6), u"Orchid"},
    {Css(0xB8860B), u"Dark Goldenrod"},
    {Css(0xFF6347), u"Tomato"},
    {Css(0xFFE4C4), u"Bisque"},
    {Css(0xFDF5E6), u"Old Lace"},
    {Css(0x00FF00), u"Lime"},
    {Css(0x228B22), u"Forest Green"},
    {Css(0xADD8E6), u"Light Blue"},
    {Css(0x7FFFD4), u"Aquamarine"},
    {Css(0xFFEFD5), u"Papaya Whip"},
    {Css(0xFFD700), u"Gold"},

    {Css(0xDCDCDC), u"Gainsboro"},
    {Css(0x00BFFF), u"Deep Sky Blue"},
    {Css(0xF0F8FF), u"Alice Blue"},
    {Css(0xEE82EE), u"Violet"},
    {Css(0xDAA520), u"Goldenrod"},
    {Css(0xFF7F50), u"Coral"},
    {Css(0xFFEBCD), u"Blanched Almond"},
    {Css(0xFAF0E6), u"Linen"},
    {Css(0x7CFC00), u"Lawn Green"},
    {Css(0x8FBC8F), u"Dark Sea Green"},
    {Css(0xB0E0E6), u"Powder Blue"},
    {Css(0xAFEEEE), u"Pale Turquoise"},
    {Css(0xFFF0F5), u"Lavender Blush"},
    {Css(0xFFFF00), u"Yellow"},

    {Css(0xF5F5F5), u"White Smoke"},
    {Css(0x87CEFA), u"Light Sky Blue"},
    {Css(0xF0FFF0), u"Honeydew"},
    {Css(0xDDA0DD), u"Plum"},
    {Css(0xFF8C00), u"Dark Orange"},
    {Css(0xFA8072), u"Salmon"},
    {Css(0xFFF8DC), u"Cornsilk"},
    {Css(0xFFFAFA), u"Snow"},
    {Css(0x7FFF00), u"Chartreuse"},
    {Css(0x9ACD32), u"Yellow Green"},
    {Css(0xE0FFFF), u"Light Cyan"},
    {Css(0x00FEFE), u"Aqua"},
    {Css(0xFFFAF0), u"Floral White"},
    {Css(0xFAEBD7), u"Antique White"},

    {Css(0xFFFFFF), u"White"},
    {Css(0x87CEEB), u"Sky Blue"},
    {Css(0xF5FFFA), u"Mint Cream"},
    {Css(0xFFC0CB), u"Pink"},
    {Css(0xF4A460), u"Sandy Brown"},
    {Css(0xFFA07A), u"Light Salmon"},
    {Css(0xF5F5DC), u"Beige"},
    {Css(0xF8F8FF), u"Ghost White"},
    {Css(0xADFF2F), u"Green Yellow"},
    {Css(0x00FA9A), u"Medium Spring Green"},
    {Css(0xF0FFFF), u"Azure"},
    {Css(0x00FFFF), u"Cyan"},
    {Css(0xFFFFF0), u"Ivory"},
    {Css(0xFFF5EE), u"Sea Shell"},
};

// When CreateEx fails, the constructor returns with m_hWnd null and the caller still owns the
// object. The 100 by 100 size is a placeholder: LayoutPopup needs a window to measure the text,
// and takes just the top left corner from it.
CColorPopup::CColorPopup(POINT topLeft, COLORREF initial, CWnd* owner, LPCWSTR moreText)
    : m_strMoreText(moreText ? moreText : u""), m_clrInitial(initial), m_clrCurrent(initial),
      m_pOwner(owner)
{
    // Rounds up, so a partly filled last row still counts: 140 colours in 14 columns give 153 / 14
    // = 10 rows, and 141 would give 11.
    m_nRows = (m_nColorCount + m_nColumns - 1) / m_nColumns;
    SetMetrics();
    m_nInitialCell = FindInitialCell();
    const RECT provisional{topLeft.x, topLeft.y, topLeft.x + 100, topLeft.y + 100};
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, u"ColorPopup", u"", WS_POPUP, provisional,
                  owner, 0))
        return;
    LayoutPopup();
    AddCellTips();
    // Shown without activation; the focus is then taken for the arrow keys, and the capture so
    // that a button release outside the popup still reaches OnLButtonUp.
    ShowWindow(SW_SHOWNA);
    SetFocus();
    SetCapture();
}

CColorPopup::~CColorPopup()
{
    if (m_palette)
        DeleteObject(static_cast<HGDIOBJ>(m_palette));
}

// Rounds to the nearest pixel and never shrinks: below a factor of 1.1 the value stays as it is.
// At 144 dpi, Scale(5) is 7.5 + 0.5 = 8.
int CColorPopup::Scale(int value) const
{
    if (m_nScreenDpi == 96)
        return value;
    double s = m_nScreenDpi / 96.0;
    if (s < 1.1)
        s = 1.0;
    return int(value * s + 0.5);
}

void CColorPopup::SetMetrics()
{
    m_nScreenDpi = GetDeviceCaps(nullptr, LOGPIXELSX);
    m_nCellPitch = Scale(18);
    // The platform's edge already follows the screen's resolution; scaling it again would
    // give a 192 dpi popup the margins of 384 dpi and shrink every swatch in its cell.
    m_nInset = GetSystemMetrics(SM_CXEDGE);
    const int a = Scale(2);
    const int b = Scale(5);
    // Keeps room for a swatch of at least b pixels. At 96 dpi with an inset of 2, 18 - 4 - 2 = 12
    // is enough; with an inset of 6 just 4 would be left, so the pitch becomes 12 + 2 + 5 = 19.
    if (m_nCellPitch - 2 * m_nInset - a < b)
        m_nCellPitch = 2 * m_nInset + a + b;
    NONCLIENTMETRICSW metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        m_fontText.CreateFontIndirect(&metrics.lfMessageFont);
    // The size matches s_namedColors; m_nColorCount must not exceed it, or both arrays are
    // overrun.
    PALETTEENTRY entries[140];
    for (int i = 0; i < m_nColorCount; ++i)
    {
        const COLORREF c = s_namedColors[i].value;
        entries[i] = PALETTEENTRY{BYTE(GetRValue(c)), BYTE(GetGValue(c)), BYTE(GetBValue(c)), 0};
    }
    m_palette = CreatePalette(entries, m_nColorCount);
}

// Works out m_rcPopup in screen coordinates and m_rcMoreButton in client coordinates. With 14
// columns, 10 rows, a pitch of 18 and an inset of 2 the grid needs 256 by 184 pixels. A text 15
// pixels high then makes th 25, puts the button at 184 to 211 and raises the popup's height to
// 215.
void CColorPopup::LayoutPopup()
{
    SIZE text{0, 0};
    {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&m_fontText);
        text = dc.GetTextExtent(m_strMoreText);
        if (old)
            dc.SelectObject(old);
    }
    const int a = Scale(2);
    const int tw = text.cx + 2 * m_nInset;
    const int th = text.cy + 4 * m_nInset + a;
    CRect window;
    GetWindowRect(&window);
    m_rcPopup =
        CRect(window.left, window.top, window.left + m_nColumns * m_nCellPitch + 2 * m_nInset,
              window.top + m_nRows * m_nCellPitch + 2 * m_nInset);
    if (!m_strMoreText.IsEmpty())
    {
        // A long text widens the popup but not the cells; the spare strip to the right of the grid
        // belongs to no cell.
        if (tw > m_rcPopup.Width())
            m_rcPopup.right = m_rcPopup.left + tw;
        const int w = m_rcPopup.Width();
        const int h = m_rcPopup.Height();
        m_rcMoreButton = CRect(m_nInset, h, w - m_nInset, h + m_nInset + th);
        m_rcPopup.bottom += th + 3 * m_nInset;
    }
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The right edge is corrected before the left, so a popup wider than the screen keeps its left
    // side in view.
    if (m_rcPopup.right > screenWidth)
        m_rcPopup.OffsetRect(-(m_rcPopup.right - screenWidth), 0);
    if (m_rcPopup.left < 0)
        m_rcPopup.OffsetRect(-m_rcPopup.left, 0);
    if (m_rcPopup.bottom > screenHeight)
    {
        CRect owner;
        if (m_pOwner && m_pOwner->m_hWnd)
            m_pOwner->GetWindowRect(&owner);
        // Flips the popup from below the owner to above it. With the owner at 700 to 721 and a
        // popup 215 high starting at 721, a shift of 236 puts it at 485 to 700, touching the
        // owner's top.
        m_rcPopup.OffsetRect(0, -(m_rcPopup.Height() + owner.Height()));
    }
    MoveWindow(&m_rcPopup);
}

// A colour that is not in the table marks the text button instead, if there is one. The comparison
// covers the high byte too, so 0xFF000000 does not match Black.
int CColorPopup::FindInitialCell() const
{
    for (int i = 0; i < m_nColorCount; ++i)
        if (s_namedColors[i].value == m_clrInitial)
            return i;
    return m_strMoreText.IsEmpty() ? kNoCell : kMoreButton;
}

void CColorPopup::AddCellTips()
{
    if (!m_tips.Create(this))
        return;
    for (int i = 0; i < m_nColorCount; ++i)
    {
        // The tools all share one id and differ by rectangle. The rectangles stay right as long as
        // the pitch and inset do not change after SetMetrics.
        const CRect r = CellRect(i);
        m_tips.AddTool(this, s_namedColors[i].name, &r, 1);
    }
}

// Gives client coordinates. With 14 columns, a pitch of 18 and an inset of 2, cell 16 is row 1,
// column 2, and so starts at (38, 20). An index outside the table gives an empty rectangle, which
// PaintCell skips.
CRect CColorPopup::CellRect(int cell) const
{
    if (cell == kMoreButton)
        return m_rcMoreButton;
    if (cell < 0 || cell >= m_nColorCount)
        return CRect();
    const int left = (cell % m_nColumns) * m_nCellPitch + m_nInset;
    const int top = (cell / m_nColumns) * m_nCellPitch + m_nInset;
    return CRect(left, top, left + m_nCellPitch, top + m_nCellPitch);
}

// The inverse of RowColumnOf. kMoreButton in either argument means the text button and is tested
// before the range check. A place in the last row beyond the final colour gives kNoCell.
int CColorPopup::CellIndex(int row, int column) const
{
    if ((row == kMoreButton || column == kMoreButton) && !m_strMoreText.IsEmpty())
        return kMoreButton;
    if (row < 0 || column < 0 || row >= m_nRows || column >= m_nColumns)
        return kNoCell;
    const int i = row * m_nColumns + column;
    return i < m_nColorCount ? i : kNoCell;
}

BOOL CColorPopup::PreTranslateMessage(MSG* msg)
{
    m_tips.RelayEvent(msg);
    // Takes the capture back when another window of this thread holds it. When nobody holds it, it
    // has been released on purpose, as in EndPicking, and is left alone.
    if (::GetCapture() && ::GetCapture() != m_hWnd)
        SetCapture();
    return CWnd::PreTranslateMessage(msg);
}

void CColorPopup::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Everything is drawn into a bitmap and copied in one step, so the grid does not flicker as
    // the highlight moves.
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.Attach(CreateCompatibleBitmap(dc, client.Width(), client.Height()));
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
    for (int i = 0; i < m_nColorCount; ++i)
        PaintCell(&memory, i);
    if (!m_strMoreText.IsEmpty())
        PaintCell(&memory, kMoreButton);
    // Drawn after the cells and the button so that their fills cannot cover the border.
    Frame(&memory, client, GetSysColor(COLOR_BTNSHADOW));
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // A bitmap still selected into a device context cannot be deleted, so it is taken out before
    // both objects go.
    if (old)
        memory.SelectObject(old);
}

void CColorPopup::PaintCell(CDC* dc, int cell)
{
    // Two places can be lit at once: the one under the pointer or keys, and the one that matches
    // the colour the popup opened with.
    const bool highlighted = cell == m_nHotCell || cell == m_nInitialCell;
    if (cell == kMoreButton)
    {
        CRect r = m_rcMoreButton;
        // Leaves the top strip of the button's rectangle to the two separator lines, which the
        // highlight would otherwise paint over.
        r.top += 2 * m_nInset;
        dc->FillSolidRect(&r, GetSysColor(COLOR_WINDOW));
        const int x = m_rcMoreButton.left + 2 * m_nInset;
        const int length = m_rcMoreButton.Width() - 4 * m_nInset;
        dc->FillSolidRect(x, m_rcMoreButton.top, length, 1, GetSysColor(COLOR_BTNSHADOW));
        dc->FillSolidRect(x, m_rcMoreButton.top + 1, length, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        r.DeflateRect(1, 1);
        dc->FillSolidRect(&r, highlighted ? kHighlight : GetSysColor(COLOR_WINDOW));
        if (highlighted)
            Frame(dc, r, kHighlightFrame);
        CFont* oldFont = dc->SelectObject(&m_fontText);
        // Without transparent mode the text would carry its own background box over the highlight.
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        const COLORREF oldColor = dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
        dc->DrawText(m_strMoreText, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc->SetTextColor(oldColor);
        dc->SetBkMode(oldMode);
        if (oldFont)
            dc->SelectObject(oldFont);
        return;
    }
    CRect r = CellRect(cell);
    if (r.IsRectEmpty())
        return;
    dc->FillSolidRect(&r, highlighted ? kHighlight : GetSysColor(COLOR_WINDOW));
    if (highlighted)
        Frame(dc, r, kHighlightFrame);
    // Leaves a ring of the cell's fill around the swatch, where the highlight shows: an 18-pixel
    // cell with an inset of 2 gets a 12-pixel swatch.
    r.DeflateRect(m_nInset + 1, m_nInset + 1);
    // Palette devices do not occur on true-colour surfaces; the palette is selected all the same so
    // that the drawing code is the one that also serves them.
    HPALETTE oldPalette = dc->SelectPalette(m_palette, FALSE);
    dc->RealizePalette();
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HBRUSH brush = CreateSolidBrush(s_namedColors[cell].value);
    HGDIOBJ oldPen = dc->SelectObject(static_cast<HGDIOBJ>(pen));
    HGDIOBJ oldBrush = dc->SelectObject(static_cast<HGDIOBJ>(brush));
    dc->Rectangle(&r);
    // The old pen and brush go back first, because GDI does not delete a pen or brush that is
    // still selected.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    DeleteObject(static_cast<HGDIOBJ>(pen));
    DeleteObject(static_cast<HGDIOBJ>(brush));
    dc->SelectPalette(oldPalette, FALSE);
}

// SendMessage returns after the owner has handled the message, so the owner's code runs while the
// popup still exists.
void CColorPopup::Notify(UINT message, COLORREF color)
{
    if (m_pOwner && m_pOwner->m_hWnd)
        m_pOwner->SendMessage(message, WPARAM(color), 0);
}

// Invalidates the cell that loses the highlight and the one that gains it, then sends the owner a
// preview. The text button has no colour of its own, so moving onto it turns the preview back to
// the initial colour.
void CColorPopup::ChangeHotCell(int target)
{
    if (m_nHotCell >= 0 || m_nHotCell == kMoreButton)
    {
        const int old = m_nHotCell;
        m_nHotCell = kNoCell;
        const CRect r = CellRect(old);
        // No background erase is needed, since OnPaint fills the whole client area itself.
        InvalidateRect(&r, FALSE);
    }
    m_nHotCell = target;
    const CRect r = CellRect(target);
    InvalidateRect(&r, FALSE);
    COLORREF reported = m_clrInitial;
    if (target >= 0 && target < m_nColorCount)
    {
        reported = s_namedColors[target].value;
        m_clrCurrent = reported;
    }
    Notify(WMU_PICKER_CHANGE, reported);
}

void CColorPopup::OnMouseMove(UINT, POINT point)
{
    const POINT p{point.x - m_nInset, point.y - m_nInset};
    int target;
    if (!m_strMoreText.IsEmpty() && m_rcMoreButton.PtInRect(p))
        target = kMoreButton;
    else
        target = CellIndex(p.y / m_nCellPitch, p.x / m_nCellPitch);
    // Moving within the same cell sends nothing, and a pointer over no cell leaves the last hot
    // cell in place.
    if ((target == kMoreButton || (target >= 0 && target < m_nColorCount)) && target != m_nHotCell)
        ChangeHotCell(target);
    Default();
}

void CColorPopup::RowColumnOf(int cell, int& row, int& column) const
{
    if (cell == kMoreButton)
        row = column = kMoreButton;
    else if (cell >= 0)
    {
        row = cell / m_nColumns;
        column = cell % m_nColumns;
    }
    else
        row = column = -1;
}

// The text button sits between the last cell and the first, so the arrows run round in a ring.
// With 14 columns, right from cell 13 goes to 14, right from 139 goes to the button, and right
// again goes to 0. With no hot cell yet, each arrow key leads to the button if there is one.
void CColorPopup::OnKeyDown(UINT key, UINT, UINT)
{
    int row, column;
    RowColumnOf(m_nHotCell, row, column);
    const int last = m_nColorCount - 1;
    const bool onButton = m_nHotCell == kMoreButton;
    switch (key)
    {
    case VK_DOWN:
        if (onButton)
            row = column = 0;
        else if (CellIndex(++row, column) < 0)
            row = column = kMoreButton;
        break;
    case VK_UP:
        if (onButton)
            RowColumnOf(last, row, column);
        else if (row > 0)
            --row;
        else
            row = column = kMoreButton;
        break;
    case VK_RIGHT:
        if (onButton)
            row = column = 0;
        else
        {
            if (++column >= m_nColumns)
            {
                column = 0;
                ++row;
            }
            if (CellIndex(row, column) < 0)
                row = column = kMoreButton;
        }
        break;
    case VK_LEFT:
        if (onButton)
            RowColumnOf(last, row, column);
        else if (column > 0)
            --column;
        else if (row > 0)
        {
            column = m_nColumns - 1;
            --row;
        }
        else
            row = column = kMoreButton;
        break;
    case VK_ESCAPE:
        // Returns without calling Default, because ending the session destroys the window and with
        // it this object. The same holds for Return and Space below.
        EndPicking(false);
        return;
    case VK_RETURN:
    case VK_SPACE:
        EndPicking(true);
        return;
    default:
        Default();
        return;
    }
    ChangeHotCell(CellIndex(row, column));
    Default();
}

void CColorPopup::OnLButtonUp(UINT, POINT)
{
    // Has to run first, since both branches below may delete this object.
    Default();
    // The capture brings in releases from outside the window too. The message position is in
    // screen coordinates, as m_rcPopup is, and the signed macros keep positions left of or above
    // the primary screen negative.
    const DWORD pos = GetMessagePos();
    const POINT screen{GET_X_LPARAM(LPARAM(pos)), GET_Y_LPARAM(LPARAM(pos))};
    if (m_rcPopup.PtInRect(screen))
        EndPicking(true);
    else
        CancelFromOutside();
}

void CColorPopup::CancelFromOutside()
{
    ReleaseCapture();
    m_clrCurrent = m_clrInitial;
    // While the colour dialog is up, EndPicking is still waiting in DoModal on this object. The
    // window must then outlive this call, and EndPicking destroys it afterwards. The flag is
    // copied before the owner's handler runs.
    const bool dialogOpen = m_bDialogOpen;
    Notify(WMU_PICKER_CANCEL, m_clrInitial);
    if (!dialogOpen)
        DestroyWindow();
}

void CColorPopup::EndPicking(bool accept)
{
    // The capture is given up first so that the colour dialog can receive the mouse.
    ReleaseCapture();
    if (accept && m_nHotCell == kMoreButton)
    {
        m_bDialogOpen = TRUE;
        CColorDialog dialog(m_clrInitial, CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT, this);
        if (dialog.DoModal() == IDOK)
            m_clrCurrent = dialog.GetColor();
        else
            accept = false;
        m_bDialogOpen = FALSE;
    }
    // Moving over cells has already changed m_clrCurrent, so a cancel must put the initial colour
    // back before reporting it.
    if (!accept)
        m_clrCurrent = m_clrInitial;
    Notify(accept ? WMU_PICKER_ACCEPT : WMU_PICKER_CANCEL, m_clrCurrent);
    if (!m_bDialogOpen)
        DestroyWindow();
}

// Losing the focus does not close the popup, since the colour dialog takes the focus as well;
// closing on a switch to another application is left to OnActivateApp.
void CColorPopup::OnKillFocus(CWnd*)
{
    ReleaseCapture();
}

void CColorPopup::OnActivateApp(BOOL active, DWORD)
{
    // A topmost window would stay above the other application's windows, so the pick is cancelled.
    // Default is skipped on this path because the object may be gone.
    if (!active)
        CancelFromOutside();
    else
        Default();
}

BOOL CColorPopup::OnQueryNewPalette()
{
    Invalidate();
    return CWnd::OnQueryNewPalette();
}

void CColorPopup::OnPaletteChanged(CWnd* focusWnd)
{
    // Realizing the palette in PaintCell can itself cause this message; ignoring the popup's own
    // change avoids an endless round of repaints.
    if (focusWnd != this)
        Invalidate();
}

void CColorPopup::PostNcDestroy()
{
    // The window handle is already gone at this point, so nothing else will call into the object.
    delete this;
}
