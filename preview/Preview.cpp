/*
 * Loads the logo into an image list and draws a placeholder with the logo above a caption. Draw
 * relies on the list and the size that LoadLogo stores; after a failed load the size is 0 and only
 * the fill and the caption appear.
 */
#include <algorithm>

#include "core/CSitewrightExtension.h"
#include "core/RowquiltModule.h"
#include "platform/Resources.h"
#include "platform/ui/drawing/CDC.h"
#include "preview/LogoBlit.h"

namespace
{
constexpr UINT kLogoBitmap = 32537;
constexpr COLORREF kLogoTransparent = RGB(192, 192, 192);
constexpr COLORREF kPlaceholderFill = RGB(205, 205, 205);
constexpr int kLogoTextGap = 10;
} // namespace

void CSitewrightExtension::LoadLogo()
{
    // Lets LoadLogo run again on a list already filled.
    m_ilLogo.DeleteImageList();
    CBitmap logo;
    logo.Attach(LoadBitmapW(RowquiltModule(), MAKEINTRESOURCEW(kLogoBitmap)));
    BITMAP info;
    if (!logo.GetSafeHandle() || !logo.GetBitmap(&info))
    {
        m_nLogoWidth = 0;
        m_nLogoHeight = 0;
        return;
    }
    m_nLogoWidth = info.bmWidth;
    m_nLogoHeight = info.bmHeight;
    m_ilLogo.Create(m_nLogoWidth, m_nLogoHeight, ILC_COLOR32 | ILC_MASK, 0, 1);
    // Pixels of the mask colour become transparent, so the placeholder fill shows through.
    m_ilLogo.Add(&logo, kLogoTransparent);
}

void CSitewrightExtension::Draw(HDC dc, const RECT* rect)
{
    if (!dc || !rect)
        return;
    CDC* pDC = CDC::FromHandle(dc);
    CRect r(*rect);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;

    LOGFONTW description;
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
    CFont font;
    font.CreateFontIndirect(&description);
    CFont* oldFont = pDC->SelectObject(&font);

    SIZE extent;
    // Only the height is used, so the text need not match the caption.
    GetTextExtentPoint32W(dc, u"Rowquilt", 8, &extent);
    const int textHeight = extent.cy;

    // Must precede the logo, which is drawn over the pixels already there.
    pDC->FillSolidRect(&r, kPlaceholderFill);

    const int x = std::max(int(r.left), (r.left + r.right) / 2 - m_nLogoWidth / 2);
    // Centres logo, gap and caption as one block: height 200, logo 80 and text 16 give (200 - 106)
    // / 2 = 47, and the caption starts 47 + 80 + 10 = 137 below the top.
    const int y = r.top + (height - (m_nLogoHeight + textHeight + kLogoTextGap)) / 2;
    const int drawnWidth = std::min(width, m_nLogoWidth);
    const int drawnHeight = std::min(height, m_nLogoHeight);
    if (m_ilLogo.GetSafeHandle() && drawnWidth > 0 && drawnHeight > 0)
        BlitImageListImage(dc, x, y, drawnWidth, drawnHeight, m_ilLogo, 0, m_nLogoWidth,
                           m_nLogoHeight, -1);

    r.top = y + m_nLogoHeight + kLogoTextGap;
    const COLORREF oldColor = pDC->SetTextColor(RGB(0, 0, 0));
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(CString(u"Rowquilt Pro"), &r, DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS);

    pDC->SetTextColor(oldColor);
    pDC->SetBkMode(oldMode);
    // The font must leave the DC before its destructor runs.
    if (oldFont)
        pDC->SelectObject(oldFont);
}
