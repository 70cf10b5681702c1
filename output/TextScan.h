#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// Whether a script string literal may have to write the unit otherwise: backslash, double quote,
// CR, LF, U+2028, U+2029, or '<' (which may begin "</").
inline bool IsScriptSpecial(char16_t c)
{
    return c == u'\\' || c == u'"' || c == u'\r' || c == u'\n' || c == u'<' ||
           (c & 0xFFFE) == 0x2028;
}

#if defined(__SSE2__)
// One bit for each of the sixteen units from at on, set where IsScriptSpecial holds. The sixteen
// units may reach beyond the text but must lie in its page; what lies beyond the text is not
// looked at, which the address checker cannot know.
__attribute__((no_sanitize("address"))) inline unsigned ScriptSpecialBitsAt(const char16_t* at)
{
    auto special = [](__m128i v)
    {
        auto is = [&](char16_t c) { return _mm_cmpeq_epi16(v, _mm_set1_epi16(short(c))); };
        const __m128i separator = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFFFE))),
                                                  _mm_set1_epi16(short(0x2028)));
        return _mm_or_si128(
            _mm_or_si128(_mm_or_si128(is(u'\\'), is(u'"')), _mm_or_si128(is(u'\r'), is(u'\n'))),
            _mm_or_si128(is(u'<'), separator));
    };
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8));
    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(special(lo), special(hi))));
}
#endif

#if defined(__SSE2__)
// The same for a or b.
__attribute__((no_sanitize("address"))) inline unsigned EitherUnitBitsAt(const char16_t* at,
                                                                         char16_t a, char16_t b)
{
    const __m128i va = _mm_set1_epi16(short(a));
    const __m128i vb = _mm_set1_epi16(short(b));
    auto either = [&](__m128i v)
    { return _mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)); };
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8));
    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(either(lo), either(hi))));
}
#endif

namespace textscan
{
// For the units of text from i up to sixteen of them, one bit each, set where is holds (bitsAt
// tells sixteen units at once). Texts written into pages are a few dozen units, so most take one
// step, and the last units are tested in one step too: the last sixteen units of the text again,
// or, for a shorter text, sixteen units from i, which may reach beyond the text but never beyond
// its page.
template <class BitsAt, class Is>
__attribute__((always_inline)) inline unsigned Bits(std::u16string_view text, std::size_t i,
                                                    BitsAt bitsAt, Is is)
{
    const std::size_t n = text.size();
    const char16_t* const p = text.data();
#if defined(__SSE2__)
    if (i + 16 <= n)
        return bitsAt(p + i);
    if (n >= 16)
        return bitsAt(p + n - 16) >> (i + 16 - n);
    if ((reinterpret_cast<std::uintptr_t>(p + i) & 4095) <= 4096 - 32)
        return bitsAt(p + i) & ((1u << (n - i)) - 1);
#else
    (void)bitsAt;
#endif
    unsigned bits = 0;
    for (std::size_t k = i; k < n && k < i + 16; ++k)
        if (is(p[k]))
            bits |= 1u << (k - i);
    return bits;
}
} // namespace textscan

// For the units of text from i up to sixteen of them, one bit each, set where IsScriptSpecial
// holds.
__attribute__((always_inline)) inline unsigned ScriptSpecialBits(std::u16string_view text,
                                                                 std::size_t i)
{
#if defined(__SSE2__)
    auto bitsAt = [](const char16_t* at) { return ScriptSpecialBitsAt(at); };
#else
    auto bitsAt = [](const char16_t*) { return 0u; };
#endif
    return textscan::Bits(text, i, bitsAt, IsScriptSpecial);
}

// The same, set where the unit is a or b.
__attribute__((always_inline)) inline unsigned EitherUnitBits(std::u16string_view text,
                                                              std::size_t i, char16_t a, char16_t b)
{
#if defined(__SSE2__)
    auto bitsAt = [=](const char16_t* at) { return EitherUnitBitsAt(at, a, b); };
#else
    auto bitsAt = [](const char16_t*) { return 0u; };
#endif
    return textscan::Bits(text, i, bitsAt, [=](char16_t c) { return c == a || c == b; });
}

// How often a and b occur in text.
struct CUnitCounts
{
    std::size_t a = 0;
    std::size_t b = 0;
};
CUnitCounts CountUnits(std::u16string_view text, char16_t a, char16_t b);
