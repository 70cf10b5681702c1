/*
 * Composes the image at its own size in a memory bitmap over the backdrop, then scales the result
 * to the target in one step.
 */
#include "preview/LogoBlit.h"

#include "platform/ui/drawing/CDC.h"

void BlitImageListImage(HDC dc, int x, int y, int cx, int cy, CImageList& list, int index,
                        int imageWidth, int imageHeight, LONG background)
{
    CDC* dest = CDC::FromHandle(dc);
    CDC memory;
    if (!dest || !memory.CreateCompatibleDC(dest))
        return;
    CBitmap bitmap;
    // Made from dc, since a new memory DC holds a monochrome bitmap.
    bitmap.Attach(CreateCompatibleBitmap(dc, imageWidth, imageHeight));
    CBitmap* old = memory.SelectObject(&bitmap);
    if (!old)
        return;
    if (background == -1)
        memory.BitBlt(0, 0, imageWidth, imageHeight, dest, x, y, SRCCOPY);
    else
        memory.FillSolidRect(0, 0, imageWidth, imageHeight, COLORREF(background));
    list.Draw(&memory, index, POINT{0, 0}, ILD_TRANSPARENT);
    dest->StretchBlt(x, y, cx, cy, &memory, 0, 0, imageWidth, imageHeight, SRCCOPY);
    // The bitmap must be selected out before its destructor runs.
    memory.SelectObject(old);
}
