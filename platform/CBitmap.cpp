/*
 * Turns BMP bytes stored as a module resource into a bitmap handle, reports its measures and frees
 * it. LoadBitmapW finds the resource, has DecodeBuiltInImage decode it and allocates the
 * PlatformBitmap that DeleteObject later frees. The colour depth is taken from the file header,
 * not from the decoded image.
 */
#include "platform/CBitmap.h"

#include <QBuffer>
#include <QImageReader>
#include <climits>

#include "platform/PlatformBitmap.h"
#include "platform/Resources.h"

QImage DecodeBuiltInImage(const unsigned char* data, std::size_t size, const char* format)
{
    if (size > std::size_t(INT_MAX))
        return {};
    // fromRawData does not copy, so data must stay valid until read returns.
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

HBITMAP LoadBitmapW(HMODULE module, LPCWSTR name)
{
    HRSRC res = FindResourceW(module, name, RT_BITMAP);
    if (!res)
        return nullptr;
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
    const DWORD size = SizeofResource(module, res);
    // Bytes 28 and 29 are read below, so a shorter resource is refused.
    if (!data || size < 30)
        return nullptr;
    QImage image = DecodeBuiltInImage(data, size, "BMP");
    if (image.isNull())
        return nullptr;
    auto* bitmap = new PlatformBitmap;
    bitmap->image = std::move(image);
    bitmap->bitsPerPixel = data[28] | (data[29] << 8);
    return bitmap;
}

BOOL DeleteObject(HBITMAP bitmap)
{
    // A bitmap that is still selected or is a stock one stays alive.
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
    // Rows are rounded up to whole 16-bit words: 3 pixels of 24 bits are 72 bits, so 5 words or 10
    // bytes.
    info->bmWidthBytes = ((info->bmWidth * info->bmBitsPixel + 15) / 16) * 2;
    info->bmPlanes = 1;
    info->bmBits = nullptr;
    return int(sizeof(BITMAP));
}

int CBitmap::GetBitmap(BITMAP* info) const
{
    return GetBitmapInfo(m_hObject, info);
}
