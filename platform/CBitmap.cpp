#include "platform/CBitmap.h"

#include "platform/PlatformBitmap.h"
#include "platform/Resources.h"

HBITMAP LoadBitmapW(HMODULE module, LPCWSTR name)
{
    HRSRC res = FindResourceW(module, name, RT_BITMAP);
    if (!res)
        return nullptr;
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
    const DWORD size = SizeofResource(module, res);
    QImage image;
    if (!data || size < 30 || !image.loadFromData(data, int(size), "BMP"))
        return nullptr;
    auto* bitmap = new PlatformBitmap;
    bitmap->image = std::move(image);
    bitmap->bitsPerPixel = data[28] | (data[29] << 8);
    return bitmap;
}

BOOL DeleteObject(HBITMAP bitmap)
{
    if (!bitmap || bitmap->selectCount > 0 || bitmap->stock)
        return FALSE;
    delete bitmap;
    return TRUE;
}

int GetBitmapInfo(HBITMAP bitmap, BITMAP* info)
{
    if (!bitmap || !info)
        return 0;
    info->bmType = 0;
    info->bmWidth = bitmap->image.width();
    info->bmHeight = bitmap->image.height();
    info->bmBitsPixel = WORD(bitmap->bitsPerPixel);
    info->bmWidthBytes = ((info->bmWidth * info->bmBitsPixel + 15) / 16) * 2;
    info->bmPlanes = 1;
    info->bmBits = nullptr;
    return int(sizeof(BITMAP));
}

int CBitmap::GetBitmap(BITMAP* info) const
{
    return GetBitmapInfo(m_hObject, info);
}
