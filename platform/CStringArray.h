#pragma once

#include <vector>

#include "platform/CString.h"

class CArchive;

// A growable array of texts.
class PLATFORM_API CStringArray
{
public:
    CStringArray() = default;

    int GetSize() const { return int(m_items.size()); }
    int GetCount() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }

    CString& ElementAt(int index) { return m_items[std::size_t(index)]; }
    const CString& operator[](int index) const { return m_items[std::size_t(index)]; }
    CString& operator[](int index) { return m_items[std::size_t(index)]; }
    void SetAt(int index, const CString& value) { m_items[std::size_t(index)] = value; }

    int Add(const CString& value)
    {
        m_items.push_back(value);
        return GetSize() - 1;
    }
    int Add(CString&& value)
    {
        m_items.push_back(std::move(value));
        return GetSize() - 1;
    }
    void RemoveAll() { m_items.clear(); }
    // Entries beyond the new size are dropped; new entries are empty texts.
    void SetSize(int size);
    void Copy(const CStringArray& other) { m_items = other.m_items; }
    int Append(const CStringArray& other);

    friend bool operator==(const CStringArray& a, const CStringArray& b)
    {
        return a.m_items == b.m_items;
    }

    // Stores the count and every entry, or reads them back into the array.
    void Serialize(CArchive& ar);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<CString> m_items;
};

// Field k of a text whose fields are joined by sep: the text after k separators, up to the next
// one or the end. Returns FALSE (and an empty field) when the text has fewer than k separators.
PLATFORM_API BOOL AfxExtractSubString(CString& field, LPCWSTR fullText, int index, WCHAR sep);
