#include "output/CssValues.h"

#include <iterator>

#include "core/GallerySettings.h"

CString FormatCssColor(COLORREF color)
{
    CString text;
    text.Format(u"#%02X%02X%02X", int(color & 0xFF), int((color >> 8) & 0xFF),
                int((color >> 16) & 0xFF));
    return text;
}

CString FormatCssRgba(COLORREF color, int alpha)
{
    // The opacity is computed in single precision, as the designer's own pages always were.
    const float opacity = float(alpha) / 255.0f;
    CString text;
    text.Format(u"rgba(%d,%d,%d,%0.2f)", int(color & 0xFF), int((color >> 8) & 0xFF),
                int((color >> 16) & 0xFF), double(opacity));
    return text;
}

CString PointSizeToPixels(int points)
{
    // The pixel size of each point size of the Options page's list, in the list's order; a
    // size between two of the list's takes the larger one's pixels.
    static constexpr const char16_t* kPixels[] = {u"8",  u"9.3", u"11", u"12",  u"13", u"15", u"16",
                                                  u"17", u"19",  u"20", u"21",  u"24", u"27", u"29",
                                                  u"32", u"35",  u"37", u"43",  u"48", u"53", u"64",
                                                  u"75", u"85",  u"96", u"107", u"128"};
    static_assert(std::size(kPixels) == std::size(kFontSizes));
    for (std::size_t i = 0; i < std::size(kFontSizes); ++i)
        if (points <= kFontSizes[i])
            return CString(kPixels[i]);
    return CString(u"12");
}
