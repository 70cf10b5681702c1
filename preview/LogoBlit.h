#pragma once

#include "platform/CImageList.h"

// Draws image index of list into the rectangle (x, y, cx, cy) of dc, scaled from the image's own
// size (imageWidth by imageHeight), over the destination's present pixels when background is -1,
// otherwise over that colour.
void BlitImageListImage(HDC dc, int x, int y, int cx, int cy, CImageList& list, int index,
                        int imageWidth, int imageHeight, LONG background);
