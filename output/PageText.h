#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "output/TextScan.h"
#include "platform/CString.h"

// Pieces of text shared by the markup and the document-ready script.
//
// Large fragments are written in two steps: each piece of text is first put into a CTextLength
// to learn its exact length, then the text is lengthened by that much once and the same pieces
// are put into a CTextCursor there. The Put functions below take either.

// Counts the units that the pieces put into it take.
class CTextLength
{
public:
    template <std::size_t N> void Put(const char16_t (&)[N]) { m_nLength += N - 1; }
    void Put(std::u16string_view text) { m_nLength += text.size(); }
    void Put(char16_t) { ++m_nLength; }
    void PutUnits(std::size_t count) { m_nLength += count; }
    std::size_t Length() const { return m_nLength; }

private:
    std::size_t m_nLength = 0;
};

// An upper bound of the units that the pieces put into it take, found without looking at the
// texts that are written otherwise: none of them grows more than kGrowth times.
class CTextBound : public CTextLength
{
public:
    static constexpr std::size_t kGrowth = 6;
    void PutEscaped(std::u16string_view text) { PutUnits(kGrowth * text.size()); }
};

// Copies pieces into room the caller has made beforehand. Most pieces are a few units long, so
// they are copied in place, in two overlapping moves of a fixed size, rather than by a call.
class CTextCursor
{
public:
    explicit CTextCursor(char16_t* position) : m_pPosition(position) {}
    template <std::size_t N> void Put(const char16_t (&literal)[N])
    {
        std::memcpy(m_pPosition, literal, (N - 1) * sizeof(char16_t));
        m_pPosition += N - 1;
    }
    void Put(std::u16string_view text)
    {
        Copy(text.data(), text.size());
        m_pPosition += text.size();
    }
    void Put(char16_t ch) { *m_pPosition++ = ch; }
    char16_t* Position() const { return m_pPosition; }

private:
    template <std::size_t Units> void CopyEnds(const char16_t* from, std::size_t n)
    {
        std::memcpy(m_pPosition, from, Units * sizeof(char16_t));
        std::memcpy(m_pPosition + n - Units, from + n - Units, Units * sizeof(char16_t));
    }
    void Copy(const char16_t* from, std::size_t n)
    {
        if (n > 16)
            std::memcpy(m_pPosition, from, n * sizeof(char16_t));
        else if (n >= 8)
            CopyEnds<8>(from, n);
        else if (n >= 4)
            CopyEnds<4>(from, n);
        else if (n >= 2)
            CopyEnds<2>(from, n);
        else if (n == 1)
            *m_pPosition = *from;
    }

    char16_t* m_pPosition;
};

// Lengthens out by count units and returns where they begin, for a CTextCursor to fill.
inline char16_t* Extend(std::u16string& out, std::size_t count)
{
    const std::size_t at = out.size();
    out.resize(at + count);
    return out.data() + at;
}

// Lengthens out by up to count units: write fills them from where they begin and returns where
// it stopped, and out keeps what lies before that. Where the library allows it the room is not
// cleared first, since write puts every unit it keeps before anything reads it; for the markup
// of a large gallery the clearing was a twentieth of the work.
template <class Write>
__attribute__((always_inline)) inline void AppendWritten(std::u16string& out, std::size_t count,
                                                         Write write)
{
    const std::size_t at = out.size();
#if defined(__cpp_lib_string_resize_and_overwrite)
    out.resize_and_overwrite(at + count, [&](char16_t* p, std::size_t)
                             { return std::size_t(write(p + at) - p); });
#else
    out.resize(at + count);
    out.resize(std::size_t(write(out.data() + at) - out.data()));
#endif
}

// The description as a caption shows it: every LF becomes "<br>", every CR is dropped. Captions
// are a few dozen units with a line end or two, so the line ends are found sixteen units a step
// and the pieces between them put in place, with no call per piece.
template <class Sink>
__attribute__((always_inline)) inline void PutCaptionDescription(Sink& out,
                                                                 std::u16string_view description)
{
    const char16_t* const p = description.data();
    const std::size_t n = description.size();
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; i += 16)
        for (unsigned ends = EitherUnitBits(description, i, u'\r', u'\n'); ends != 0;
             ends &= ends - 1)
        {
            const std::size_t at = i + std::size_t(__builtin_ctz(ends));
            out.Put(std::u16string_view(p + start, at - start));
            if (p[at] == u'\n')
                out.Put(u"<br>");
            start = at + 1;
        }
    out.Put(std::u16string_view(p + start, n - start));
}

// The length of the caption, counted without walking its pieces.
inline void PutCaptionDescription(CTextLength& out, std::u16string_view description)
{
    const CUnitCounts ends = CountUnits(description, u'\n', u'\r');
    out.PutUnits(description.size() - ends.b + 3 * ends.a);
}

// A title as the value of a double-quoted attribute: its quotes are written "&quot;", so that the
// attribute ends where the markup ends it. Everything else stays, markup and references included.
template <class Sink>
__attribute__((always_inline)) inline void PutAttributeText(Sink& out, std::u16string_view text)
{
    std::size_t start = 0;
    for (std::size_t at = FindUnit(text, u'"'); at != text.npos; at = FindUnit(text, u'"', start))
    {
        out.Put(text.substr(start, at - start));
        out.Put(u"&quot;");
        start = at + 1;
    }
    out.Put(text.substr(start));
}

namespace pagetext
{
template <bool Caption, class Sink>
void PutScriptText(Sink& out, std::u16string_view text, char16_t before)
{
    std::size_t start = 0;
    if (before == u'<' && !text.empty() && text[0] == u'/')
    {
        out.Put(u"\\/");
        start = 1;
    }
    // Every unit is looked at once: the marked units of each step are taken in order, but for
    // those that a unit before them already wrote.
    for (std::size_t i = start; i < text.size(); i += 16)
    {
        for (unsigned bits = ScriptSpecialBits(text, i); bits != 0; bits &= bits - 1)
        {
            const std::size_t at = i + std::size_t(__builtin_ctz(bits));
            if (at < start)
                continue;
            out.Put(text.substr(start, at - start));
            start = at + 1;
            switch (text[at])
            {
            case u'\\':
                out.Put(u"\\\\");
                break;
            case u'"':
                out.Put(u"\\\"");
                break;
            case u'\r':
                if (!Caption)
                    out.Put(u"\\r");
                break;
            case u'\n':
                if constexpr (Caption)
                    out.Put(u"<br>");
                else
                    out.Put(u"\\n");
                break;
            case u'<':
            {
                // A caption drops its CRs, so "<", CR, "/" shows as "</" as well.
                std::size_t next = at + 1;
                while (Caption && next < text.size() && text[next] == u'\r')
                    ++next;
                if (next < text.size() && text[next] == u'/')
                {
                    out.Put(u"<\\/");
                    start = next + 1;
                }
                else
                    out.Put(u'<');
                break;
            }
            default:
                if (text[at] == u'\u2028')
                    out.Put(u"\\u2028");
                else
                    out.Put(u"\\u2029");
                break;
            }
        }
    }
    out.Put(text.substr(start));
}
} // namespace pagetext

// The text as the inside of a double-quoted script string literal whose value is exactly the
// text: backslash, quote and the line terminators are escaped, and "</" is written "<\/" so that
// the literal cannot end the page's script element. before is the unit the literal holds just
// ahead of the text, when the text continues one already put.
template <class Sink> void PutScriptString(Sink& out, std::u16string_view text, char16_t before = 0)
{
    // Most texts are short and have nothing to escape: those are told in one step, here.
    if (text.size() <= 16 &&
        (text.empty() || ((before != u'<' || text[0] != u'/') && ScriptSpecialBits(text, 0) == 0)))
        out.Put(text);
    else
        pagetext::PutScriptText<false>(out, text, before);
}

// The caption of the description (as PutCaptionDescription makes it) as the inside of a script
// string literal, as PutScriptString writes it.
template <class Sink> void PutScriptCaption(Sink& out, std::u16string_view description)
{
    pagetext::PutScriptText<true>(out, description, 0);
}

inline void PutScriptString(CTextBound& out, std::u16string_view text, char16_t = 0)
{
    out.PutEscaped(text);
}

inline void PutScriptCaption(CTextBound& out, std::u16string_view description)
{
    out.PutEscaped(description);
}

// The two texts above appended to out.
void AppendCaptionDescription(std::u16string& out, std::u16string_view description);
void AppendScriptStringContent(std::u16string& out, std::u16string_view text);

// The text as the inside of a single-quoted script string literal whose value is exactly the
// text: backslash, quote and the line terminators are escaped, and every "<" is written "\x3C",
// so that the literal can neither end early nor end the page's script element. A text without
// those characters is appended as it is.
void AppendSingleQuotedScriptString(std::u16string& out, std::u16string_view text);
