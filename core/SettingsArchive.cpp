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
