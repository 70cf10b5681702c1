#pragma once

// Inside the platform library only: what a bitmap handle holds.
#include <QImage>

struct PlatformBitmap
{
    QImage image;
    int bitsPerPixel = 32;
};
