/*
 * Implements a GDI-like drawing interface on top of Qt, with handles that point to small platform
 * objects. A device context draws through a QPainter that DCPainter opens on the target image when
 * first needed, and DCEndPainter has to close it before the target changes or the context goes.
 * Stock objects are static and flagged, so that DeleteObject leaves them alone. Measuring and
 * drawing text both take their font from DCFont, which keeps their results consistent. The later
 * sections load icons from resources, draw drop-down buttons in classic or themed form, and list
 * fonts through fontconfig or a replacement source.
 */
#include "platform/ui/drawing/Gdi.h"

#include <QApplication>
#include <QFontMetrics>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <string>

#include "platform/PlatformBitmap.h"
#include "platform/Resources.h"
#include "platform/ui/QtAccess.h"
#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/drawing/SystemMetrics.h"

QString ToQString(LPCWSTR text)
{
    // A null pointer counts as empty text; other text is read up to its terminator.
    return QString::fromUtf16(text ? text : u"");
}

QString ToQString(const CString& text)
{
    // The length is passed on, so text behind an embedded null character is kept.
    return QString::fromUtf16(text.GetString(), text.GetLength());
}

CString FromQString(const QString& text)
{
    return CString(
        std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
}

QColor ToQColor(COLORREF color)
{
    // COLORREF keeps red in its low byte, the reverse of Qt's QRgb, so the number cannot be handed
    // over as it is: 0x0000FF is red here and would be blue there.
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF FromQColor(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

QFont FontFromLogFont(const LOGFONTW& lf)
{
    QFont font;
    CString face(lf.lfFaceName);
    // An empty face and the usual Windows dialog faces are replaced by the platform's default
    // family; another name goes to Qt unchanged.
    if (face.IsEmpty() || face.CompareNoCase(u"MS Shell Dlg") == 0 ||
        face.CompareNoCase(u"MS Shell Dlg 2") == 0 || face.CompareNoCase(u"MS Sans Serif") == 0 ||
        face.CompareNoCase(u"Tahoma") == 0 || face.CompareNoCase(u"Segoe UI") == 0)
        face = GetDefaultFontFamily();
    font.setFamily(ToQString(face));
    // A negative height is the character height, a positive one the cell height; both become the
    // pixel size, which is what the toolkit's metrics are computed from.
    const int h = lf.lfHeight == 0 ? MulDiv(8, GetScreenDpi(), 72) : std::abs(int(lf.lfHeight));
    // Height 0 has become 8 points above, which at 96 DPI is 10.67 and rounds to 11. Qt accepts
    // only pixel sizes above zero.
    font.setPixelSize(std::max(1, h));
    // Both scales run from 100 to 900, so the number is cast directly; a weight outside that
    // range, such as 0, leaves the weight QFont starts with.
    if (lf.lfWeight >= 100 && lf.lfWeight <= 900)
        font.setWeight(QFont::Weight(lf.lfWeight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

namespace
{
PlatformGdiObject* AsObject(HGDIOBJ h)
{
    // The common base carries the kind field, which has to be checked before casting on to a
    // derived type.
    return static_cast<PlatformGdiObject*>(h);
}
} // namespace

QFont DefaultGuiQFont()
{
    return FontFromLogFont(DefaultLogFont(8));
}

PlatformFont* StockGuiFont()
{
    // One static object serves all contexts. Its address stays the same when the DPI changes and
    // its contents are rebuilt, so a context that holds it uses the new font from then on.
    static PlatformFont font;
    static int dpi = 0;
    // The stock font follows the screen DPI, which tests may change.
    if (dpi != GetScreenDpi())
    {
        dpi = GetScreenDpi();
        font.logFont = DefaultLogFont(8);
        font.font = FontFromLogFont(font.logFont);
        font.stock = true;
    }
    return &font;
}

HGDIOBJ GetStockObject(int index)
{
    switch (index)
    {
    case DEFAULT_GUI_FONT:
    case SYSTEM_FONT:
        return StockGuiFont();
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
    {
        static PlatformBrush brushes[6];
        // The stock number itself is the index, so the brush constants have to stay below 6. The
        // fields are written afresh on each request.
        PlatformBrush& b = brushes[index];
        b.stock = true;
        b.hollow = index == NULL_BRUSH;
        b.color = index == WHITE_BRUSH    ? RGB(255, 255, 255)
                  : index == LTGRAY_BRUSH ? RGB(192, 192, 192)
                  : index == GRAY_BRUSH   ? RGB(128, 128, 128)
                                          : 0;
        return &b;
    }
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
    {
        static PlatformPen pens[3];
        // The index counts from WHITE_PEN, which relies on the three pen constants being
        // consecutive.
        PlatformPen& p = pens[index - WHITE_PEN];
        p.stock = true;
        p.style = index == NULL_PEN ? PS_NULL : PS_SOLID;
        p.color = index == WHITE_PEN ? RGB(255, 255, 255) : 0;
        return &p;
    }
    default:
        return nullptr;
    }
}

int GetObjectW(HGDIOBJ object, int size, void* out)
{
    if (!object || !out)
        return 0;
    PlatformGdiObject* o = AsObject(object);
    if (o->kind == GdiKind::Font)
    {
        // A buffer too small for the whole structure is refused, not filled in part; otherwise the
        // result is the number of bytes written.
        if (size < int(sizeof(LOGFONTW)))
            return 0;
        std::memcpy(out, &static_cast<PlatformFont*>(o)->logFont, sizeof(LOGFONTW));
        return int(sizeof(LOGFONTW));
    }
    if (o->kind == GdiKind::Bitmap)
    {
        if (size < int(sizeof(BITMAP)))
            return 0;
        return GetBitmapInfo(static_cast<PlatformBitmap*>(o), static_cast<BITMAP*>(out));
    }
    return 0;
}

HFONT CreateFontIndirectW(const LOGFONTW* lf)
{
    if (!lf)
        return nullptr;
    auto* font = new PlatformFont;
    font->logFont = *lf;
    // FontFromLogFont reads the name up to its terminator, so the copy is given one even when the
    // caller filled the whole array.
    font->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    font->font = FontFromLogFont(font->logFont);
    return font;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    auto* pen = new PlatformPen;
    pen->style = style;
    // Width 0 or less gives a pen one pixel wide.
    pen->width = std::max(1, width);
    pen->color = color;
    return pen;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* brush = new PlatformBrush;
    brush->color = color;
    return brush;
}

HPALETTE CreatePalette(const PALETTEENTRY* entries, int count)
{
    auto* palette = new PlatformPalette;
    // Without entries the palette is still created, but empty.
    if (entries && count > 0)
        palette->entries.assign(entries, entries + count);
    return palette;
}

BOOL DeleteObject(HGDIOBJ object)
{
    if (!object)
        return FALSE;
    PlatformGdiObject* o = AsObject(object);
    // Stock objects are static and must not reach delete; the caller is told it succeeded and need
    // not tell them apart.
    if (o->stock)
        return TRUE;
    // Each object is deleted through its real type, found from its kind, so that the matching
    // destructor runs.
    switch (o->kind)
    {
    case GdiKind::Bitmap:
        // The pointer's type selects the overload for bitmaps, not this function again.
        return DeleteObject(static_cast<PlatformBitmap*>(o));
    case GdiKind::Font:
        delete static_cast<PlatformFont*>(o);
        return TRUE;
    case GdiKind::Pen:
        delete static_cast<PlatformPen*>(o);
        return TRUE;
    case GdiKind::Brush:
        delete static_cast<PlatformBrush*>(o);
        return TRUE;
    case GdiKind::Palette:
        delete static_cast<PlatformPalette*>(o);
        return TRUE;
    }
    return FALSE;
}

QPainter* DCPainter(HDC dc)
{
    if (!dc || !dc->target || dc->target->isNull())
        return nullptr;
    if (!dc->painter)
    {
        // The painter stays open for later calls, and so does its state, which is why functions
        // that change the clip, pen or composition mode save and restore it.
        dc->painter = std::make_unique<QPainter>(dc->target);
        // The clip is applied only here, when the painter is opened; a clip set later has no
        // effect until the painter has been ended and opened again.
        if (!dc->clip.isNull())
            dc->painter->setClipRect(dc->clip);
    }
    return dc->painter.get();
}

void DCEndPainter(HDC dc)
{
    if (dc && dc->painter)
    {
        // Qt allows one active painter on an image at a time, so this one is ended before another
        // can be opened there.
        dc->painter->end();
        dc->painter.reset();
    }
}

HDC CreateImageDC(QImage* image)
{
    auto* dc = new PlatformDC;
    // The image is only referenced and remains the caller's; it has to exist for as long as the
    // context draws on it.
    dc->target = image;
    dc->font = StockGuiFont();
    return dc;
}

HDC CreateCompatibleDC(HDC)
{
    auto* dc = new PlatformDC;
    dc->memory = true;
    // A memory context starts with a black bitmap of one pixel, so that there is something to draw
    // on and an old bitmap for the first SelectObject to return. The stock flag keeps DeleteObject
    // away from it, because the context's own unique_ptr frees it.
    dc->defaultBitmap = std::make_unique<PlatformBitmap>();
    dc->defaultBitmap->image = QImage(1, 1, QImage::Format_RGB32);
    dc->defaultBitmap->image.fill(Qt::black);
    dc->defaultBitmap->stock = true;
    dc->bitmap = dc->defaultBitmap.get();
    // The default bitmap counts as selected from the start, which balances the decrement in
    // SelectObject or DeleteDC.
    dc->bitmap->selectCount++;
    dc->target = &dc->bitmap->image;
    dc->font = StockGuiFont();
    return dc;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    if (width < 0 || height < 0)
        return nullptr;
    auto* bitmap = new PlatformBitmap;
    // A size of 0 becomes one pixel, because a QImage without pixels is null and cannot be painted
    // on.
    bitmap->image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    // The image is also null when Qt could not allocate it.
    if (bitmap->image.isNull())
    {
        delete bitmap;
        return nullptr;
    }
    bitmap->image.fill(Qt::black);
    return bitmap;
}

namespace
{
DCDeletionObserver g_dcDeletionObserver = nullptr;
} // namespace

void SetDCDeletionObserver(DCDeletionObserver observer)
{
    // There is room for one observer: a second call replaces the first, and null turns the notice
    // off.
    g_dcDeletionObserver = observer;
}

BOOL DeleteDC(HDC dc)
{
    if (!dc)
        return FALSE;
    // The observer runs before the delete, while the handle is still unique. Afterwards a new
    // context could get the same address and be mistaken for the old one.
    if (g_dcDeletionObserver)
        g_dcDeletionObserver(dc);
    // The painter may be open on the default bitmap, which is destroyed together with the context,
    // so it has to end first.
    DCEndPainter(dc);
    // This makes the bitmap available to other contexts; one selected by the caller is not deleted
    // here.
    if (dc->bitmap)
        dc->bitmap->selectCount--;
    delete dc;
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (!dc || !object)
        return nullptr;
    PlatformGdiObject* o = AsObject(object);
    // The kind of the object decides which slot is replaced. The former object is returned so that
    // the caller can select it back.
    switch (o->kind)
    {
    case GdiKind::Font:
    {
        PlatformFont* old = dc->font;
        dc->font = static_cast<PlatformFont*>(o);
        return old;
    }
    case GdiKind::Pen:
    {
        PlatformPen* old = dc->pen;
        dc->pen = static_cast<PlatformPen*>(o);
        // An empty slot is reported as the stock default, because a null result would look like a
        // failure.
        return old ? static_cast<HGDIOBJ>(old) : GetStockObject(BLACK_PEN);
    }
    case GdiKind::Brush:
    {
        PlatformBrush* old = dc->brush;
        dc->brush = static_cast<PlatformBrush*>(o);
        return old ? static_cast<HGDIOBJ>(old) : GetStockObject(WHITE_BRUSH);
    }
    case GdiKind::Bitmap:
    {
        // A context on an image keeps that image as its target; only memory contexts take bitmaps.
        if (!dc->memory)
            return nullptr;
        auto* bitmap = static_cast<PlatformBitmap*>(o);
        // A bitmap draws in one context at a time.
        if (bitmap != dc->bitmap && bitmap->selectCount > 0)
            return nullptr;
        PlatformBitmap* old = dc->bitmap;
        // The painter is open on the old bitmap's image, so it ends before the target moves; the
        // next DCPainter call opens one on the new image.
        DCEndPainter(dc);
        // Selecting the bitmap that is already in place leaves its count as it was: 1 goes to 0
        // here and back to 1 below.
        old->selectCount--;
        dc->bitmap = bitmap;
        bitmap->selectCount++;
        dc->target = &bitmap->image;
        return old;
    }
    case GdiKind::Palette:
        // Null here can simply mean that no palette was selected before.
        return SelectPalette(dc, static_cast<PlatformPalette*>(o), FALSE);
    }
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    if (!dc)
        return nullptr;
    switch (type)
    {
    case OBJ_FONT:
        return dc->font;
    case OBJ_PEN:
        return dc->pen ? static_cast<HGDIOBJ>(dc->pen) : GetStockObject(BLACK_PEN);
    case OBJ_BRUSH:
        return dc->brush ? static_cast<HGDIOBJ>(dc->brush) : GetStockObject(WHITE_BRUSH);
    case OBJ_BITMAP:
        return dc->bitmap;
    case OBJ_PAL:
        return dc->palette;
    default:
        return nullptr;
    }
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL)
{
    if (!dc)
        return nullptr;
    HPALETTE old = dc->palette;
    dc->palette = palette;
    return old;
}

UINT RealizePalette(HDC)
{
    // True-colour surfaces have no system palette to map into.
    return 0;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    // All bits set marks a failure in the colour functions; a colour made by RGB has a zero top
    // byte and cannot be confused with it.
    if (!dc)
        return 0xFFFFFFFF;
    const COLORREF old = dc->textColor;
    dc->textColor = color;
    return old;
}

COLORREF GetTextColor(HDC dc)
{
    return dc ? dc->textColor : 0xFFFFFFFF;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    if (!dc)
        return 0xFFFFFFFF;
    const COLORREF old = dc->bkColor;
    dc->bkColor = color;
    return old;
}

COLORREF GetBkColor(HDC dc)
{
    return dc ? dc->bkColor : 0xFFFFFFFF;
}

int SetBkMode(HDC dc, int mode)
{
    // An unknown mode is refused with 0 and the current mode stays.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    const int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

int GetBkMode(HDC dc)
{
    return dc ? dc->bkMode : 0;
}

namespace
{
QFont DCFont(HDC dc)
{
    // A missing context or font falls back to the stock font, so that callers have something to
    // measure with.
    return dc && dc->font ? dc->font->font : StockGuiFont()->font;
}
} // namespace

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size)
{
    // Null text is accepted only with length 0, which gives width 0 and the height of one line.
    if (!dc || !size || length < 0 || (!text && length > 0))
        return FALSE;
    const QFontMetrics fm(DCFont(dc));
    const QString s = QString::fromUtf16(text ? text : u"", length);
    // The advance is the distance to where following text would start, not the width of the
    // visible pixels, so pieces can be placed one after another.
    size->cx = fm.horizontalAdvance(s);
    size->cy = fm.height();
    return TRUE;
}

int GetDeviceCaps(HDC, int index)
{
    // The answers describe the screen whichever context is asked, memory contexts included.
    switch (index)
    {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return GetScreenDpi();
    case HORZRES:
        return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
        return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL:
        return 32;
    case RASTERCAPS:
        return 0; // no palette device
    default:
        return 0;
    }
}

namespace
{
// Removes the mnemonic marks: "&x" shows x, "&&" shows one "&".
QString StripPrefix(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i)
    {
        // Skipping the mark makes the line below copy the next character without examining it, so
        // "A&&B" gives "A&B" and "&File" gives "File". A single mark at the very end is dropped.
        if (s[i] == u'&' && i + 1 < s.size())
            ++i;
        else if (s[i] == u'&')
            continue;
        out += s[i];
    }
    return out;
}
} // namespace

int DrawTextW(HDC dc, LPCWSTR text, int length, RECT* rect, UINT format)
{
    if (!dc || !rect)
        return 0;
    // A negative length means that the text runs up to its terminator.
    QString s = length < 0 ? ToQString(text) : QString::fromUtf16(text ? text : u"", length);
    if (!(format & DT_NOPREFIX))
        s = StripPrefix(s);
    const QFont font = DCFont(dc);
    const QFontMetrics fm(font);
    const QRect r(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    int flags = 0;
    flags |= (format & DT_CENTER)  ? Qt::AlignHCenter
             : (format & DT_RIGHT) ? Qt::AlignRight
                                   : Qt::AlignLeft;
    if (format & DT_SINGLELINE)
    {
        flags |= (format & DT_VCENTER)  ? Qt::AlignVCenter
                 : (format & DT_BOTTOM) ? Qt::AlignBottom
                                        : Qt::AlignTop;
        flags |= Qt::TextSingleLine;
        // A single line shows a line break as one space: "a\r\nb" becomes "a b".
        s.replace(u'\n', u' ').remove(u'\r');
    }
    else
    {
        // Vertical centring and bottom alignment count only for a single line; other text starts
        // at the top.
        flags |= Qt::AlignTop;
        s.remove(u'\r');
        if (format & DT_WORDBREAK)
            flags |= Qt::TextWordWrap;
    }
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    // The text is shortened before it is measured, so DT_CALCRECT reports the size of what would
    // be drawn. A negative width is treated as 0.
    if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE))
        s = fm.elidedText(s, Qt::ElideRight, std::max(0, r.width()));
    // The measuring rectangle has the given width but is 1048576 pixels high, so that wrapped text
    // is not limited by the height of the caller's rectangle.
    const QRect bound =
        fm.boundingRect(QRect(r.left(), r.top(), std::max(0, r.width()), 1 << 20), flags, s);
    // Measuring moves only the right and bottom edges and returns before a painter is needed: left
    // 10 and a text 50 wide give right 60.
    if (format & DT_CALCRECT)
    {
        const int w = (format & DT_SINGLELINE) ? fm.horizontalAdvance(s) : bound.width();
        const int h = (format & DT_SINGLELINE) ? fm.height() : bound.height();
        rect->right = rect->left + w;
        rect->bottom = rect->top + h;
        return h;
    }
    QPainter* p = DCPainter(dc);
    if (!p)
        return 0;
    p->save();
    // Without a clip in the context the rectangle becomes the clip; otherwise the two are
    // intersected, so that the text does not leave the context's own clip.
    if (!(format & DT_NOCLIP))
        p->setClipRect(r, dc->clip.isNull() ? Qt::ReplaceClip : Qt::IntersectClip);
    p->setFont(font);
    // This is the area the aligned text covers, not the caller's whole rectangle; it receives the
    // opaque background and supplies the returned height.
    const QRect drawn = fm.boundingRect(r, flags, s);
    if (dc->bkMode == OPAQUE)
        p->fillRect(drawn, ToQColor(dc->bkColor));
    p->setPen(ToQColor(dc->textColor));
    p->drawText(r, flags, s);
    p->restore();
    return drawn.height();
}

namespace
{
const QImage* SourceImage(HDC src)
{
    // The image is read directly, so a context used only as a source does not get a painter opened
    // on it.
    if (!src || !src->target || src->target->isNull())
        return nullptr;
    return src->target;
}
} // namespace

BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop)
{
    // Other raster operations are refused, not replaced by a plain copy.
    if (rop != SRCCOPY)
        return FALSE;
    const QImage* image = SourceImage(src);
    QPainter* p = DCPainter(dst);
    if (!image || !p || cx <= 0 || cy <= 0)
        return FALSE;
    // A copy, so that copying within one context reads the pixels from before the copy.
    const QImage part = image->copy(sx, sy, cx, cy);
    p->save();
    // Source mode replaces the target's pixels, alpha included, where the default mode would blend
    // them.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(QPoint(x, y), part);
    p->restore();
    return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy,
                DWORD rop)
{
    if (rop != SRCCOPY)
        return FALSE;
    const QImage* image = SourceImage(src);
    QPainter* p = DCPainter(dst);
    // Negative target sizes are allowed and mirror the picture, while the source size has to be
    // positive.
    if (!image || !p || cx == 0 || cy == 0 || scx <= 0 || scy <= 0)
        return FALSE;
    QImage part = image->copy(sx, sy, scx, scy);
    if (cx < 0 || cy < 0)
        part = part.mirrored(cx < 0, cy < 0);
    // With a negative size the given point is the far edge: x 100 and cx -40 fill a target that
    // starts at 60 and is 40 wide.
    const QRect target(cx < 0 ? x + cx : x, cy < 0 ? y + cy : y, std::abs(cx), std::abs(cy));
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_Source);
    // Without smoothing each target pixel takes the nearest source pixel, so enlarged pictures
    // keep hard edges.
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->drawImage(target, part);
    p->restore();
    return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    // A point outside the image gives the same invalid colour as a missing context.
    if (!dc || !dc->target || !dc->target->valid(x, y))
        return 0xFFFFFFFF;
    return FromQColor(QColor(dc->target->pixel(x, y)));
}

namespace
{
void DrawClassicArrow(QPainter* p, const QRect& r, UINT state)
{
    // A raised (or pushed) button face with a small solid triangle pointing down.
    const QColor face = ToQColor(GetSysColor(COLOR_BTNFACE));
    const QColor light = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    const QColor shadow = ToQColor(GetSysColor(COLOR_BTNSHADOW));
    const QColor dark = ToQColor(GetSysColor(COLOR_3DDKSHADOW));
    p->fillRect(r, face);
    const bool pushed = state & DFCS_PUSHED;
    if (pushed)
    {
        p->setPen(shadow);
        p->drawRect(r.adjusted(0, 0, -1, -1));
    }
    else
    {
        p->setPen(light);
        // The light lines stop one pixel short, leaving the corners to the dark edge. The shadow
        // lines further down run one pixel inside the dark ones and complete the raised look.
        p->drawLine(r.topLeft(), r.topRight() - QPoint(1, 0));
        p->drawLine(r.topLeft(), r.bottomLeft() - QPoint(0, 1));
        p->setPen(dark);
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->drawLine(r.topRight(), r.bottomRight());
        p->setPen(shadow);
        p->drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() - QPoint(1, 1));
        p->drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() - QPoint(1, 1));
    }
    // The triangle's base is two fifths of the shorter side, at least 3, and made odd so that the
    // tip is a single pixel: a side of 17 gives 34 / 5 = 6, then 7.
    const int w = std::max(3, (std::min(r.width(), r.height()) * 2 / 5) | 1);
    // A pushed button moves its arrow one pixel right and down.
    const int cx = r.center().x() + (pushed ? 1 : 0);
    const int top = r.center().y() - w / 4 + (pushed ? 1 : 0);
    const bool inactive = state & DFCS_INACTIVE;
    auto triangle = [&](int dx, const QColor& c)
    {
        p->setPen(c);
        // Each row loses one pixel at both ends: for w 7 the rows are 7, 5, 3 and 1 pixels wide.
        for (int i = 0; i <= w / 2; ++i)
            p->drawLine(cx - w / 2 + i + dx, top + i + dx, cx + w / 2 - i + dx, top + i + dx);
    };
    if (inactive)
    {
        // The light copy, offset by one pixel, goes first so that the shadow-coloured triangle
        // covers it and leaves only an embossed rim.
        triangle(1, light);
        triangle(0, shadow);
    }
    else
        triangle(0, ToQColor(GetSysColor(COLOR_BTNTEXT)));
}
} // namespace

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state)
{
    QPainter* p = DCPainter(dc);
    if (!p || !rect)
        return FALSE;
    const QRect r(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    p->save();
    // The low four bits name the scroll control; the pushed and inactive flags lie above them and
    // are masked out for the comparison.
    if (type == DFC_SCROLL &&
        ((state & 0xF) == DFCS_SCROLLDOWN || (state & 0xF) == DFCS_SCROLLCOMBOBOX))
        DrawClassicArrow(p, r, state);
    else
    {
        p->fillRect(r, ToQColor(GetSysColor(COLOR_BTNFACE)));
        p->setPen(ToQColor(GetSysColor(COLOR_BTNSHADOW)));
        p->drawRect(r.adjusted(0, 0, -1, -1));
    }
    p->restore();
    return TRUE;
}

// --- icons -----------------------------------------------------------------------------------

namespace
{
// One picture of an icon. Width and height are the sizes stated in the icon's directory and serve
// for choosing; the decoded image may differ from them.
struct IconEntry
{
    int width;
    int height;
    QImage image;
};

QImage DecodeDib(const BYTE* data, std::size_t size)
{
    // Numbers are put together from single little-endian bytes, so neither the alignment of the
    // data nor the byte order of the machine matters.
    auto u32 = [&](std::size_t o)
    {
        return quint32(data[o]) | quint32(data[o + 1]) << 8 | quint32(data[o + 2]) << 16 |
               quint32(data[o + 3]) << 24;
    };
    auto u16 = [&](std::size_t o) { return quint16(data[o] | data[o + 1] << 8); };
    // 40 bytes is the size of a BITMAPINFOHEADER, which contains the fields read below.
    if (size < 40)
        return {};
    const quint32 headerSize = u32(0);
    const int w = int(qint32(u32(4)));
    // In an icon the header's height counts the colour rows and the mask rows together, so a
    // picture 32 pixels high states 64.
    const int h = int(qint32(u32(8))) / 2;
    const int bpp = u16(14);
    if (headerSize < 40 || w <= 0 || h <= 0 || w > 1024 || h > 1024 || (bpp != 32 && bpp != 24))
        return {};
    // Rows are padded to whole groups of four bytes: 17 pixels at 24 bits are 408 bits, which take
    // 13 groups or 52 bytes.
    const std::size_t stride = ((std::size_t(w) * std::size_t(bpp) + 31) / 32) * 4;
    const std::size_t maskStride = ((std::size_t(w) + 31) / 32) * 4;
    const std::size_t pixels = headerSize;
    if (pixels + stride * std::size_t(h) > size)
        return {};
    // The mask is optional: when the data ends before its last row it is ignored as a whole and
    // the colour rows are still used.
    const bool hasMask = pixels + stride * std::size_t(h) + maskStride * std::size_t(h) <= size;
    QImage image(w, h, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y)
    {
        // Rows are stored from the bottom up: in a picture 32 high, y 0 reads stored row 31.
        const BYTE* row = data + pixels + stride * std::size_t(h - 1 - y);
        for (int x = 0; x < w; ++x)
        {
            const BYTE* px = row + std::size_t(x) * std::size_t(bpp / 8);
            const int a = bpp == 32 ? px[3] : 255;
            // A 32-bit picture may leave its alpha bytes all at zero. One nonzero byte is enough
            // to take them as real alpha, and the mask is then not used.
            anyAlpha = anyAlpha || (bpp == 32 && a != 0);
            // The bytes of a pixel are stored as blue, green, red and alpha.
            image.setPixel(x, y, qRgba(px[2], px[1], px[0], a));
        }
    }
    // Without an alpha channel of its own the AND mask says which pixels are transparent.
    if (hasMask && !anyAlpha)
    {
        const BYTE* mask = data + pixels + stride * std::size_t(h);
        for (int y = 0; y < h; ++y)
        {
            const BYTE* row = mask + maskStride * std::size_t(h - 1 - y);
            for (int x = 0; x < w; ++x)
            {
                // The mask has one bit per pixel, the highest bit first: x 10 is bit 0x20 of byte
                // 1.
                const bool transparent = row[x / 8] & (0x80 >> (x % 8));
                const QRgb c = image.pixel(x, y);
                image.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), transparent ? 0 : 255));
            }
        }
    }
    return image;
}

std::vector<IconEntry> ReadIconFile(const BYTE* data, std::size_t size)
{
    std::vector<IconEntry> entries;
    // The file begins with a zero word and the type 1 for icons; the number of pictures follows.
    if (!data || size < 6 || data[0] != 0 || data[1] != 0 || data[2] != 1 || data[3] != 0)
        return entries;
    const int count = data[4] | data[5] << 8;
    for (int i = 0; i < count; ++i)
    {
        const std::size_t e = 6 + std::size_t(i) * 16;
        // A directory cut short ends the loop, and the pictures read so far are kept.
        if (e + 16 > size)
            break;
        // One byte cannot hold 256, so the format writes that size as 0.
        const int w = data[e] ? data[e] : 256;
        const int h = data[e + 1] ? data[e + 1] : 256;
        const std::size_t length = std::size_t(data[e + 8]) | std::size_t(data[e + 9]) << 8 |
                                   std::size_t(data[e + 10]) << 16 |
                                   std::size_t(data[e + 11]) << 24;
        const std::size_t offset = std::size_t(data[e + 12]) | std::size_t(data[e + 13]) << 8 |
                                   std::size_t(data[e + 14]) << 16 |
                                   std::size_t(data[e + 15]) << 24;
        // Subtracting from the size, which the first test makes possible, avoids a sum that could
        // overflow. A broken entry is skipped while the others still load, and the minimum length
        // keeps the signature comparison inside the data.
        if (offset >= size || length > size - offset || length < 8)
            continue;
        QImage image;
        static const BYTE png[] = {0x89, 'P', 'N', 'G'};
        // A picture is either a complete PNG file, known by its first bytes, or a bitmap without a
        // file header.
        if (std::memcmp(data + offset, png, 4) == 0)
            image = DecodeBuiltInImage(data + offset, length, "PNG");
        else
            image = DecodeDib(data + offset, length);
        if (!image.isNull())
            entries.push_back({w, h, image.convertToFormat(QImage::Format_ARGB32)});
    }
    return entries;
}
} // namespace

HICON LoadImageW(HMODULE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags)
{
    if (type != IMAGE_ICON)
        return nullptr;
    // Without a module, the one that contains the icon is looked up by name.
    if (!module)
        module = AfxFindResourceHandle(name, RT_ICON);
    HRSRC res = module ? FindResourceW(module, name, RT_ICON) : nullptr;
    if (!res)
        return nullptr;
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
    std::vector<IconEntry> entries = ReadIconFile(data, SizeofResource(module, res));
    if (entries.empty())
        return nullptr;
    if (cx <= 0 || cy <= 0 || (flags & LR_DEFAULTSIZE))
    {
        // Only a size that is not positive is filled in, even with LR_DEFAULTSIZE: cx 16 and cy 0
        // keep the 16 and take the system's icon height.
        cx = cx > 0 ? cx : GetSystemMetrics(SM_CXICON);
        cy = cy > 0 ? cy : GetSystemMetrics(SM_CYICON);
    }
    // The exact size if there is one, else the smallest larger one, else the largest.
    const IconEntry* best = nullptr;
    for (const IconEntry& e : entries)
    {
        if (e.width == cx && e.height == cy)
        {
            best = &e;
            break;
        }
        const bool larger = e.width >= cx && e.height >= cy;
        if (!best)
            best = &e;
        else
        {
            // Asked for 24 among 16, 32 and 48, the loop starts with 16, changes to 32 because
            // that is large enough, and keeps it because 48 is wider.
            const bool bestLarger = best->width >= cx && best->height >= cy;
            if ((larger && (!bestLarger || e.width < best->width)) ||
                (!larger && !bestLarger && e.width > best->width))
                best = &e;
        }
    }
    auto* icon = new PlatformIcon;
    // The decoded size is compared here, not the one in the directory, so the icon has the
    // requested size even when the two disagree.
    icon->image = best->image.size() == QSize(cx, cy)
                      ? best->image
                      : best->image.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return icon;
}

BOOL DestroyIcon(HICON icon)
{
    if (!icon)
        return FALSE;
    delete icon;
    return TRUE;
}

// --- visual styles ---------------------------------------------------------------------------

namespace
{
// IsAppThemed asks this switch first, so turning it off also makes OpenThemeData return null.
bool g_visualStyles = true;
}

void SetVisualStylesEnabled(bool enabled)
{
    g_visualStyles = enabled;
}

BOOL IsAppThemed()
{
    // Without an application object there is no style to ask.
    if (!g_visualStyles || !qApp)
        return FALSE;
    // The classic style is the one whose arrows are the classic frame controls.
    QStyle* style = QApplication::style();
    // A proxy style is looked through, because the name that matters is that of the style it is
    // based on.
    if (auto* proxy = qobject_cast<QProxyStyle*>(style))
        style = proxy->baseStyle();
    return style->name().compare(u"windows", Qt::CaseInsensitive) != 0;
}

HTHEME OpenThemeData(HWND window, LPCWSTR classList)
{
    if (!IsAppThemed() || !classList)
        return nullptr;
    // Only the combo box class has a theme here; for other classes null tells the caller that
    // there is none.
    if (CString(classList).CompareNoCase(u"COMBOBOX") != 0)
        return nullptr;
    auto* theme = new PlatformTheme;
    theme->window = window;
    return theme;
}

HRESULT CloseThemeData(HTHEME theme)
{
    delete theme;
    return S_OK;
}

HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                            const RECT*)
{
    QPainter* p = DCPainter(dc);
    if (!theme || !p || !rect || part != CP_DROPDOWNBUTTON)
        return E_FAIL;
    const QRect r(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    QStyle* style = QApplication::style();
    QStyleOption option;
    option.rect = r;
    option.palette = QApplication::palette();
    // The button starts as enabled. A pressed one is sunken and others are raised; hot adds the
    // hover look, and disabled takes the enabled flag away again.
    option.state = QStyle::State_Enabled;
    if (state == CBXS_PRESSED)
        option.state |= QStyle::State_Sunken;
    else
        option.state |= QStyle::State_Raised;
    if (state == CBXS_HOT)
        option.state |= QStyle::State_MouseOver;
    if (state == CBXS_DISABLED)
        option.state &= ~QStyle::State_Enabled;
    p->save();
    style->drawPrimitive(QStyle::PE_PanelButtonTool, &option, p);
    QStyleOption arrow = option;
    // The arrow gets a square four pixels smaller than the shorter side, but at least 4: a button
    // of 17 by 21 gives 13.
    const int side = std::max(4, std::min(r.width(), r.height()) - 4);
    arrow.rect = QRect(0, 0, side, side);
    arrow.rect.moveCenter(r.center() + (state == CBXS_PRESSED ? QPoint(1, 1) : QPoint()));
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, p);
    p->restore();
    return S_OK;
}

// --- fonts of the system ---------------------------------------------------------------------

namespace
{
// While this is set, EnumFontsW takes its list from here in place of SystemFontFaces.
std::function<std::vector<FontFace>()> g_fontSource;

std::string g_fontConfigurationFile;

// The families of the font files installed, straight from fontconfig. The toolkit's own list is
// not used: it adds fontconfig's generic names ("Sans Serif", "Serif", "Monospace"), which are
// no font, and a published page that names them gets whatever the visitor's browser picks.
// fontconfig's list holds only fonts it found on disk; aliases and substitutions act on matching
// alone and never appear in it.
std::vector<FontFace> SystemFontFaces()
{
    std::vector<FontFace> faces;
    // Null makes FcFontList use fontconfig's current configuration. Only a configuration created
    // here is destroyed at the end.
    FcConfig* config = nullptr;
    if (!g_fontConfigurationFile.empty())
    {
        config = FcConfigCreate();
        if (!config)
            return faces;
        // A configuration that cannot be loaded gives an empty list, not a quiet return to the
        // system's fonts.
        if (!FcConfigParseAndLoad(config,
                                  reinterpret_cast<const FcChar8*>(g_fontConfigurationFile.c_str()),
                                  FcTrue) ||
            !FcConfigBuildFonts(config))
        {
            FcConfigDestroy(config);
            return faces;
        }
    }
    // A pattern without properties matches every font, and the object set names the properties to
    // be returned for each.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_OUTLINE, FC_SYMBOL, nullptr);
    FcFontSet* fonts = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
    auto add = [&faces](const FcChar8* family, bool outline, bool symbol)
    {
        const CString name = FromQString(QString::fromUtf8(reinterpret_cast<const char*>(family)));
        // A family has several files (bold, italic...): it counts as outline when any of them
        // is, and as symbol-encoded only when all are.
        auto same = std::find_if(faces.begin(), faces.end(),
                                 [&name](const FontFace& f) { return f.faceName == name; });
        if (same == faces.end())
            faces.push_back(FontFace{name, outline, symbol});
        else
        {
            same->outline = same->outline || outline;
            same->symbol = same->symbol && symbol;
        }
    };
    for (int i = 0; fonts && i < fonts->nfont; ++i)
    {
        FcPattern* font = fonts->fonts[i];
        // The presets remain when a font lacks the property, because fontconfig writes the value
        // only on a match.
        FcBool outline = FcFalse;
        FcBool symbol = FcFalse;
        FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
        FcPatternGetBool(font, FC_SYMBOL, 0, &symbol);
        // A file names its family first; the further English names are the family names older
        // programs know it by ("DejaVu Sans Condensed" beside "DejaVu Sans"), which browsers
        // find as well. Names in other languages repeat a family and are left out.
        FcChar8* family = nullptr;
        for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &family) == FcResultMatch; ++k)
        {
            // Names and languages are parallel lists, so the language at index k belongs to the
            // family name at index k.
            FcChar8* lang = nullptr;
            const bool english =
                FcPatternGetString(font, FC_FAMILYLANG, k, &lang) == FcResultMatch && lang &&
                (std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0 ||
                 std::strncmp(reinterpret_cast<const char*>(lang), "en-", 3) == 0);
            if (family && *family && (k == 0 || english))
                add(family, outline != FcFalse, symbol != FcFalse);
        }
    }
    // The strings read above belong to this set; the names have been copied into the list, so it
    // can be destroyed now.
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    if (config)
        FcConfigDestroy(config);
    // Sorted like a listing of the system, so that the list does not depend on the order in
    // which fontconfig found the files.
    std::sort(faces.begin(), faces.end(),
              [](const FontFace& a, const FontFace& b)
              { return a.faceName.CompareNoCase(b.faceName) < 0; });
    return faces;
}
} // namespace

void SetFontConfigurationFile(const std::string& path)
{
    g_fontConfigurationFile = path;
}

std::function<std::vector<FontFace>()>
SetFontEnumerationSource(std::function<std::vector<FontFace>()> source)
{
    // The former source goes back to the caller, who can set it again later; an empty function
    // brings back the system's fonts.
    auto old = std::move(g_fontSource);
    g_fontSource = std::move(source);
    return old;
}

int EnumFontsW(HDC, LPCWSTR faceName, FONTENUMPROCW proc, LPARAM data)
{
    if (!proc)
        return 0;
    // The whole list is fetched before the first callback, so a callback that changes the source
    // does not disturb this loop.
    const std::vector<FontFace> faces = g_fontSource ? g_fontSource() : SystemFontFaces();
    // This stays 1 when no face matches; otherwise the callback's last result is returned, and a 0
    // from it ends the listing.
    int result = 1;
    // SystemFontFaces has already merged equal names, but a replacement source may repeat them.
    std::vector<CString> seen;
    for (const FontFace& face : faces)
    {
        if (faceName && face.faceName.CompareNoCase(faceName) != 0)
            continue;
        // One font per typeface name.
        if (std::find(seen.begin(), seen.end(), face.faceName) != seen.end())
            continue;
        seen.push_back(face.faceName);
        LOGFONTW lf;
        // The height is that of an 8 point font, negative for a character height: -11 at 96 DPI.
        lf.lfHeight = -MulDiv(8, GetScreenDpi(), 72);
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = face.symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
        // A long name is cut to leave the last place of the array for the terminator.
        std::memcpy(lf.lfFaceName, face.faceName.GetString(),
                    sizeof(WCHAR) *
                        std::size_t(std::min(face.faceName.GetLength(), LF_FACESIZE - 1)));
        TEXTMETRICW tm;
        tm.tmCharSet = lf.lfCharSet;
        result = proc(&lf, &tm, face.outline ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE, data);
        if (result == 0)
            break;
    }
    return result;
}

HDC AfxCreateImageDC(QImage* image)
{
    return CreateImageDC(image);
}
