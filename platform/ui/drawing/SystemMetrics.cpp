/*
 * Answers queries for sizes, colours and fonts in the manner of the Windows API. GetScreenDpi is
 * the root of the sizes: the small metrics go through Scaled and the font heights through
 * DefaultLogFont, and both use MulDiv for rounding. SystemParametersInfoW builds its answer from
 * these same functions. The overrides set by SetScreenDpi and SetScreenSize are read again at each
 * query, so a change shows in the next answer but not in values already handed out.
 */
#include "platform/ui/drawing/SystemMetrics.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <cmath>
#include <cstring>

namespace
{
// Overrides for the reported screen; 0 means not set, and the setters turn negative values into 0.
int g_dpi = 0;
int g_screenWidth = 0;
int g_screenHeight = 0;

// Takes a size at 96 DPI. At 144 DPI, Scaled(17) is 2448 / 96 = 25.5, which rounds to 26.
int Scaled(int value)
{
    return MulDiv(value, GetScreenDpi(), 96);
}

} // namespace

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // Widened before the multiplication, since the product of two ints can exceed an int.
    const long long p = static_cast<long long>(a) * b;
    const long long q = p / c;
    const long long r = p % c;
    // Round halves away from zero: compare twice the remainder with the divisor.
    long long result = q;
    // Division truncates towards zero, so the correction moves one step away from it. The sign
    // comes from p and c because q may be 0: for -1 / 2, q is 0 and r is -1, and the result is -1.
    if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(c)))
        result += ((p < 0) != (c < 0)) ? -1 : 1;
    return static_cast<int>(result);
}

int GetScreenDpi()
{
    if (g_dpi > 0)
        return g_dpi;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return int(std::lround(screen->logicalDotsPerInchX()));
    // Without a screen, 96 leaves the base sizes unscaled.
    return 96;
}

void SetScreenDpi(int dpi)
{
    g_dpi = dpi > 0 ? dpi : 0;
}

void SetScreenSize(int cx, int cy)
{
    // Width and height are kept separately, so one can be fixed while the other still follows the
    // screen.
    g_screenWidth = cx > 0 ? cx : 0;
    g_screenHeight = cy > 0 ? cy : 0;
}

CString GetDefaultFontFamily()
{
    // The toolkit's general font: what the desktop (or fontconfig's "Sans Serif") resolves to.
    static const CString family = []
    {
        // Runs at the first call only; a later change of the application font does not alter the
        // family returned. QFontInfo names the font actually matched, not the one requested.
        QFont font = QGuiApplication::font();
        const QString name = QFontInfo(font).family();
        const QString shown = name.isEmpty() ? QStringLiteral("Sans Serif") : name;
        return CString(reinterpret_cast<const WCHAR*>(shown.utf16()), int(shown.size()));
    }();
    return family;
}

LOGFONTW DefaultLogFont(int points)
{
    LOGFONTW lf;
    // A negative height asks for the character height without internal leading. At 96 DPI, 9
    // points give 9 × 96 / 72 = 12, stored as -12.
    lf.lfHeight = -MulDiv(points, GetScreenDpi(), 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    const CString family = GetDefaultFontFamily();
    // Copies no terminator, so the face name must start out zeroed; a long name is cut to leave
    // room for it.
    std::memcpy(lf.lfFaceName, family.GetString(),
                sizeof(WCHAR) * std::size_t(std::min(family.GetLength(), LF_FACESIZE - 1)));
    return lf;
}

// The screen size is in the screen's own units and is not scaled; the other metrics are. An
// unknown index gives 0.
int GetSystemMetrics(int index)
{
    switch (index)
    {
    case SM_CXSCREEN:
        if (g_screenWidth)
            return g_screenWidth;
        if (QScreen* s = QGuiApplication::primaryScreen())
            return s->geometry().width();
        return 1024;
    case SM_CYSCREEN:
        if (g_screenHeight)
            return g_screenHeight;
        if (QScreen* s = QGuiApplication::primaryScreen())
            return s->geometry().height();
        return 768;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return Scaled(2);
    case SM_CXBORDER:
    case SM_CYBORDER:
        return Scaled(1);
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return Scaled(3);
    case SM_CXFRAME:
    case SM_CYFRAME:
        return Scaled(4);
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return Scaled(17);
    case SM_CYCAPTION:
        return Scaled(19);
    case SM_CXICON:
    case SM_CYICON:
        return Scaled(32);
    case SM_CXSMICON:
    case SM_CYSMICON:
        return Scaled(16);
    default:
        return 0;
    }
}

COLORREF GetSysColor(int index)
{
    // The classic scheme's colours, so that drawing code gets the contrasts it was made for.
    switch (index)
    {
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
        return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
        return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT:
        return RGB(255, 255, 255);
    case COLOR_BTNFACE:
        return RGB(240, 240, 240);
    case COLOR_BTNSHADOW:
        return RGB(160, 160, 160);
    case COLOR_GRAYTEXT:
        return RGB(109, 109, 109);
    case COLOR_BTNHIGHLIGHT:
        return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW:
        return RGB(105, 105, 105);
    case COLOR_3DLIGHT:
        return RGB(227, 227, 227);
    default:
        return RGB(0, 0, 0);
    }
}

BOOL SystemParametersInfoW(UINT action, UINT, void* out, UINT)
{
    if (action != SPI_GETNONCLIENTMETRICS || !out)
        return FALSE;
    auto* m = static_cast<NONCLIENTMETRICSW*>(out);
    // The caller must fill in cbSize first; it is checked before the whole structure is
    // overwritten.
    if (m->cbSize != sizeof(NONCLIENTMETRICSW))
        return FALSE;
    *m = NONCLIENTMETRICSW();
    // One metric serves both directions, as the vertical bar's width and the horizontal bar's
    // height share a case in GetSystemMetrics.
    m->iScrollWidth = m->iScrollHeight = GetSystemMetrics(SM_CXVSCROLL);
    m->lfCaptionFont = DefaultLogFont(9);
    m->lfCaptionFont.lfWeight = FW_BOLD;
    m->lfSmCaptionFont = DefaultLogFont(9);
    m->lfMenuFont = DefaultLogFont(9);
    m->lfStatusFont = DefaultLogFont(9);
    m->lfMessageFont = DefaultLogFont(9);
    return TRUE;
}
