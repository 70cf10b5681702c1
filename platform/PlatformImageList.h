#pragma once

// Inside the platform library only: what an image-list handle holds. Images keep their mask as
// the alpha channel (transparent where the mask colour was).
#include <QImage>
#include <vector>

struct PlatformImageList
{
    int cx = 0;
    int cy = 0;
    unsigned flags = 0;
    int grow = 1;
    std::vector<QImage> images;
};
