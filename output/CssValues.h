#pragma once

#include "platform/CString.h"

// Text forms of colours (0x00BBGGRR, the top byte ignored) and font sizes in the style sheet.

// "#RRGGBB" with upper-case hexadecimal digits.
CString FormatCssColor(COLORREF color);
// "rgba(r,g,b,a)" with the opacity alpha / 255 written with two decimals.
CString FormatCssRgba(COLORREF color, int alpha);
// The pixel size of a font size in points, as the number the sheet writes before "px".
CString PointSizeToPixels(int points);
