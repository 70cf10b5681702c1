/*
 * Wraps a device context handle in an object whose calls go to the free GDI functions or, for
 * solid fills, frames and rectangles, straight to the QPainter that DCPainter supplies for the
 * handle. Wrappers for handles made elsewhere are kept in one map keyed by handle, and the
 * observer that DeleteDC calls removes them again. Selecting a font or bitmap object returns a
 * non-owning wrapper kept by the CDC, so that pointer lasts only as long as the CDC.
 */
#include "platform/ui/drawing/CDC.h"

#include <unordered_map>

#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/drawing/SystemMetrics.h"

namespace
{
// Temporary objects of FromHandle, one per handle, dropped when the handle's context goes.
std::unordered_map<HDC, std::unique_ptr<CDC>>& TemporaryDCs()
{
    static std::unordered_map<HDC, std::unique_ptr<CDC>> map;
    return map;
}

void ForgetTemporaryDC(HDC dc)
{
    auto& map = TemporaryDCs();
    auto it = map.find(dc);
    if (it != map.end())
    {
        // The context still exists at this point but is about to be deleted, so the wrapper lets
        // go of it before it is destroyed.
        it->second->m_hDC = nullptr;
        map.erase(it);
    }
}
} // namespace

CDC::~CDC()
{
    if (m_bOwns)
        DeleteDC();
    // The wrappers stand for fonts and bitmaps owned elsewhere, so they give up their handles
    // before they are destroyed.
    for (auto& f : m_tempFonts)
        f->Detach();
    for (auto& b : m_tempBitmaps)
        b->Detach();
}

CDC* CDC::FromHandle(HDC dc)
{
    if (!dc)
        return nullptr;
    // The drawing layer tells us when a context goes, so that no wrapper outlives its handle.
    static const bool observing = (SetDCDeletionObserver(&ForgetTemporaryDC), true);
    (void)observing;
    auto& map = TemporaryDCs();
    // A handle seen for the first time gets an empty slot here, filled below; later calls find the
    // same object.
    auto& slot = map[dc];
    if (!slot)
    {
        slot = std::make_unique<CDC>();
        slot->m_hDC = dc;
    }
    return slot.get();
}

BOOL CDC::Attach(HDC dc)
{
    // A CDC that already holds a handle refuses another, because overwriting an owned context
    // would leak it.
    if (m_hDC || !dc)
        return FALSE;
    m_hDC = dc;
    m_bOwns = false;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    // Ownership goes to the caller: with the flag cleared the destructor leaves the context alone.
    m_bOwns = false;
    return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    if (m_hDC)
        return FALSE;
    m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    m_bOwns = m_hDC != nullptr;
    return m_hDC ? TRUE : FALSE;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    // The members are cleared first because the global DeleteDC calls the observer, which destroys
    // this very object when it is a temporary one from FromHandle. Nothing may touch a member
    // after that call.
    HDC dc = m_hDC;
    m_hDC = nullptr;
    m_bOwns = false;
    return ::DeleteDC(dc);
}

CFont* CDC::SelectObject(CFont* font)
{
    if (!font)
        return nullptr;
    HGDIOBJ old = ::SelectObject(m_hDC, static_cast<HGDIOBJ>(font->GetSafeHandle()));
    if (!old)
        return nullptr;
    // The previous font gets a wrapper that does not own it, so the caller can select it back.
    auto wrapper = std::make_unique<CFont>();
    wrapper->Attach(static_cast<HFONT>(old));
    // Wrappers collect here until the CDC is destroyed; each has its own allocation, so pointers
    // returned earlier stay valid when the vector grows.
    m_tempFonts.push_back(std::move(wrapper));
    return m_tempFonts.back().get();
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    if (!bitmap)
        return nullptr;
    // This also fails for a context that is not a memory context and for a bitmap selected in
    // another one.
    HGDIOBJ old = ::SelectObject(m_hDC, static_cast<HGDIOBJ>(bitmap->GetSafeHandle()));
    if (!old)
        return nullptr;
    auto wrapper = std::make_unique<CBitmap>();
    wrapper->Attach(static_cast<HBITMAP>(old));
    m_tempBitmaps.push_back(std::move(wrapper));
    return m_tempBitmaps.back().get();
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object)
{
    return ::SelectObject(m_hDC, object);
}

HPALETTE CDC::SelectPalette(HPALETTE palette, BOOL forceBackground)
{
    return ::SelectPalette(m_hDC, palette, forceBackground);
}

UINT CDC::RealizePalette()
{
    return ::RealizePalette(m_hDC);
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    return ::SetTextColor(m_hDC, color);
}

COLORREF CDC::GetTextColor() const
{
    return ::GetTextColor(m_hDC);
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    return ::SetBkColor(m_hDC, color);
}

COLORREF CDC::GetBkColor() const
{
    return ::GetBkColor(m_hDC);
}

int CDC::SetBkMode(int mode)
{
    return ::SetBkMode(m_hDC, mode);
}

int CDC::GetBkMode() const
{
    return ::GetBkMode(m_hDC);
}

int CDC::GetDeviceCaps(int index) const
{
    return ::GetDeviceCaps(m_hDC, index);
}

namespace
{
QRect ToQRect(const RECT* r)
{
    // RECT's right and bottom lie just outside the area, while QRect's right() and bottom() are
    // its last column and row: left 10 and right 20 give a width of 10 and a right() of 19.
    return QRect(r->left, r->top, r->right - r->left, r->bottom - r->top);
}
} // namespace

void CDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    QPainter* p = DCPainter(m_hDC);
    if (!p || !rect)
        return;
    p->fillRect(ToQRect(rect), ToQColor(color));
    // The original call leaves the colour as the context's background colour.
    m_hDC->bkColor = color;
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    const RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}

void CDC::FrameRect(const RECT* rect, HBRUSH brush)
{
    QPainter* p = DCPainter(m_hDC);
    if (!p || !rect || !brush || brush->hollow || rect->right <= rect->left ||
        rect->bottom <= rect->top)
        return;
    const QColor c = ToQColor(brush->color);
    const QRect r = ToQRect(rect);
    // The four strips lie inside the rectangle, one pixel thick.
    p->fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
    p->fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
    p->fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
}

BOOL CDC::Rectangle(const RECT* rect)
{
    QPainter* p = DCPainter(m_hDC);
    if (!p || !rect)
        return FALSE;
    const QRect r = ToQRect(rect);
    // A context with nothing selected draws with the stock white brush and black pen, the same
    // objects SelectObject reports as the previous ones.
    PlatformBrush* brush =
        m_hDC->brush ? m_hDC->brush : static_cast<PlatformBrush*>(GetStockObject(WHITE_BRUSH));
    PlatformPen* pen =
        m_hDC->pen ? m_hDC->pen : static_cast<PlatformPen*>(GetStockObject(BLACK_PEN));
    if (!brush->hollow)
        p->fillRect(r, ToQColor(brush->color));
    if (pen->style != PS_NULL && r.width() > 0 && r.height() > 0)
    {
        const QColor c = ToQColor(pen->color);
        // The outline is drawn wholly inside, so its width is limited to the shorter side: a pen 5
        // wide on a 3 by 10 rectangle draws 3 wide.
        const int w = std::min(pen->width, std::min(r.width(), r.height()));
        p->fillRect(QRect(r.left(), r.top(), r.width(), w), c);
        // bottom() is the last row inside, so with bottom() 19 and w 3 the strip covers rows 17 to
        // 19.
        p->fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), c);
        p->fillRect(QRect(r.left(), r.top(), w, r.height()), c);
        p->fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), c);
    }
    return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b)
{
    const RECT rc{l, t, r, b};
    return Rectangle(&rc);
}

void CDC::DrawFocusRect(const RECT* rect)
{
    QPainter* p = DCPainter(m_hDC);
    if (!p || !rect)
        return;
    const QRect r = ToQRect(rect);
    p->save();
    // Dotted, alternate pixels inverted as the original focus rectangle is.
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p->setPen(QPen(Qt::white, 1, Qt::DotLine));
    // With a pen one pixel wide, drawRect reaches one pixel past the width and height, hence the
    // reduction.
    p->drawRect(r.adjusted(0, 0, -1, -1));
    p->restore();
}

int CDC::DrawText(const CString& text, RECT* rect, UINT format)
{
    return DrawTextW(m_hDC, text.GetString(), text.GetLength(), rect, format);
}

int CDC::DrawText(LPCWSTR text, int length, RECT* rect, UINT format)
{
    return DrawTextW(m_hDC, text, length, rect, format);
}

SIZE CDC::GetTextExtent(const CString& text) const
{
    SIZE size;
    GetTextExtentPoint32W(m_hDC, text.GetString(), text.GetLength(), &size);
    return size;
}

BOOL CDC::BitBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, DWORD rop)
{
    return ::BitBlt(m_hDC, x, y, cx, cy, src ? src->m_hDC : nullptr, sx, sy, rop);
}

BOOL CDC::StretchBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, int scx, int scy,
                     DWORD rop)
{
    return ::StretchBlt(m_hDC, x, y, cx, cy, src ? src->m_hDC : nullptr, sx, sy, scx, scy, rop);
}

BOOL CDC::DrawFrameControl(RECT* rect, UINT type, UINT state)
{
    return ::DrawFrameControl(m_hDC, rect, type, state);
}

COLORREF CDC::GetPixel(int x, int y) const
{
    return ::GetPixel(m_hDC, x, y);
}
