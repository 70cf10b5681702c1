#pragma once

#include <string>
#include <vector>

#include "core/SettingsRecordLayout.h"
#include "platform/CArchive.h"
#include "platform/CStringArray.h"

// A gallery's settings record as the host sees it: the values of the module's record layout,
// read from and written to the exact bytes the module stores, without touching any object.
class CSettingsRecord
{
public:
    struct Value
    {
        int number = 0;
        CString text;
        CStringArray list;
    };

    // Reads one record; raises the archive's exceptions as the module's loader does.
    void Read(CArchive& ar);
    void Write(CArchive& ar) const;
    std::vector<BYTE> ToBytes() const;
    static CSettingsRecord FromBytes(const std::vector<BYTE>& bytes);

    static constexpr std::size_t FieldCount() { return std::size(kSettingsRecordFields); }
    // The field's index, or -1 when the layout has no field of that name.
    static int IndexOf(std::string_view name);

    // Sets one field from its text form: a decimal number, a colour as #RRGGBB, a text as it is,
    // or a list as entries separated by new lines. Returns an error message, empty on success.
    std::string SetFromText(int index, const std::string& value);

    // The values as one JSON object with the layout's field names (colours as numbers).
    std::string ToJson(int indent = 2) const;

    int m_nVersion = kSettingsRecordVersion;
    std::vector<Value> m_values = std::vector<Value>(FieldCount());
};
