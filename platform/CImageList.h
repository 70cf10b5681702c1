#pragma once

#include "platform/CBitmap.h"
#include "platform/Types.h"
#include "platform/ui/drawing/Gdi.h"

class CDC;
struct PlatformImageList;
using HIMAGELIST = PlatformImageList*;

constexpr UINT ILC_MASK = 0x1;
constexpr UINT ILC_COLOR = 0x0;
constexpr UINT ILC_COLOR24 = 0x18;
constexpr UINT ILC_COLOR32 = 0x20;
constexpr UINT ILD_NORMAL = 0x0;
constexpr UINT ILD_TRANSPARENT = 0x1;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// A list of equally sized images; the object releases its handle when destroyed. Images added
// with a mask colour (or icons) keep their transparent pixels.
class PLATFORM_API CImageList
{
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    ~CImageList() { DeleteImageList(); }

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Adds the bitmap's images (its width cut into pieces of the list's width); pixels of the mask
    // colour become transparent. Returns the index of the first new image or -1.
    int Add(CBitmap* bitmap, COLORREF mask);
    int Add(HICON icon);
    BOOL Draw(CDC* dc, int image, POINT point, UINT style);
    int GetImageCount() const;
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }
    BOOL DeleteImageList();

protected:
    HIMAGELIST m_hImageList = nullptr;
};

PLATFORM_API HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
PLATFORM_API int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask);
PLATFORM_API int ImageList_AddIcon(HIMAGELIST list, HICON icon);
PLATFORM_API BOOL ImageList_Draw(HIMAGELIST list, int image, HDC dc, int x, int y, UINT style);
PLATFORM_API int ImageList_GetImageCount(HIMAGELIST list);
PLATFORM_API BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
