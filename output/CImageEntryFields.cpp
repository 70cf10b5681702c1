#include "output/CImageEntryFields.h"

#include <algorithm>

#include "output/TextScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
using CMarks = CImageEntryFields::CMarks;

#if defined(__SSE2__)
// One bit for each of the sixteen units from p that the scan must stop at: the bars and, when
// marks are wanted, what the first three fields note.
template <bool Marks> unsigned Hits(const char16_t* p)
{
    auto hits = [](__m128i v)
    {
        __m128i hit = _mm_cmpeq_epi16(v, _mm_set1_epi16(short(u'|')));
        if constexpr (Marks)
            hit = _mm_or_si128(
                _mm_or_si128(hit, _mm_cmpeq_epi16(v, _mm_set1_epi16(short(u'"')))),
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(short(u'\r'))),
                                          _mm_cmpeq_epi16(v, _mm_set1_epi16(short(u'\n')))),
                             _mm_cmpeq_epi16(v, _mm_set1_epi16(short(u':')))));
        return hit;
    };
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(hits(lo), hits(hi))));
}
#endif

// The pass over one entry. Everything it keeps is a local of its own, so that it stays in
// registers rather than being stored at every unit it stops at.
template <bool WithMarks>
void SplitFields(std::u16string_view text, std::u16string_view (&fields)[5], CMarks* marks)
{
    const char16_t* const p = text.data();
    const std::size_t n = text.size();
    std::size_t bars[5];
    int found = 0;
    std::size_t fieldStart = 0;
    std::size_t quotes = 0, lfs = 0, crs = 0;
    bool colonSlash = false;
    std::uint32_t lineEnds[CMarks::kKeptLineEnds];

    auto take = [&](std::size_t at)
    {
        const char16_t c = p[at];
        if (c == u'|')
        {
            bars[found++] = at;
            fieldStart = at + 1;
            return;
        }
        if constexpr (WithMarks)
        {
            if (c == u'"')
                quotes += found == 1;
            else if (c == u':')
                colonSlash |= found == 0 && at + 1 < n && p[at + 1] == u'/';
            else if ((c == u'\n' || c == u'\r') && found == 2)
            {
                const std::size_t k = lfs + crs;
                if (k < CMarks::kKeptLineEnds)
                    lineEnds[k] = std::uint32_t(at - fieldStart);
                ++(c == u'\n' ? lfs : crs);
            }
        }
    };
    auto takeAll = [&](unsigned mask, std::size_t base)
    {
        for (; mask != 0 && found < 5; mask &= mask - 1)
            take(base + std::size_t(__builtin_ctz(mask)));
    };

    std::size_t i = 0;
#if defined(__SSE2__)
    // Entries run to a hundred units with a few bars: sixteen units a step, one mask bit each.
    // Past the third field only the bars matter.
    for (; found < 3 && i + 16 <= n; i += 16)
        takeAll(Hits<WithMarks>(p + i), i);
    for (; found < 5 && i + 16 <= n; i += 16)
        takeAll(Hits<false>(p + i), i);
    // The rest is the last sixteen units again, with those already scanned left out.
    if (found < 5 && i < n && n >= 16)
    {
        const std::size_t from = n - 16;
        const unsigned seen = (1u << (i - from)) - 1;
        takeAll((found < 3 ? Hits<WithMarks>(p + from) : Hits<false>(p + from)) & ~seen, from);
        i = n;
    }
#endif
    for (; found < 5 && i < n; ++i)
        take(i);

    std::size_t start = 0;
    for (int k = 0; k < found; ++k)
    {
        fields[k] = std::u16string_view(p + start, bars[k] - start);
        start = bars[k] + 1;
    }
    if (found < 5)
        fields[found] = std::u16string_view(p + start, n - start);
    if constexpr (WithMarks)
    {
        marks->titleQuotes = quotes;
        marks->descriptionLFs = lfs;
        marks->descriptionCRs = crs;
        marks->fileColonSlash = colonSlash;
        std::copy_n(lineEnds, std::min(lfs + crs, CMarks::kKeptLineEnds), marks->lineEnds);
        // Only the last separator counts, and a path holds many: it is looked for from the end.
        marks->fileSeparator = FindLastEitherUnit(fields[0], u'\\', u'/');
    }
}
} // namespace

CImageEntryFields::CImageEntryFields(const CString& entry)
{
    SplitFields<false>(entry.View(), m_fields, nullptr);
}

CImageEntryFields::CImageEntryFields(const CString& entry, CMarks& marks)
{
    SplitFields<true>(entry.View(), m_fields, &marks);
}
