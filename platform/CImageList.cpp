/*
 * Keeps equally sized images in a PlatformImageList and draws them by index, with transparency
 * held in the alpha channel. The ImageList_ functions do the work and check for a null list;
 * CImageList owns one handle and passes it on, so calls without a successful Create fail with -1,
 * 0 or FALSE.
 */
#include "platform/CImageList.h"

#include "platform/PlatformImageList.h"
#include "platform/ui/drawing/CDC.h"
#include "platform/ui/drawing/PlatformGdi.h"

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int grow)
{
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto* list = new PlatformImageList;
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    list->grow = grow;
    return list;
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask)
{
    if (!list || !bitmap || bitmap->image.isNull())
        return -1;
    const QImage source = bitmap->image.convertToFormat(QImage::Format_ARGB32);
    // Whole pieces count: a strip 50 wide with cx 16 gives 3 images, and the last 2 columns are
    // dropped. Rows below cy are ignored as well.
    const int count = source.width() / list->cx;
    if (count <= 0 || source.height() < list->cy)
        return -1;
    // COLORREF keeps red in the low byte and QRgb keeps blue there, so the colour is rebuilt
    // channel by channel.
    const QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
    // Both the list's flag and a real colour are needed; otherwise all pixels become opaque.
    const bool masked = (list->flags & ILC_MASK) && mask != CLR_NONE;
    const int first = int(list->images.size());
    for (int i = 0; i < count; ++i)
    {
        QImage image = source.copy(i * list->cx, 0, list->cx, list->cy);
        for (int y = 0; y < image.height(); ++y)
        {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
            {
                // Alpha is left out of the comparison. A match becomes 0, fully transparent, and
                // other pixels are forced opaque, so any alpha in the source bitmap is lost.
                if (masked && (line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF))
                    line[x] = 0;
                else
                    line[x] |= 0xFF000000;
            }
        }
        list->images.push_back(std::move(image));
    }
    return first;
}

int ImageList_AddIcon(HIMAGELIST list, HICON icon)
{
    if (!list || !icon || icon->image.isNull())
        return -1;
    // An icon of another size is stretched to the list's size without keeping its proportions. No
    // mask colour is applied here.
    QImage image = icon->image.size() == QSize(list->cx, list->cy)
                       ? icon->image
                       : icon->image.scaled(list->cx, list->cy, Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation);
    list->images.push_back(image.convertToFormat(QImage::Format_ARGB32));
    return int(list->images.size()) - 1;
}

BOOL ImageList_Draw(HIMAGELIST list, int image, HDC dc, int x, int y, UINT)
{
    if (!list || image < 0 || image >= int(list->images.size()))
        return FALSE;
    QPainter* p = DCPainter(dc);
    if (!p)
        return FALSE;
    // The mask is the alpha channel, so normal and transparent drawing both leave the masked
    // pixels alone (the list has no background colour of its own).
    p->save();
    // The painter may be in another mode, so the mode is set here and undone by restore.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QPoint(x, y), list->images[std::size_t(image)]);
    p->restore();
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    return list ? int(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    if (!list || !cx || !cy)
        return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    // The old list goes first, so a failed Create leaves the object empty.
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
    return m_hImageList ? TRUE : FALSE;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    return bitmap ? ImageList_AddMasked(m_hImageList, bitmap->GetSafeHandle(), mask) : -1;
}

int CImageList::Add(HICON icon)
{
    return ImageList_AddIcon(m_hImageList, icon);
}

BOOL CImageList::Draw(CDC* dc, int image, POINT point, UINT style)
{
    return dc ? ImageList_Draw(m_hImageList, image, dc->GetSafeHdc(), point.x, point.y, style)
              : FALSE;
}

int CImageList::GetImageCount() const
{
    return ImageList_GetImageCount(m_hImageList);
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    delete m_hImageList;
    m_hImageList = nullptr;
    return TRUE;
}
