#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/Types.h"

// A UTF-16 text with value semantics. UTF-8 appears only where texts cross into the operating
// system (paths, the console): FromUtf8 and ToUtf8.
class PLATFORM_API CString
{
public:
    CString() = default;
    CString(LPCWSTR text) : m_str(text ? text : u"") {}
    CString(LPCWSTR text, int length) : m_str(text, text ? std::size_t(length) : 0) {}
    CString(WCHAR ch, int repeat = 1) : m_str(std::size_t(repeat > 0 ? repeat : 0), ch) {}
    CString(std::u16string text) : m_str(std::move(text)) {}
    CString(std::u16string_view text) : m_str(text) {}

    static CString FromUtf8(std::string_view utf8);
    std::string ToUtf8() const;

    int GetLength() const { return int(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    LPCWSTR GetString() const { return m_str.c_str(); }
    operator LPCWSTR() const { return m_str.c_str(); }
    const std::u16string& Str() const { return m_str; }
    std::u16string& Str() { return m_str; }
    std::u16string_view View() const { return m_str; }

    WCHAR operator[](int index) const { return m_str[std::size_t(index)]; }
    void SetAt(int index, WCHAR ch) { m_str[std::size_t(index)] = ch; }

    void Preallocate(int length) { m_str.reserve(std::size_t(length)); }

    CString& operator=(LPCWSTR text)
    {
        m_str = text ? text : u"";
        return *this;
    }
    CString& operator+=(const CString& other)
    {
        m_str += other.m_str;
        return *this;
    }
    CString& operator+=(LPCWSTR text)
    {
        if (text)
            m_str += text;
        return *this;
    }
    CString& operator+=(WCHAR ch)
    {
        m_str += ch;
        return *this;
    }
    CString& operator+=(std::u16string_view text)
    {
        m_str += text;
        return *this;
    }
    void Append(std::u16string_view text) { m_str += text; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, LPCWSTR b) { return a.m_str == (b ? b : u""); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }

    int CompareNoCase(LPCWSTR other) const;

    CString& MakeLower();
    CString& MakeUpper();

    int Find(WCHAR ch, int start = 0) const;
    int Find(LPCWSTR sub, int start = 0) const;
    int ReverseFind(WCHAR ch) const;

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    int Replace(LPCWSTR oldText, LPCWSTR newText);
    int Replace(WCHAR oldCh, WCHAR newCh);
    int Remove(WCHAR ch);
    int Delete(int index, int count = 1);

    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& TrimLeft(WCHAR ch);
    CString& TrimRight(WCHAR ch);

    // printf formats: %s and %ls take a UTF-16 text, %hs an 8-bit one; d i u x X o c f e g and %%
    // with flags, width and precision as in C.
    void Format(LPCWSTR format, ...);
    void FormatV(LPCWSTR format, va_list args);
    void AppendFormat(LPCWSTR format, ...);
    void AppendFormatV(LPCWSTR format, va_list args);

private:
    std::u16string m_str;
};

inline CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}
inline CString operator+(const CString& a, LPCWSTR b)
{
    CString r(a);
    r += b;
    return r;
}
inline CString operator+(LPCWSTR a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}
inline CString operator+(const CString& a, WCHAR b)
{
    CString r(a);
    r += b;
    return r;
}

namespace platform
{
// Unicode simple case mapping of one code point, the same in every locale.
PLATFORM_API char32_t ToLower(char32_t cp);
PLATFORM_API char32_t ToUpper(char32_t cp);
// Compare two texts ignoring letter case (simple lower-case mapping of each code point).
PLATFORM_API int CompareNoCase(std::u16string_view a, std::u16string_view b);
PLATFORM_API bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
// The white space that Trim removes.
PLATFORM_API bool IsSpace(char16_t ch);
} // namespace platform
