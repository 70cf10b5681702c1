#include "core/Lightbox.h"

#include <vector>

#include "core/SiteFolders.h"
#include "platform/CFileFind.h"
#include "platform/Profile.h"

namespace
{
// Folders of the lightbox directory that belong to other kinds of add-ons.
constexpr const char16_t* kNotLightboxes[] = {
    u"jqfancytransitions", u"cycle", u"fluidbox", u"jcarousel", u"unitegallery", u"pikachoose"};

CString LightboxDirectory()
{
    return GetHostApplicationFolder() + u"lightbox/";
}
} // namespace

bool IsLightboxName(const CString& name)
{
    // A NUL would end the path at the system boundary, so it is refused like a separator.
    return !name.IsEmpty() && name != u"." && name != u".." &&
           name.View().find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

CString GetLightboxFolder(const CString& name)
{
    if (!IsLightboxName(name))
        return CString();
    return LightboxDirectory() + name + u"/";
}

CString GetLightboxIniPath(const CString& name)
{
    const CString folder = GetLightboxFolder(name);
    return folder.IsEmpty() ? CString() : folder + u"lightbox.ini";
}

CString ReadLightboxValue(const CString& name, LPCWSTR section, LPCWSTR key, int capacity)
{
    const CString path = GetLightboxIniPath(name);
    if (path.IsEmpty() || capacity <= 0)
        return CString();
    std::vector<WCHAR> buffer(std::size_t(capacity), 0);
    const DWORD n =
        GetPrivateProfileStringW(section, key, u"", buffer.data(), DWORD(capacity), path);
    return CString(buffer.data(), int(n));
}

CStringArray ListLightboxNames()
{
    CStringArray names;
    CFileFind finder;
    BOOL more = finder.FindFile(LightboxDirectory() + u"*.*");
    while (more)
    {
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        const CString title = finder.GetFileTitle();
        bool excluded = title.Find(u"nivo-") >= 0;
        for (const char16_t* other : kNotLightboxes)
            excluded = excluded || title.CompareNoCase(other) == 0;
        // A title that names no definition (".x" gives an empty one) would only read as not
        // installed, so it is not offered.
        if (excluded || !finder.IsDirectory() || !IsLightboxName(title))
            continue;
        names.Add(title);
    }
    return names;
}
