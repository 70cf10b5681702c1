#pragma once

#include "platform/ui/drawing/Gdi.h"

// A font object that owns its handle (stock fonts attached to it are never freed).
class PLATFORM_API CFont
{
public:
    CFont() = default;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    ~CFont() { DeleteObject(); }

    BOOL CreateFontIndirect(const LOGFONTW* font);
    // A font of the given height in tenths of a point.
    BOOL CreatePointFont(int pointSize10, LPCWSTR faceName);
    BOOL Attach(HFONT font);
    HFONT Detach();
    BOOL DeleteObject();
    HFONT GetSafeHandle() const { return m_hObject; }
    operator HFONT() const { return m_hObject; }

    HFONT m_hObject = nullptr;
};
