#include "output/CImageEntryFields.h"

#include "output/TextScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
using CFileMarks = CImageEntryFields::CFileMarks;

#if defined(__SSE2__)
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

// The pass over one entry, which notes the file name's marks too when marks is given. Everything
// it keeps is a local of its own, so that it stays in registers rather than being stored at every
// unit it stops at.
template <bool File>
void SplitFields(std::u16string_view text, std::u16string_view (&fields)[5], CFileMarks* marks)
{
    const char16_t* const p = text.data();
    const std::size_t n = text.size();
    std::size_t bars[5];
    int found = 0;
    bool colonSlash = false;

    std::size_t i = 0;
#if defined(__SSE2__)
    // Entries run to a hundred units with a few bars: sixteen units a step, one mask bit each,
    // the bars and, within the file name, the colons each from a mask of its own, so that a unit
    // found costs no test of what it is. Units before skip are left out.
    auto step = [&](std::size_t base, unsigned skip)
    {
        unsigned barBits = UnitBits(p + base, u'|') & ~skip;
        if (File && found == 0)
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
    for (; found < 5 && i + 16 <= n; i += 16)
        step(i, 0);
    // The rest is the last sixteen units again, with those already scanned left out.
    if (found < 5 && i < n && n >= 16)
    {
        step(n - 16, (1u << (i - (n - 16))) - 1);
        i = n;
    }
#endif
    for (; found < 5 && i < n; ++i)
    {
        if (p[i] == u'|')
            bars[found++] = i;
        else if (File && found == 0 && p[i] == u':')
            colonSlash |= i + 1 < n && p[i + 1] == u'/';
    }

    std::size_t start = 0;
    for (int k = 0; k < found; ++k)
    {
        fields[k] = std::u16string_view(p + start, bars[k] - start);
        start = bars[k] + 1;
    }
    if (found < 5)
        fields[found] = std::u16string_view(p + start, n - start);
    if constexpr (File)
    {
        marks->fileColonSlash = colonSlash;
        // Only the last separator counts, and a path holds many: it is looked for from the end.
        marks->fileSeparator = FindLastEitherUnit(fields[0], u'\\', u'/');
    }
}
} // namespace

CImageEntryFields::CImageEntryFields(const CString& entry)
{
    SplitFields<false>(entry.View(), m_fields, nullptr);
}

CImageEntryFields::CImageEntryFields(const CString& entry, CFileMarks& marks)
{
    SplitFields<true>(entry.View(), m_fields, &marks);
}
