#include "output/CssValues.h"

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
    struct Step
    {
        int upTo;
        const char16_t* pixels;
    };
    static constexpr Step kSteps[] = {
        {6, u"8"},   {7, u"9.3"}, {8, u"11"},  {9, u"12"},   {10, u"13"}, {11, u"15"}, {12, u"16"},
        {13, u"17"}, {14, u"19"}, {15, u"20"}, {16, u"21"},  {18, u"24"}, {20, u"27"}, {22, u"29"},
        {24, u"32"}, {26, u"35"}, {28, u"37"}, {32, u"43"},  {36, u"48"}, {40, u"53"}, {48, u"64"},
        {56, u"75"}, {64, u"85"}, {72, u"96"}, {80, u"107"}, {96, u"128"}};
    for (const Step& step : kSteps)
        if (points <= step.upTo)
            return CString(step.pixels);
    return CString(u"12");
}
