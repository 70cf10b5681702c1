/*
 * Finds or counts one or two code units in UTF-16 text, in SSE2 blocks of eight where the build
 * has them and unit by unit otherwise. A block comparison becomes a byte mask in which each
 * matching unit sets two adjacent bits, so bit positions are halved to get unit positions. Blocks
 * stay inside the text: what is left over is walked singly, or covered by a full block that
 * overlaps units already tested, whose bits are then discarded. No state is kept between calls,
 * and a search without a match returns npos.
 */
#include "output/TextScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
template <bool Two>
std::size_t Scan(std::u16string_view text, char16_t a, char16_t b, std::size_t i)
{
    const std::size_t n = text.size();
    const char16_t* p = text.data();
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(short(a));
    const __m128i vb = _mm_set1_epi16(short(b));
    for (; i + 8 <= n; i += 8)
    {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hit = _mm_cmpeq_epi16(chunk, va);
        if (Two)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(chunk, vb));
        // The lowest set bit belongs to the first match: a hit in lane 3 sets bits 6 and 7, and 6
        // / 2 gives 3.
        if (const int mask = _mm_movemask_epi8(hit))
            return i + std::size_t(__builtin_ctz(unsigned(mask))) / 2;
    }
#endif
    for (; i < n; ++i)
        if (p[i] == a || (Two && p[i] == b))
            return i;
    return std::u16string_view::npos;
}

} // namespace

std::size_t FindUnit(std::u16string_view text, char16_t ch, std::size_t start)
{
    // A start at or past the end is no match, so a caller may resume at one past a match on the
    // last unit.
    return start >= text.size() ? std::u16string_view::npos : Scan<false>(text, ch, ch, start);
}

std::size_t FindEitherUnit(std::u16string_view text, char16_t a, char16_t b, std::size_t start)
{
    return start >= text.size() ? std::u16string_view::npos : Scan<true>(text, a, b, start);
}

std::size_t FindUnitPair(std::u16string_view text, char16_t a, char16_t b, std::size_t start)
{
    const std::size_t n = text.size();
    const char16_t* p = text.data();
    std::size_t i = start;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(short(a));
    const __m128i vb = _mm_set1_epi16(short(b));
    auto pairs = [&](std::size_t at)
    {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 1));
        return unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(here, va), _mm_cmpeq_epi16(next, vb))));
    };
    // Nine units are needed because the second load begins one unit later; it also finds a pair
    // that straddles two blocks.
    for (; i + 9 <= n; i += 8)
        if (const unsigned mask = pairs(i))
            return i + std::size_t(__builtin_ctz(mask)) / 2;
    // The pairs left are among the last eight, tested again in one step without those before i.
    if (n >= 9 && i + 1 < n)
    {
        // With n = 12 and i = 8 the block tests pairs starting at 3 to 10, and the shift by 10
        // bits drops those before 8. A pair at 9 then has its lowest bit at 2, giving 8 + 1.
        const unsigned mask = pairs(n - 9) >> (2 * (i - (n - 9)));
        return mask ? i + std::size_t(__builtin_ctz(mask)) / 2 : std::u16string_view::npos;
    }
#endif
    for (; i + 1 < n; ++i)
        if (p[i] == a && p[i + 1] == b)
            return i;
    return std::u16string_view::npos;
}

std::size_t FindLastEitherUnit(std::u16string_view text, char16_t a, char16_t b)
{
    const char16_t* p = text.data();
    std::size_t i = text.size();
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(short(a));
    const __m128i vb = _mm_set1_epi16(short(b));
    auto hits = [&](std::size_t at)
    {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        return unsigned(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(chunk, va), _mm_cmpeq_epi16(chunk, vb))));
    };
    // Blocks are taken from the end, so the highest set bit marks the last match.
    for (; i >= 8; i -= 8)
        if (const unsigned mask = hits(i - 8))
            return i - 8 + std::size_t(31 - __builtin_clz(mask)) / 2;
    // The units left are the first ones, tested again in one step without those from i on.
    if (text.size() >= 8 && i > 0)
    {
        // Here i is 1 to 7; for 11 units it is 3, and the low six bits keep units 0 to 2.
        const unsigned mask = hits(0) & ((1u << (2 * i)) - 1);
        return mask ? std::size_t(31 - __builtin_clz(mask)) / 2 : std::u16string_view::npos;
    }
#endif
    for (; i > 0; --i)
        if (p[i - 1] == a || p[i - 1] == b)
            return i - 1;
    return std::u16string_view::npos;
}

// The counts are independent, so equal a and b would both count the same units.
CUnitCounts CountUnits(std::u16string_view text, char16_t a, char16_t b)
{
    const std::size_t n = text.size();
    const char16_t* p = text.data();
    CUnitCounts counts;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Each hit subtracts -1 from its 16-bit lane; the lanes are added up before any can overflow.
    // No population count: without it in the target's instruction set it is a library call.
    const __m128i va = _mm_set1_epi16(short(a));
    const __m128i vb = _mm_set1_epi16(short(b));
    const __m128i ones = _mm_set1_epi16(1);
    auto total = [&](__m128i lanes)
    {
        // Adds neighbouring lanes into 32-bit sums, reading them as signed, so a lane must not
        // exceed 32767.
        const __m128i sums = _mm_madd_epi16(lanes, ones);
        alignas(16) int parts[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(parts), sums);
        return std::size_t(parts[0]) + std::size_t(parts[1]) + std::size_t(parts[2]) +
               std::size_t(parts[3]);
    };
    while (i + 8 <= n)
    {
        __m128i hitsA = _mm_setzero_si128();
        __m128i hitsB = _mm_setzero_si128();
        // A lane gains at most one per block, so it ends at 16384 or less.
        for (int block = 0; block < 16384 && i + 8 <= n; ++block, i += 8)
        {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            hitsA = _mm_sub_epi16(hitsA, _mm_cmpeq_epi16(chunk, va));
            hitsB = _mm_sub_epi16(hitsB, _mm_cmpeq_epi16(chunk, vb));
        }
        counts.a += total(hitsA);
        counts.b += total(hitsB);
    }
#endif
    for (; i < n; ++i)
    {
        counts.a += p[i] == a;
        counts.b += p[i] == b;
    }
    return counts;
}
