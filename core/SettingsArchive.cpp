#include "core/CSitewrightExtension.h"

namespace
{
void Store(CArchive& ar, int value)
{
    ar << value;
}
void Store(CArchive& ar, COLORREF value)
{
    ar << UINT(value);
}
void Store(CArchive& ar, const CString& value)
{
    ar << value;
}
void Store(CArchive& ar, CStringArray& value)
{
    value.Serialize(ar);
}

// At least the bytes that Store writes for a value: four for a number, a text's units and its
// longest length prefix, a list's texts and its longest count.
std::size_t RoomFor(int)
{
    return 4;
}
std::size_t RoomFor(COLORREF)
{
    return 4;
}
std::size_t RoomFor(const CString& value)
{
    return 2 * std::size_t(value.GetLength()) + 16;
}
std::size_t RoomFor(const CStringArray& value)
{
    std::size_t room = 14;
    for (int i = 0; i < value.GetSize(); ++i)
        room += RoomFor(value[i]);
    return room;
}

void Load(CArchive& ar, int& value)
{
    ar >> value;
}
void Load(CArchive& ar, COLORREF& value)
{
    UINT v;
    ar >> v;
    value = v;
}
void Load(CArchive& ar, CString& value)
{
    // Read into a temporary, so that a value cut short leaves the field as it was.
    CString v;
    ar >> v;
    value = std::move(v);
}
void Load(CArchive& ar, CStringArray& value)
{
    value.Serialize(ar);
}
} // namespace

void CSitewrightExtension::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // Records with thousands of images run to megabytes: a file in memory gets their room
        // at once.
        std::size_t room = 4;
        VisitRecord(*this, [&](auto& value) { room += RoomFor(value); });
        ar.ReserveRoom(room);
        ar << kSettingsRecordVersion;
        VisitRecord(*this, [&](auto& value) { Store(ar, value); });
    }
    else
    {
        // Every record is read with this one layout, whatever its version word says.
        int version;
        ar >> version;
        VisitRecord(*this, [&](auto& value) { Load(ar, value); });
    }
}
