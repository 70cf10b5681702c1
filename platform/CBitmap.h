#pragma once

#include "platform/CGdiObject.h"
#include "platform/Types.h"

struct PlatformBitmap;
using HBITMAP = PlatformBitmap*;

struct BITMAP
{
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

// Frees a bitmap handle that the caller owns.
PLATFORM_API BOOL DeleteObject(HBITMAP bitmap);

// A bitmap object that owns its handle until Detach hands it on.
class PLATFORM_API CBitmap
    : public CGdiObject<HBITMAP, static_cast<BOOL (*)(HBITMAP)>(&::DeleteObject)>
{
public:
    int GetBitmap(BITMAP* info) const;
};
PLATFORM_API int GetBitmapInfo(HBITMAP bitmap, BITMAP* info);
// A new bitmap from the BMP file bytes of a resource; null when they are no bitmap.
PLATFORM_API HBITMAP LoadBitmapW(HMODULE module, LPCWSTR name);
