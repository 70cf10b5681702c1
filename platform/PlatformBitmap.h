#pragma once

// Inside the platform library only: what a bitmap handle holds.
#include <QImage>

#include "platform/ui/drawing/PlatformGdiObject.h"

struct PlatformBitmap : PlatformGdiObject
{
    PlatformBitmap() : PlatformGdiObject(GdiKind::Bitmap) {}
    QImage image;
    int bitsPerPixel = 32;
    // Memory contexts that have it selected; a selected bitmap is not freed.
    int selectCount = 0;
};
