#include "output/CImageEntryFields.h"

#include "output/TextScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
using CFileMarks = CImageEntryFields::CFileMarks;

// What a pass notes besides the bars: nothing, or the file name's marks.
enum Noted
{
    kBars,
    kFile
};

#if defined(__SSE2__)
// One bit for each of the sixteen units from p that the scan must stop at: the bars and what the
// fields noted look for.
template <Noted What> __attribute__((always_inline)) inline unsigned Hits(const char16_t* p)
{
    auto hits = [](__m128i v)
    {
        auto is = [&](char16_t c) { return _mm_cmpeq_epi16(v, _mm_set1_epi16(short(c))); };
        __m128i hit = is(u'|');
        if constexpr (What != kBars)
            hit = _mm_or_si128(hit, is(u':'));
        return hit;
    };
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(hits(lo), hits(hi))));
}
#endif

// The pass over one entry. Everything it keeps is a local of its own, so that it stays in
// registers rather than being stored at every unit it stops at.
template <Noted What>
void SplitFields(std::u16string_view text, std::u16string_view (&fields)[5], CFileMarks* marks)
{
    const char16_t* const p = text.data();
    const std::size_t n = text.size();
    // The fields that What looks into: the file name, or none.
    constexpr int kNoted = What == kFile ? 1 : 0;
    std::size_t bars[5];
    int found = 0;
    bool colonSlash = false;

    auto take = [&](std::size_t at)
    {
        const char16_t c = p[at];
        if (c == u'|')
        {
            bars[found++] = at;
            return;
        }
        if constexpr (What != kBars)
        {
            if (c == u':')
                colonSlash |= found == 0 && at + 1 < n && p[at + 1] == u'/';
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
    // Past the fields noted only the bars matter.
    for (; found < kNoted && i + 16 <= n; i += 16)
        takeAll(Hits<What>(p + i), i);
    for (; found < 5 && i + 16 <= n; i += 16)
        takeAll(Hits<kBars>(p + i), i);
    // The rest is the last sixteen units again, with those already scanned left out.
    if (found < 5 && i < n && n >= 16)
    {
        const std::size_t from = n - 16;
        const unsigned seen = (1u << (i - from)) - 1;
        takeAll((found < kNoted ? Hits<What>(p + from) : Hits<kBars>(p + from)) & ~seen, from);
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
    if constexpr (What != kBars)
    {
        marks->fileColonSlash = colonSlash;
        // Only the last separator counts, and a path holds many: it is looked for from the end.
        marks->fileSeparator = FindLastEitherUnit(fields[0], u'\\', u'/');
    }
}
} // namespace

CImageEntryFields::CImageEntryFields(const CString& entry)
{
    SplitFields<kBars>(entry.View(), m_fields, nullptr);
}

CImageEntryFields::CImageEntryFields(const CString& entry, CFileMarks& marks)
{
    SplitFields<kFile>(entry.View(), m_fields, &marks);
}
