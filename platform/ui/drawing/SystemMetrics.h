#pragma once

// System metrics, colours and the screen: the original system's values at 96 DPI, scaled by the
// screen's DPI. The DPI and the screen size come from the screen the toolkit reports unless a
// test has set them.
#include "platform/ui/drawing/Gdi.h"

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;

constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DHILIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;

constexpr UINT SPI_GETNONCLIENTMETRICS = 0x29;

struct NONCLIENTMETRICSW
{
    UINT cbSize = sizeof(NONCLIENTMETRICSW);
    int iBorderWidth = 1;
    int iScrollWidth = 17;
    int iScrollHeight = 17;
    int iCaptionWidth = 18;
    int iCaptionHeight = 18;
    LOGFONTW lfCaptionFont;
    int iSmCaptionWidth = 12;
    int iSmCaptionHeight = 15;
    LOGFONTW lfSmCaptionFont;
    int iMenuWidth = 18;
    int iMenuHeight = 18;
    LOGFONTW lfMenuFont;
    LOGFONTW lfStatusFont;
    LOGFONTW lfMessageFont;
};

PLATFORM_API int GetSystemMetrics(int index);
PLATFORM_API COLORREF GetSysColor(int index);
PLATFORM_API BOOL SystemParametersInfoW(UINT action, UINT param, void* out, UINT winIni);
// a × b / c in 64 bits, rounded to the nearest integer, halves away from zero; -1 when c is 0.
PLATFORM_API int MulDiv(int a, int b, int c);

// The screen's dots per inch and the primary screen's size; 0 (the default) means what the
// toolkit's primary screen reports.
PLATFORM_API int GetScreenDpi();
PLATFORM_API void SetScreenDpi(int dpi);
PLATFORM_API void SetScreenSize(int cx, int cy);

// The stock GUI font's family and the dialog font names mapped onto it.
PLATFORM_API CString GetDefaultFontFamily();
// That family at the given size in points for the screen's DPI: the stock GUI font at 8, the
// message and caption fonts at 9.
LOGFONTW DefaultLogFont(int points);
