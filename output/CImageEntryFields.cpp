#include "output/CImageEntryFields.h"

#include "output/TextScan.h"

CImageEntryFields::CImageEntryFields(const CString& entry)
{
    const std::u16string_view text = entry.View();
    std::size_t start = 0;
    for (std::u16string_view& field : m_fields)
    {
        if (start > text.size())
            break;
        const std::size_t bar = FindUnit(text, u'|', start);
        const std::size_t end = bar == text.npos ? text.size() : bar;
        field = text.substr(start, end - start);
        start = end + 1;
    }
}
