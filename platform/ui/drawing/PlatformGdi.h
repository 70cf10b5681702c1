#pragma once

// Inside the platform library only: what the drawing handles hold.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/PlatformBitmap.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/drawing/PlatformGdiObject.h"

struct PlatformFont : PlatformGdiObject
{
    PlatformFont() : PlatformGdiObject(GdiKind::Font) {}
    LOGFONTW logFont;
    QFont font;
};

struct PlatformPen : PlatformGdiObject
{
    PlatformPen() : PlatformGdiObject(GdiKind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct PlatformBrush : PlatformGdiObject
{
    PlatformBrush() : PlatformGdiObject(GdiKind::Brush) {}
    bool hollow = false;
    COLORREF color = 0;
};

struct PlatformPalette : PlatformGdiObject
{
    PlatformPalette() : PlatformGdiObject(GdiKind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct PlatformIcon
{
    QImage image;
};

struct PlatformTheme
{
    HWND window = nullptr;
};

// A device context draws into an image: its own selected bitmap (memory contexts), a buffer
// that is copied onto a widget when the context is released (paint contexts), or an image that
// a caller owns.
struct PlatformDC
{
    QImage* target = nullptr;
    std::unique_ptr<QPainter> painter;
    PlatformBitmap* bitmap = nullptr; // memory context: the selected bitmap
    std::unique_ptr<PlatformBitmap> defaultBitmap;
    PlatformFont* font = nullptr;
    PlatformPen* pen = nullptr;
    PlatformBrush* brush = nullptr;
    PlatformPalette* palette = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0x00FFFFFF;
    int bkMode = OPAQUE;
    bool memory = false;
    // A paint context's buffer and the widget it is shown on.
    std::unique_ptr<QImage> buffer;
    QPointer<QWidget> widget;
    QRect clip;
};

QColor ToQColor(COLORREF color);
COLORREF FromQColor(const QColor& color);
QFont FontFromLogFont(const LOGFONTW& lf);
QFont DefaultGuiQFont();
// The painter of a context, started on its target on first use.
QPainter* DCPainter(HDC dc);
// Ends the painter, e.g. before the target changes.
void DCEndPainter(HDC dc);
// A context drawing into image (not owned).
HDC CreateImageDC(QImage* image);
// Told of every context that goes away, before it is freed: the DC objects above this layer
// keep wrappers of handles that they must drop then.
using DCDeletionObserver = void (*)(HDC dc);
void SetDCDeletionObserver(DCDeletionObserver observer);
// The stock font object (never deleted).
PlatformFont* StockGuiFont();
QString ToQString(LPCWSTR text);
QString ToQString(const CString& text);
CString FromQString(const QString& text);
