#pragma once

#include <cstddef>
#include <string_view>

// Searches of UTF-16 text for a few code units, eight units a step where the processor allows
// it: the page fragments scan every entry of galleries with 100,000 images.

// The first position from start of ch in text, or npos.
std::size_t FindUnit(std::u16string_view text, char16_t ch, std::size_t start = 0);
// The first position from start of a or b in text, or npos.
std::size_t FindEitherUnit(std::u16string_view text, char16_t a, char16_t b, std::size_t start = 0);
// The first position from start where a is followed by b, or npos.
std::size_t FindUnitPair(std::u16string_view text, char16_t a, char16_t b, std::size_t start = 0);
// The last position of a or b in text, or npos.
std::size_t FindLastEitherUnit(std::u16string_view text, char16_t a, char16_t b);
// The first position from start of a unit that a script string literal may have to write
// otherwise: backslash, double quote, CR, LF, U+2028, U+2029, or '<' (which may begin "</").
std::size_t FindScriptSpecial(std::u16string_view text, std::size_t start = 0);
// How often a and b occur in text.
struct CUnitCounts
{
    std::size_t a = 0;
    std::size_t b = 0;
};
CUnitCounts CountUnits(std::u16string_view text, char16_t a, char16_t b);
