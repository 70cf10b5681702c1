#pragma once

// Drawing objects and the drawing calls on device contexts. Every device context draws into an
// image, so pixels can always be read back (BitBlt from any context).
#include <functional>
#include <string>
#include <vector>

#include "platform/CBitmap.h"
#include "platform/CString.h"
#include "platform/ui/UiTypes.h"

struct PlatformFont;
using HFONT = PlatformFont*;
struct PlatformPen;
using HPEN = PlatformPen*;
struct PlatformBrush;
using HBRUSH = PlatformBrush*;
struct PlatformPalette;
using HPALETTE = PlatformPalette*;
struct PlatformIcon;
using HICON = PlatformIcon*;
struct PlatformTheme;
using HTHEME = PlatformTheme*;
// Any of the drawing objects above, or a bitmap.
using HGDIOBJ = void*;

constexpr int LF_FACESIZE = 32;

struct LOGFONTW
{
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    WCHAR lfFaceName[LF_FACESIZE] = {};
};
using LOGFONT = LOGFONTW;

struct TEXTMETRICW
{
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    BYTE tmItalic = 0;
    BYTE tmCharSet = 0;
    BYTE tmPitchAndFamily = 0;
};

struct LOGPALETTE_ENTRY
{
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
};
using PALETTEENTRY = LOGPALETTE_ENTRY;

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr int RASTER_FONTTYPE = 0x1;
constexpr int DEVICE_FONTTYPE = 0x2;
constexpr int TRUETYPE_FONTTYPE = 0x4;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Raster operations (only copying is supported).
constexpr DWORD SRCCOPY = 0x00CC0020;

// GetCurrentObject.
constexpr UINT OBJ_PEN = 1;
constexpr UINT OBJ_BRUSH = 2;
constexpr UINT OBJ_PAL = 5;
constexpr UINT OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7;

// GetDeviceCaps.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int RC_PALETTE = 0x100;

// DrawText formats.
constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_EXPANDTABS = 0x40;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// DrawFrameControl.
constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFCS_SCROLLUP = 0x0;
constexpr UINT DFCS_SCROLLDOWN = 0x1;
constexpr UINT DFCS_SCROLLLEFT = 0x2;
constexpr UINT DFCS_SCROLLRIGHT = 0x3;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x5;
constexpr UINT DFCS_BUTTONPUSH = 0x10;
constexpr UINT DFCS_INACTIVE = 0x100;
constexpr UINT DFCS_PUSHED = 0x200;
constexpr UINT DFCS_CHECKED = 0x400;
constexpr UINT DFCS_FLAT = 0x4000;

// Edges of DrawEdge.
constexpr UINT EDGE_RAISED = 0x5;
constexpr UINT EDGE_SUNKEN = 0xA;
constexpr UINT EDGE_ETCHED = 0x6;
constexpr UINT BF_RECT = 0xF;

// Icons.
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTCOLOR = 0;
constexpr UINT LR_DEFAULTSIZE = 0x40;

// Visual styles: the drop-down button of a combo box.
constexpr int CP_DROPDOWNBUTTON = 1;
constexpr int CBXS_NORMAL = 1;
constexpr int CBXS_HOT = 2;
constexpr int CBXS_PRESSED = 3;
constexpr int CBXS_DISABLED = 4;
using HRESULT = LONG;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);

PLATFORM_API HGDIOBJ GetStockObject(int index);
// Copies the object's description: LOGFONTW for fonts, BITMAP for bitmaps. Returns the bytes
// written, 0 for an unknown object or a buffer too small.
PLATFORM_API int GetObjectW(HGDIOBJ object, int size, void* out);
PLATFORM_API HFONT CreateFontIndirectW(const LOGFONTW* font);
PLATFORM_API HPEN CreatePen(int style, int width, COLORREF color);
PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
PLATFORM_API HPALETTE CreatePalette(const PALETTEENTRY* entries, int count);
// Frees a font, pen, brush, palette or bitmap; stock objects are never freed.
PLATFORM_API BOOL DeleteObject(HGDIOBJ object);

PLATFORM_API HDC CreateCompatibleDC(HDC dc);
PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
PLATFORM_API BOOL DeleteDC(HDC dc);
// Selecting returns what was selected before in the same slot (font, bitmap, pen or brush).
PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
PLATFORM_API HGDIOBJ GetCurrentObject(HDC dc, UINT type);
PLATFORM_API HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
PLATFORM_API UINT RealizePalette(HDC dc);
PLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF color);
PLATFORM_API COLORREF GetTextColor(HDC dc);
PLATFORM_API COLORREF SetBkColor(HDC dc, COLORREF color);
PLATFORM_API COLORREF GetBkColor(HDC dc);
PLATFORM_API int SetBkMode(HDC dc, int mode);
PLATFORM_API int GetBkMode(HDC dc);
PLATFORM_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size);
PLATFORM_API int GetDeviceCaps(HDC dc, int index);
PLATFORM_API int DrawTextW(HDC dc, LPCWSTR text, int length, RECT* rect, UINT format);
PLATFORM_API BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop);
PLATFORM_API BOOL StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy,
                             int scx, int scy, DWORD rop);
PLATFORM_API BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);
PLATFORM_API COLORREF GetPixel(HDC dc, int x, int y);

// Icons: LoadImageW with IMAGE_ICON picks the image of the icon resource that matches the size
// (or scales the nearest one).
PLATFORM_API HICON LoadImageW(HMODULE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
PLATFORM_API BOOL DestroyIcon(HICON icon);

// Visual styles: the platform's widget style. IsAppThemed is false when the style has no themed
// drop-down arrow (the classic style) or visual styles were switched off.
PLATFORM_API BOOL IsAppThemed();
PLATFORM_API HTHEME OpenThemeData(HWND window, LPCWSTR classList);
PLATFORM_API HRESULT CloseThemeData(HTHEME theme);
PLATFORM_API HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state,
                                         const RECT* rect, const RECT* clip);

// Fonts of the system, one entry per family.
struct FontFace
{
    CString faceName;
    bool outline = true; // scalable outline font (the TrueType type)
    bool symbol = false; // symbol encoding
};
using FONTENUMPROCW = int (*)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType,
                              LPARAM data);
// Calls proc once per family (face name null) until it returns 0.
PLATFORM_API int EnumFontsW(HDC dc, LPCWSTR faceName, FONTENUMPROCW proc, LPARAM data);
// The replaceable answers of the GDI (see PlatformHooks.h): false forces the classic drawing;
// a source lists the fonts instead of the system; the system's enumeration reads this fontconfig
// configuration file instead of the system's own (a test's fixture), empty goes back to it.
// Each source setter returns the source it replaced.
PLATFORM_API void SetVisualStylesEnabled(bool enabled);
PLATFORM_API std::function<std::vector<FontFace>()>
SetFontEnumerationSource(std::function<std::vector<FontFace>()> source);
PLATFORM_API void SetFontConfigurationFile(const std::string& path);
