#pragma once

#include <cstddef>
#include <string_view>

// Searches of UTF-16 text for one or two code units, eight units a step where the processor
// allows it: the page fragments scan every entry of galleries with 100,000 images.

// The first position from start of ch in text, or npos.
std::size_t FindUnit(std::u16string_view text, char16_t ch, std::size_t start = 0);
// The first position from start of a or b in text, or npos.
std::size_t FindEitherUnit(std::u16string_view text, char16_t a, char16_t b, std::size_t start = 0);
