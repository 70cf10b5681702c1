#pragma once

// Inside the platform library only: what an image-list handle holds.
#include <QImage>
#include <vector>

struct PlatformImageList
{
    int cx = 0;
    int cy = 0;
    std::vector<QImage> images;
};
