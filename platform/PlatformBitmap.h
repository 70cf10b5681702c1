#pragma once

// Inside the platform library only: what a bitmap handle holds.
#include <QImage>
#include <cstddef>

#include "platform/ui/drawing/PlatformGdiObject.h"

// Decodes a resource's picture in one of Qt's built-in formats ("BMP", "PNG"). The format is
// never guessed: guessing makes Qt load and ask every image plugin installed, which cost a
// command that only reads a project more than all of its own work.
QImage DecodeBuiltInImage(const unsigned char* data, std::size_t size, const char* format);

struct PlatformBitmap : PlatformGdiObject
{
    PlatformBitmap() : PlatformGdiObject(GdiKind::Bitmap) {}
    QImage image;
    int bitsPerPixel = 32;
    // Memory contexts that have it selected; a selected bitmap is not freed.
    int selectCount = 0;
};
