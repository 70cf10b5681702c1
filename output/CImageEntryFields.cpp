#include "output/CImageEntryFields.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

CImageEntryFields::CImageEntryFields(const CString& entry)
{
    // One pass over the entry finds the bars that end the five fields.
    const std::u16string_view text = entry.View();
    const char16_t* p = text.data();
    const std::size_t n = text.size();
    std::size_t bars[5];
    int found = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i bar = _mm_set1_epi16(short(u'|'));
    // Entries run to a hundred units with a few bars: sixteen units a step, one mask bit each.
    for (; found < 5 && i + 16 <= n; i += 16)
    {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmpeq_epi16(lo, bar), _mm_cmpeq_epi16(hi, bar))));
        for (; mask != 0 && found < 5; mask &= mask - 1)
            bars[found++] = i + std::size_t(__builtin_ctz(mask));
    }
    for (; found < 5 && i + 8 <= n; i += 8)
    {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Two mask bits per unit: keep the low one.
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, bar))) & 0x5555u;
        for (; mask != 0 && found < 5; mask &= mask - 1)
            bars[found++] = i + std::size_t(__builtin_ctz(mask)) / 2;
    }
#endif
    for (; found < 5 && i < n; ++i)
        if (p[i] == u'|')
            bars[found++] = i;
    std::size_t start = 0;
    for (int k = 0; k < found; ++k)
    {
        m_fields[k] = std::u16string_view(p + start, bars[k] - start);
        start = bars[k] + 1;
    }
    if (found < 5)
        m_fields[found] = std::u16string_view(p + start, n - start);
}
