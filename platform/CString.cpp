/*
 * Implements a UTF-16 string: conversion to and from UTF-8, case mapping, searching, cutting,
 * trimming and printf-style formatting. Positions and lengths count UTF-16 units, so a character
 * above U+FFFF counts as two; case mapping and comparison join surrogate pairs first. Formatting
 * goes from Format or AppendFormat through their va_list forms to AppendFormatted, which copies
 * plain text and hands directives to AppendConversion. That parses one with ReadDirective, then
 * passes numbers to snprintf and pads text itself.
 */
#include "platform/CString.h"

#include <QChar>

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace
{
bool IsSpace(WCHAR ch)
{
    return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n' || ch == u'\v' || ch == u'\f' ||
           ch == 0x00A0 || ch == 0x3000 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 ||
           ch == 0x2029 || ch == 0x1680 || ch == 0x205F || ch == 0x202F || ch == 0x0085;
}

// Maps in place and keeps the length: a pair is replaced when its result is again a pair, and a
// single unit when the result fits one unit; otherwise the text stays as it is.
template <typename Map> void MapCase(std::u16string& s, Map map)
{
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const char16_t c = s[i];
        if (c < 0x80)
        {
            s[i] = char16_t(map(c));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
        {
            const char32_t cp = QChar::surrogateToUcs4(c, s[i + 1]);
            const char32_t m = map(cp);
            if (m > 0xFFFF)
            {
                s[i] = QChar::highSurrogate(m);
                s[i + 1] = QChar::lowSurrogate(m);
            }
            ++i;
            continue;
        }
        const char32_t m = map(c);
        if (m <= 0xFFFF)
            s[i] = char16_t(m);
    }
}

// Moves i past the code point it returns, by 2 for a surrogate pair and by 1 otherwise; a lone
// surrogate is returned as it is. The caller must make sure that i is inside s.
char32_t NextCodePoint(std::u16string_view s, std::size_t& i)
{
    const char16_t c = s[i++];
    if (QChar::isHighSurrogate(c) && i < s.size() && QChar::isLowSurrogate(s[i]))
        return QChar::surrogateToUcs4(c, s[i++]);
    return c;
}

// One C conversion through snprintf, with a buffer as large as the result needs.
template <typename T>
void AppendConverted(std::u16string& out, const std::string& directive, T value)
{
    char buf[256];
    // snprintf returns the full length even when it had to cut, so n tells whether buf sufficed:
    // 255 characters fit beside the terminating NUL, 256 need the second call.
    const int n = std::snprintf(buf, sizeof buf, directive.c_str(), value);
    if (n < 0)
        return;
    if (std::size_t(n) < sizeof buf)
    {
        out.append(buf, buf + n);
        return;
    }
    std::string big(std::size_t(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), directive.c_str(), value);
    out.append(big.begin(), big.begin() + n);
}

// The small printf engine behind Format. Conversions follow C; %s takes UTF-16 text because every
// text of the system is UTF-16. The arguments travel as a pointer to one va_list, so that each
// step below takes its values from the same list.

// One directive after its "%": flags, width, precision and length as C reads them.
struct FormatDirective
{
    enum class Length
    {
        None,
        H,
        HH,
        L,
        LL,
        Z,
        I64
    };
    // The flags, width and precision again, as text for snprintf ("%-08.3" and so on).
    std::string printf = "%";
    // Here and in precision, -1 stands for not given.
    int width = -1;
    int precision = -1;
    Length length = Length::None;

    bool LeftAligned() const { return printf.find('-') != std::string::npos; }
};

// Leaves p behind the digits and copies them into printf as well. Without digits the result is 0,
// so "%.s" has precision 0, as in C.
int ReadCount(const char16_t*& p, std::string& printf)
{
    int n = 0;
    while (*p >= u'0' && *p <= u'9')
    {
        n = n * 10 + int(*p - u'0');
        printf += char(*p++);
    }
    return n;
}

// Reads flags, width and precision ("*" takes an int argument), then the length modifier.
FormatDirective ReadDirective(const char16_t*& p, va_list* args)
{
    FormatDirective d;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
        d.printf += char(*p++);
    if (*p == u'*')
    {
        d.width = va_arg(*args, int);
        // A negative argument brings its own minus sign: -8 turns the text into "%-8", which
        // snprintf and LeftAligned both read as left alignment.
        d.printf += std::to_string(d.width);
        ++p;
    }
    else if (*p >= u'0' && *p <= u'9')
        d.width = ReadCount(p, d.printf);
    if (*p == u'.')
    {
        d.printf += '.';
        ++p;
        if (*p == u'*')
        {
            d.precision = va_arg(*args, int);
            d.printf += std::to_string(d.precision);
            ++p;
        }
        else
            d.precision = ReadCount(p, d.printf);
    }
    using Length = FormatDirective::Length;
    if (*p == u'h')
    {
        ++p;
        d.length = *p == u'h' ? (++p, Length::HH) : Length::H;
    }
    else if (*p == u'l')
    {
        ++p;
        d.length = *p == u'l' ? (++p, Length::LL) : Length::L;
    }
    else if (*p == u'z')
    {
        ++p;
        d.length = Length::Z;
    }
    else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4')
    {
        p += 3;
        d.length = Length::I64;
    }
    return d;
}

// d i u x X o: the argument is read at its declared length, narrowed as C narrows it, and
// printed through the long long form of the conversion.
void AppendInteger(std::u16string& out, const FormatDirective& d, char16_t conv, va_list* args)
{
    using Length = FormatDirective::Length;
    const bool isSigned = conv == u'd' || conv == u'i';
    // The type given to va_arg must fit what the caller passed, or this and later arguments are
    // misread. An unsigned int is widened with zeros, so "%x" of 0xFFFFFFFF prints ffffffff and
    // not 16 digits.
    long long v;
    if (d.length == Length::LL || d.length == Length::I64)
        v = va_arg(*args, long long);
    else if (d.length == Length::L)
        v = isSigned ? va_arg(*args, long) : long(va_arg(*args, unsigned long));
    else if (d.length == Length::Z)
        v = (long long)va_arg(*args, std::size_t);
    else
        v = isSigned ? va_arg(*args, int) : (long long)va_arg(*args, unsigned int);
    // Short and char arguments arrive as int and are cut back here: 70000 under "%hd" gives 4464,
    // 300 under "%hhu" gives 44.
    if (d.length == Length::H)
        v = isSigned ? (long long)(short)v : (long long)(unsigned short)v;
    else if (d.length == Length::HH)
        v = isSigned ? (long long)(signed char)v : (long long)(unsigned char)v;
    // v is a long long by now whatever the argument was, so the directive gets "ll" in place of
    // its own length, which ReadDirective kept out of the text.
    AppendConverted(out, d.printf + "ll" + char(conv), v);
}

void AppendPadded(std::u16string& out, std::u16string_view text, std::size_t width, bool left)
{
    const std::size_t pad = width > text.size() ? width - text.size() : 0;
    if (!left)
        out.append(pad, u' ');
    out += text;
    if (left)
        out.append(pad, u' ');
}

// %s and %S take UTF-16 text, %hs UTF-8; a null pointer prints "(null)". A negative width from
// "*" aligns left, as C does.
void AppendText(std::u16string& out, const FormatDirective& d, va_list* args)
{
    std::u16string text;
    if (d.length == FormatDirective::Length::H)
    {
        const char* a = va_arg(*args, const char*);
        text = CString::FromUtf8(a ? a : "(null)").Str();
    }
    else
    {
        const char16_t* a = va_arg(*args, const char16_t*);
        text = a ? a : u"(null)";
    }
    // Precision counts UTF-16 units, for "%hs" after the conversion from UTF-8: "%.3s" cuts
    // "abcdef" to "abc".
    if (d.precision >= 0 && std::size_t(d.precision) < text.size())
        text.resize(std::size_t(d.precision));
    const std::size_t width =
        d.width < 0 ? std::size_t(d.width == -1 ? 0 : -d.width) : std::size_t(d.width);
    AppendPadded(out, text, width, d.LeftAligned() || d.width < -1);
}

// Appends one conversion; false when the format ends inside the directive.
bool AppendConversion(std::u16string& out, const char16_t*& p, va_list* args)
{
    const FormatDirective d = ReadDirective(p, args);
    const char16_t conv = *p;
    // A format such as "50%" ends here; the caller stops and keeps the output so far, without the
    // unfinished directive.
    if (!conv)
        return false;
    ++p;
    switch (conv)
    {
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X':
    case u'o':
        AppendInteger(out, d, conv, args);
        break;
    case u'f':
    case u'F':
    case u'e':
    case u'E':
    case u'g':
    case u'G':
        AppendConverted(out, d.printf + char(conv), va_arg(*args, double));
        break;
    case u'c':
    {
        // A char16_t is promoted to int in a variable argument list, so it must be read as int.
        const char16_t ch = char16_t(va_arg(*args, int));
        AppendPadded(out, std::u16string_view(&ch, 1), d.width > 1 ? std::size_t(d.width) : 0,
                     d.LeftAligned());
        break;
    }
    case u's':
    case u'S':
        AppendText(out, d, args);
        break;
    case u'p':
        AppendConverted(out, std::string("%p"), va_arg(*args, void*));
        break;
    default:
        // An unknown conversion is printed as "%" and its letter, without its flags and width; no
        // argument is read for the letter.
        out += u'%';
        out += conv;
        break;
    }
    return true;
}

void AppendFormatted(std::u16string& out, const char16_t* fmt, va_list args)
{
    if (!fmt)
        return;
    // A va_list parameter may have decayed from an array to a pointer, so its address need not be
    // a va_list*. The local copy is a true va_list to point to and leaves the caller's list
    // untouched.
    va_list ap;
    va_copy(ap, args);
    for (const char16_t* p = fmt; *p;)
    {
        if (*p != u'%')
        {
            const char16_t* q = p;
            while (*q && *q != u'%')
                ++q;
            out.append(p, std::size_t(q - p));
            p = q;
        }
        else if (p[1] == u'%')
        {
            out += u'%';
            p += 2;
        }
        else if (!AppendConversion(out, ++p, &ap))
            break;
    }
    va_end(ap);
}
} // namespace

namespace platform
{
// QChar leaves a character unchanged when its full mapping takes several characters, also where
// the simple mapping has a single one; those few are mapped here.
char32_t ToLower(char32_t cp)
{
    if (cp < 0x80)
        return (cp >= U'A' && cp <= U'Z') ? cp + 32 : cp;
    if (cp == 0x0130)
        return U'i';
    return QChar::toLower(cp);
}

char32_t ToUpper(char32_t cp)
{
    if (cp < 0x80)
        return (cp >= U'a' && cp <= U'z') ? cp - 32 : cp;
    // These are Greek letters with iota subscript. The capital lies 8 further on, as from U+1F80
    // to U+1F88, and 9 further on for the three below, as from U+1FB3 to U+1FBC.
    if ((cp >= 0x1F80 && cp <= 0x1F87) || (cp >= 0x1F90 && cp <= 0x1F97) ||
        (cp >= 0x1FA0 && cp <= 0x1FA7))
        return cp + 8;
    if (cp == 0x1FB3 || cp == 0x1FC3 || cp == 0x1FF3)
        return cp + 9;
    return QChar::toUpper(cp);
}

// Orders by lower-cased code point, so "_" (0x5F) sorts before "A" (read as 0x61), and a text that
// is the beginning of the other comes first. i and j run separately, since one side may read a
// pair where the other reads a single unit.
int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
    {
        const char32_t ca = ToLower(NextCodePoint(a, i));
        const char32_t cb = ToLower(NextCodePoint(b, j));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    return CompareNoCase(a, b) == 0;
}

bool IsSpace(char16_t ch)
{
    // The leading :: picks the helper in the unnamed namespace; without it the function would call
    // itself.
    return ::IsSpace(ch);
}
} // namespace platform

// Decoding does not stop at bad input: a byte that starts no valid sequence becomes U+FFFD and
// decoding resumes at the next byte. For E2 82 AC the lead byte gives 2, the other two shift in 6
// bits apiece, and the result is U+20AC.
CString CString::FromUtf8(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;)
    {
        const unsigned c = s[i];
        char32_t cp = 0xFFFD;
        std::size_t extra = 0;
        if (c < 0x80)
        {
            cp = c;
        }
        else if ((c & 0xE0) == 0xC0)
        {
            cp = c & 0x1F;
            extra = 1;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            cp = c & 0x0F;
            extra = 2;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            cp = c & 0x07;
            extra = 3;
        }
        else
        {
            out += char16_t(0xFFFD);
            ++i;
            continue;
        }
        bool ok = i + extra < n + (extra ? 0 : 1);
        for (std::size_t k = 1; ok && k <= extra; ++k)
        {
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms are refused, so that no byte sequence other than the shortest one
        // reads as a given character (a hidden "/" or NUL in a name, for instance).
        static constexpr char32_t kShortest[4] = {0, 0x80, 0x800, 0x10000};
        // C0 AF decodes to 0x2F, below the 0x80 that two bytes require, so both bytes end up as
        // U+FFFD. Encoded surrogates and values above U+10FFFF are refused too.
        if (!ok || cp < kShortest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            out += char16_t(0xFFFD);
            ++i;
            continue;
        }
        i += extra + 1;
        if (cp > 0xFFFF)
        {
            // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D and lower ten bits 0x200 give
            // the pair D83D DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        }
        else
            out += char16_t(cp);
    }
    return CString(std::move(out));
}

// A lone surrogate has no UTF-8 form and is written as U+FFFD, so such a text does not survive the
// way to UTF-8 and back.
std::string CString::ToUtf8() const
{
    std::string out;
    out.reserve(m_str.size());
    const std::size_t n = m_str.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        char32_t cp = m_str[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && m_str[i + 1] >= 0xDC00 &&
            m_str[i + 1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (m_str[i + 1] - 0xDC00);
            ++i;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        if (cp < 0x80)
            out += char(cp);
        else if (cp < 0x800)
        {
            // The lead byte holds the upper bits and marks the sequence length: U+00E9 becomes C3
            // A9.
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
        else
        {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

int CString::CompareNoCase(LPCWSTR other) const
{
    return platform::CompareNoCase(m_str, other ? other : u"");
}

CString& CString::MakeLower()
{
    MapCase(m_str, platform::ToLower);
    return *this;
}

CString& CString::MakeUpper()
{
    MapCase(m_str, platform::ToUpper);
    return *this;
}

int CString::Find(WCHAR ch, int start) const
{
    // A start at the very end is refused here, while the overload for text accepts it, so that
    // empty text is found there.
    if (start < 0 || std::size_t(start) >= m_str.size())
        return -1;
    const auto pos = m_str.find(ch, std::size_t(start));
    return pos == std::u16string::npos ? -1 : int(pos);
}

int CString::Find(LPCWSTR sub, int start) const
{
    if (!sub || start < 0 || std::size_t(start) > m_str.size())
        return -1;
    const auto pos = m_str.find(sub, std::size_t(start));
    return pos == std::u16string::npos ? -1 : int(pos);
}

int CString::ReverseFind(WCHAR ch) const
{
    const auto pos = m_str.rfind(ch);
    return pos == std::u16string::npos ? -1 : int(pos);
}

CString CString::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_str.substr(0, std::size_t(count)));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_str.substr(m_str.size() - std::size_t(count)));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    // first is settled before count, as count is limited by what is left after it: Mid(4, 5) of
    // "abcdef" gives "ef".
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_str.substr(std::size_t(first), std::size_t(count)));
}

int CString::Replace(LPCWSTR oldText, LPCWSTR newText)
{
    // Empty text would match at any position without moving the search on, so it is refused.
    if (!oldText || !*oldText)
        return 0;
    // The views may point into this string itself, which stays unchanged until the swap.
    const std::u16string_view from(oldText);
    const std::u16string_view to(newText ? newText : u"");
    std::size_t pos = m_str.find(from);
    if (pos == std::u16string::npos)
        return 0;
    // One pass into a new buffer, so that many replacements stay linear.
    std::u16string out;
    out.reserve(m_str.size());
    std::size_t last = 0;
    int count = 0;
    while (pos != std::u16string::npos)
    {
        out.append(m_str, last, pos - last);
        out += to;
        // The search resumes behind the match in the old text, so inserted text is not searched
        // again: "aa" to "b" in "aaa" gives "ba" and the count 1.
        last = pos + from.size();
        ++count;
        pos = m_str.find(from, last);
    }
    out.append(m_str, last, std::u16string::npos);
    m_str.swap(out);
    return count;
}

int CString::Replace(WCHAR oldCh, WCHAR newCh)
{
    int count = 0;
    for (auto& c : m_str)
        if (c == oldCh)
        {
            c = newCh;
            ++count;
        }
    return count;
}

int CString::Remove(WCHAR ch)
{
    const auto before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return int(before - m_str.size());
}

int CString::Delete(int index, int count)
{
    if (index < 0)
        index = 0;
    // A count past the end removes up to the end; the result is the new length, also when nothing
    // was removed.
    if (count > 0 && index < GetLength())
        m_str.erase(std::size_t(index), std::size_t(count));
    return GetLength();
}

CString& CString::Trim()
{
    // The right end goes first, so that TrimLeft has less text to move.
    return TrimRight().TrimLeft();
}

CString& CString::TrimLeft()
{
    std::size_t i = 0;
    while (i < m_str.size() && IsSpace(m_str[i]))
        ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    std::size_t n = m_str.size();
    while (n > 0 && IsSpace(m_str[n - 1]))
        --n;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimLeft(WCHAR ch)
{
    std::size_t i = 0;
    while (i < m_str.size() && m_str[i] == ch)
        ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimRight(WCHAR ch)
{
    std::size_t n = m_str.size();
    while (n > 0 && m_str[n - 1] == ch)
        --n;
    m_str.resize(n);
    return *this;
}

void CString::Format(LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(LPCWSTR format, va_list args)
{
    // Built apart from m_str, so that arguments may still point into this string's old text while
    // they are read. A null format leaves the string empty.
    std::u16string out;
    AppendFormatted(out, format, args);
    m_str.swap(out);
}

void CString::AppendFormat(LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

void CString::AppendFormatV(LPCWSTR format, va_list args)
{
    // A null format appends nothing.
    AppendFormatted(m_str, format, args);
}
