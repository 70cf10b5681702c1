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
#define ROWQUILT_STORE_FIELD(member, kind) Store(ar, member);
#define ROWQUILT_LOAD_FIELD(member, kind) Load(ar, member);
    if (ar.IsStoring())
    {
        ar << kSettingsRecordVersion;
        ROWQUILT_SETTINGS_RECORD(ROWQUILT_STORE_FIELD)
    }
    else
    {
        // Every record is read with this one layout, whatever its version word says.
        int version;
        ar >> version;
        ROWQUILT_SETTINGS_RECORD(ROWQUILT_LOAD_FIELD)
    }
#undef ROWQUILT_STORE_FIELD
#undef ROWQUILT_LOAD_FIELD
}
