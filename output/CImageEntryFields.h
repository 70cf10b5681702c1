#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/CString.h"

// The five fields of one image entry, read with the entry rule (field k follows k bars; a missing
// field is empty) in one pass. The views point into the entry, which must outlive this object.
class CImageEntryFields
{
public:
    // What an image's address needs of the file name, noted in the same pass that finds the
    // bars, so that the name is not scanned a second time for it.
    struct CFileMarks
    {
        static constexpr std::size_t npos = std::u16string_view::npos;
        // The last "\" or "/", and whether a ":" is followed by "/" (which every web address
        // holds).
        std::size_t fileSeparator = npos;
        bool fileColonSlash = false;
    };

    explicit CImageEntryFields(const CString& entry);
    CImageEntryFields(const CString& entry, CFileMarks& marks);

    std::u16string_view Filename() const { return m_fields[0]; }
    std::u16string_view Title() const { return m_fields[1]; }
    std::u16string_view Description() const { return m_fields[2]; }
    std::u16string_view URL() const { return m_fields[3]; }
    std::u16string_view Target() const { return m_fields[4]; }

private:
    std::u16string_view m_fields[5];
};
