#include "platform/CStringArray.h"

#include <algorithm>

#include "platform/CArchive.h"

void CStringArray::SetSize(int size)
{
    m_items.resize(std::size_t(std::max(size, 0)));
}

int CStringArray::Append(const CStringArray& other)
{
    const int first = GetSize();
    m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
    return first;
}

void CStringArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount(m_items.size());
        for (const CString& s : m_items)
            ar << s;
        return;
    }
    const ULONGLONG count = ar.ReadCount();
    // Every entry takes at least one byte. A count within the bytes left, one of the short form
    // (cheap to hold even when the record turns out cut) or one that only shrinks the list sizes
    // the list at once. A larger one cannot be honest, so the list then grows only as entries
    // really arrive and a forged count ends at the end of data.
    constexpr ULONGLONG kAlwaysSized = 0xFFFF;
    if (count <= std::max(ar.GetRemaining(), kAlwaysSized) || count <= m_items.size())
    {
        if (count > ULONGLONG(INT32_MAX))
            AfxThrowMemoryException();
        SetSize(int(count));
        for (CString& item : m_items)
            ar >> item;
        return;
    }
    for (CString& item : m_items)
        ar >> item;
    while (m_items.size() < count)
    {
        if (m_items.size() >= std::size_t(INT32_MAX))
            AfxThrowMemoryException();
        CString item;
        ar >> item;
        m_items.push_back(std::move(item));
    }
}

BOOL AfxExtractSubString(CString& field, LPCWSTR fullText, int index, WCHAR sep)
{
    field.Empty();
    if (!fullText || index < 0)
        return FALSE;
    std::u16string_view text(fullText);
    std::size_t pos = 0;
    for (int k = 0; k < index; ++k)
    {
        const auto next = text.find(sep, pos);
        if (next == std::u16string_view::npos)
            return FALSE;
        pos = next + 1;
    }
    const auto end = text.find(sep, pos);
    field = CString(text.substr(pos, end == std::u16string_view::npos ? text.npos : end - pos));
    return TRUE;
}
