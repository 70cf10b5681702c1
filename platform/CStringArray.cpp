/*
 * Resizes and joins lists of texts, and cuts a single field out of a separated text without
 * splitting the rest.
 */
#include "platform/CStringArray.h"

#include <algorithm>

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

BOOL AfxExtractSubString(CString& field, LPCWSTR fullText, int index, WCHAR sep)
{
    field.Empty();
    if (!fullText || index < 0)
        return FALSE;
    std::u16string_view text(fullText);
    std::size_t pos = 0;
    // Each pass steps over one separator: for "a;b;c" and index 1, pos moves from 0 to 2, giving
    // "b".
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
