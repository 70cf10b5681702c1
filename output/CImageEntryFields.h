#pragma once

#include <string_view>

#include "platform/CString.h"

// The five fields of one image entry, read with the entry rule (field k follows k bars; a missing
// field is empty) in one pass. The views point into the entry, which must outlive this object.
class CImageEntryFields
{
public:
    explicit CImageEntryFields(const CString& entry);

    std::u16string_view Filename() const { return m_fields[0]; }
    std::u16string_view Title() const { return m_fields[1]; }
    std::u16string_view Description() const { return m_fields[2]; }
    std::u16string_view URL() const { return m_fields[3]; }
    std::u16string_view Target() const { return m_fields[4]; }

private:
    std::u16string_view m_fields[5];
};
