/*
 * Converts settings values between archive bytes, plain text and JSON. The table
 * kSettingsRecordFields drives each conversion: entry i gives the name and kind of m_values[i],
 * and the kind decides which member of the value is used. Read and Write must walk the table in
 * the same order, because the bytes hold only the version and then the bare values, with no names
 * or kinds to resynchronise on.
 */
#include "host/project/CSettingsRecord.h"

#include <cerrno>
#include <cstdlib>

#include "host/project/Json.h"

void CSettingsRecord::Read(CArchive& ar)
{
    ar >> m_nVersion;
    for (std::size_t i = 0; i < FieldCount(); ++i)
    {
        Value& v = m_values[i];
        switch (kSettingsRecordFields[i].kind)
        {
        case RecordKind::Int32:
        case RecordKind::Colour:
            ar >> v.number;
            break;
        case RecordKind::Text:
            ar >> v.text;
            break;
        case RecordKind::List:
            v.list.Serialize(ar);
            break;
        }
    }
}

void CSettingsRecord::Write(CArchive& ar) const
{
    ar << m_nVersion;
    for (std::size_t i = 0; i < FieldCount(); ++i)
    {
        const Value& v = m_values[i];
        switch (kSettingsRecordFields[i].kind)
        {
        case RecordKind::Int32:
        case RecordKind::Colour:
            ar << v.number;
            break;
        case RecordKind::Text:
            ar << v.text;
            break;
        case RecordKind::List:
            // Serialize handles both loading and storing and so is not const; the cast lets a
            // const record be stored.
            const_cast<CStringArray&>(v.list).Serialize(ar);
            break;
        }
    }
}

std::vector<BYTE> CSettingsRecord::ToBytes() const
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        Write(ar);
        // The archive buffers its output, so it is closed before the bytes are taken from the
        // file.
        ar.Close();
    }
    return file.Data();
}

CSettingsRecord CSettingsRecord::FromBytes(const std::vector<BYTE>& bytes)
{
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    CSettingsRecord record;
    // An archive exception passes straight through, so the caller never receives a half-filled
    // record.
    record.Read(ar);
    return record;
}

int CSettingsRecord::IndexOf(std::string_view name)
{
    for (std::size_t i = 0; i < FieldCount(); ++i)
        if (name == kSettingsRecordFields[i].name)
            return int(i);
    // Rule out -1 before indexing m_values with the result; SetFromText makes that check itself.
    return -1;
}

std::string CSettingsRecord::SetFromText(int index, const std::string& value)
{
    if (index < 0 || std::size_t(index) >= FieldCount())
        return "no such field";
    Value& v = m_values[std::size_t(index)];
    const char* name = kSettingsRecordFields[index].name;
    switch (kSettingsRecordFields[index].kind)
    {
    case RecordKind::Int32:
    {
        char* end = nullptr;
        // strtol does not reset errno on success, so an old ERANGE would refuse a good number.
        errno = 0;
        const long n = std::strtol(value.c_str(), &end, 10);
        // An empty text parses as 0 and "12x" as 12 with end at the x, hence the separate tests.
        // The INT32 bounds matter where long has 64 bits.
        if (value.empty() || *end || errno == ERANGE || n < INT32_MIN || n > INT32_MAX)
            return std::string(name) + " takes a whole number, not \"" + value + "\"";
        v.number = int(n);
        return {};
    }
    case RecordKind::Colour:
    {
        const bool hex = value.size() == 7 && value[0] == '#' &&
                         value.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!hex)
            return std::string(name) + " takes a colour as #RRGGBB, not \"" + value + "\"";
        const unsigned long rgb = std::strtoul(value.c_str() + 1, nullptr, 16);
        // Red goes into the low byte: "#FF8000" gives FF, 80 and 00, stored as 0x0080FF, or 33023.
        // RGB keeps the low byte of each argument, so the shifted values need no mask.
        v.number = int(RGB(int(rgb >> 16), int(rgb >> 8), int(rgb)));
        return {};
    }
    case RecordKind::Text:
        v.text = CString::FromUtf8(value);
        return {};
    case RecordKind::List:
    {
        v.list.RemoveAll();
        std::size_t pos = 0;
        // An empty text leaves the list empty. Since pos may equal the size, "a\n" gives two
        // entries, "a" and an empty one.
        while (pos <= value.size() && !value.empty())
        {
            const std::size_t nl = value.find('\n', pos);
            v.list.Add(CString::FromUtf8(
                value.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos)));
            if (nl == std::string::npos)
                break;
            pos = nl + 1;
        }
        return {};
    }
    }
    return "unknown field kind";
}

std::string CSettingsRecord::ToJson(int indent) const
{
    const std::string pad(std::size_t(indent), ' ');
    std::string out = "{\n";
    for (std::size_t i = 0; i < FieldCount(); ++i)
    {
        const Value& v = m_values[i];
        out += pad + JsonQuote(std::string(kSettingsRecordFields[i].name)) + ": ";
        switch (kSettingsRecordFields[i].kind)
        {
        case RecordKind::Int32:
            out += std::to_string(v.number);
            break;
        case RecordKind::Colour:
            // Unsigned, so that a stored number with its top bit set does not print as negative.
            out += std::to_string(std::uint32_t(v.number));
            break;
        case RecordKind::Text:
            out += JsonQuote(v.text);
            break;
        case RecordKind::List:
            out += "[";
            for (int k = 0; k < v.list.GetSize(); ++k)
                out += (k ? ", " : "") + JsonQuote(v.list[k]);
            out += "]";
            break;
        }
        out += i + 1 < FieldCount() ? ",\n" : "\n";
    }
    out += "}";
    return out;
}
