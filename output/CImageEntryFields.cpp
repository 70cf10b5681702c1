#include "output/CImageEntryFields.h"

#include <algorithm>

#include "output/TextScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
using CFileMarks = CImageEntryFields::CFileMarks;
using CMarks = CImageEntryFields::CMarks;

// What a pass notes besides the bars: nothing, the file name's marks, or all the markup's.
enum Noted
{
    kBars,
    kFile,
    kAll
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
        if constexpr (What == kAll)
            hit = _mm_or_si128(_mm_or_si128(hit, is(u'"')), _mm_or_si128(is(u'\r'), is(u'\n')));
        return hit;
    };
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(hits(lo), hits(hi))));
}

// One bit for each of the sixteen units from p that are c.
__attribute__((always_inline)) inline unsigned UnitBits(const char16_t* p, char16_t c)
{
    const __m128i unit = _mm_set1_epi16(short(c));
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    return unsigned(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(lo, unit), _mm_cmpeq_epi16(hi, unit))));
}
#endif

// The pass over one entry. Everything it keeps is a local of its own, so that it stays in
// registers rather than being stored at every unit it stops at.
template <Noted What, class Marks>
void SplitFields(std::u16string_view text, std::u16string_view (&fields)[5], Marks* marks)
{
    const char16_t* const p = text.data();
    const std::size_t n = text.size();
    // The fields that What looks into: the file name, or the first four.
    constexpr int kNoted = What == kAll ? 4 : What == kFile ? 1 : 0;
    std::size_t bars[5];
    int found = 0;
    std::size_t fieldStart = 0;
    std::size_t quotes = 0, lfs = 0, crs = 0;
    bool colonSlash = false, urlColon = false;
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
        if constexpr (What != kBars)
        {
            if (c == u':')
            {
                colonSlash |= found == 0 && at + 1 < n && p[at + 1] == u'/';
                urlColon |= found == 3;
            }
        }
        if constexpr (What == kAll)
        {
            if (c == u'"')
                quotes += found == 1;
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
    // The bars and, within the file name, the colons of sixteen units from base, with those
    // before skip left out: each kind is taken from its own mask, so that a bar costs no test of
    // what it is.
    auto takeBars = [&](std::size_t base, unsigned skip)
    {
        unsigned barBits = UnitBits(p + base, u'|') & ~skip;
        if (What == kFile && found == 0)
        {
            unsigned colons = UnitBits(p + base, u':') & ~skip & ((barBits & -barBits) - 1);
            for (; colons != 0; colons &= colons - 1)
            {
                const std::size_t at = base + std::size_t(__builtin_ctz(colons));
                colonSlash |= at + 1 < n && p[at + 1] == u'/';
            }
        }
        for (; barBits != 0 && found < 5; barBits &= barBits - 1)
            bars[found++] = base + std::size_t(__builtin_ctz(barBits));
    };
    // Entries run to a hundred units with a few bars: sixteen units a step, one mask bit each.
    // Past the fields noted only the bars matter.
    if constexpr (What != kAll)
    {
        for (; found < 5 && i + 16 <= n; i += 16)
            takeBars(i, 0);
        if (found < 5 && i < n && n >= 16)
        {
            takeBars(n - 16, (1u << (i - (n - 16))) - 1);
            i = n;
        }
    }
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
    if constexpr (What == kAll)
    {
        marks->urlColon = urlColon;
        marks->titleQuotes = quotes;
        marks->descriptionLFs = lfs;
        marks->descriptionCRs = crs;
        std::copy_n(lineEnds, std::min(lfs + crs, CMarks::kKeptLineEnds), marks->lineEnds);
    }
}
} // namespace

CImageEntryFields::CImageEntryFields(const CString& entry)
{
    SplitFields<kBars, CFileMarks>(entry.View(), m_fields, nullptr);
}

CImageEntryFields::CImageEntryFields(const CString& entry, CFileMarks& marks)
{
    SplitFields<kFile>(entry.View(), m_fields, &marks);
}

CImageEntryFields::CImageEntryFields(const CString& entry, CMarks& marks)
{
    SplitFields<kAll>(entry.View(), m_fields, &marks);
}
