#pragma once

#include "platform/Types.h"

struct PlatformImageList;
using HIMAGELIST = PlatformImageList*;

// A list of equally sized images; the object releases its handle when destroyed.
class PLATFORM_API CImageList
{
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    ~CImageList() { DeleteImageList(); }

    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }
    BOOL DeleteImageList();

protected:
    HIMAGELIST m_hImageList = nullptr;
};
