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
    return start >= text.size() ? std::u16string_view::npos : Scan<false>(text, ch, ch, start);
}

std::size_t FindEitherUnit(std::u16string_view text, char16_t a, char16_t b, std::size_t start)
{
    return start >= text.size() ? std::u16string_view::npos : Scan<true>(text, a, b, start);
}
