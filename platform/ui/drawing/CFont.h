#pragma once

#include "platform/CGdiObject.h"
#include "platform/ui/drawing/Gdi.h"

// A font object that owns its handle (stock fonts attached to it are never freed).
class PLATFORM_API CFont : public CGdiObject<HFONT, static_cast<BOOL (*)(HGDIOBJ)>(&::DeleteObject)>
{
public:
    BOOL CreateFontIndirect(const LOGFONTW* font);
    // A font of the given height in tenths of a point.
    BOOL CreatePointFont(int pointSize10, LPCWSTR faceName);
};
