/*
 * Rectangle arithmetic that treats the right and bottom edges as lying just outside the area, so
 * width, emptiness and hit testing agree.
 */
#pragma once

#include "platform/Types.h"

// A rectangle with the usual helpers; the same layout as RECT, so it passes where RECT* is taken.
class CRect : public RECT
{
public:
    CRect() = default;
    CRect(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    CRect(const RECT& r) : RECT(r) {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    SIZE Size() const { return SIZE{Width(), Height()}; }
    POINT TopLeft() const { return POINT{left, top}; }
    POINT BottomRight() const { return POINT{right, bottom}; }
    // An inverted rectangle is empty too: left 10 and right 5 gives true, although Width() returns
    // -5.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool PtInRect(POINT p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    void OffsetRect(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void InflateRect(int dx, int dy)
    {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    // Nothing is clamped: shrinking the span 0 to 10 by 6 leaves 6 to 4, which IsRectEmpty reports
    // as empty.
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    friend bool operator==(const CRect& a, const CRect& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }
};
