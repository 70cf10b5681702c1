// swhost set: changes settings of one gallery by their field names. The host builds the new
// record and the object loads it, as if the record had come from a project file.
#include <algorithm>
#include <cstdio>

#include "host/CCommandProject.h"
#include "host/CSettingsRecord.h"
#include "host/HostSupport.h"
#include "platform/CWinApp.h"
#include "platform/FileSystem.h"
#include "platform/Profile.h"

namespace
{
// The values the property sheet offers for each number; the module itself copes with any value,
// but a host that stored one of these out of range would publish a page nobody asked for.
struct NumberRule
{
    const char* name;
    int low;
    int high;
};
constexpr NumberRule kNumberRules[] = {
    {"m_nMargins", 0, 999},         {"m_nLastRow", 0, 4},           {"m_bRandomize", 0, 1},
    {"m_nRowHeight", 0, 9999},      {"m_nBorder", -1, 999},         {"m_nCaptionDisplay", 0, 2},
    {"m_nCaptionPadding", 0, 99},   {"m_nCaptionAlpha", 0, 255},    {"m_nCaptionHAlign", 0, 3},
    {"m_nCaptionVAlign", 0, 2},     {"m_nLoadMoreMargin", 0, 99},   {"m_nImagesPerPage", 0, 99},
    {"m_nLoadMorePaddingX", 0, 99}, {"m_nLoadMorePaddingY", 0, 99}, {"m_nFilter", 0, 5},
};
constexpr const char* kFontSizeFields[] = {"m_nTitleFontSize", "m_nDescriptionFontSize",
                                           "m_nLoadMoreFontSize"};
constexpr int kFontSizes[] = {6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 18, 20,
                              22, 24, 26, 28, 32, 36, 40, 48, 56, 64, 72, 80, 96};

bool IsInstalledLightbox(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos)
        return false;
    return platform::FileExists(AfxGetApp()->GetApplicationFolder() + u"lightbox/" +
                                CString::FromUtf8(name) + u"/lightbox.ini");
}

// A value the sheet would never give: refused as a command line the command does not take.
std::string CheckRange(const std::string& name, const CSettingsRecord::Value& value)
{
    for (const NumberRule& r : kNumberRules)
        if (name == r.name && (value.number < r.low || value.number > r.high))
            return name + " must lie between " + std::to_string(r.low) + " and " +
                   std::to_string(r.high);
    for (const char* field : kFontSizeFields)
        if (name == field && std::find(std::begin(kFontSizes), std::end(kFontSizes),
                                       value.number) == std::end(kFontSizes))
            return name + " must be one of the font sizes 6 to 16, 18, 20 ... 96 (points)";
    return {};
}

// A lightbox that this installation lacks: the command line is fine, the work cannot be done.
std::string CheckInstalled(const std::string& name, const CSettingsRecord::Value& value)
{
    if (name == "m_strLightbox" && value.text != u"(none)" &&
        !IsInstalledLightbox(value.text.ToUtf8()))
        return "m_strLightbox must be \"(none)\" or an installed lightbox; \"" +
               value.text.ToUtf8() + "\" is not installed in " +
               (AfxGetApp()->GetApplicationFolder() + u"lightbox/").ToUtf8();
    return {};
}

// The option text a lightbox brings with it, as the Options page puts it in when the
// lightbox is picked.
CString LightboxDefaultSettings(const CString& name)
{
    if (!IsInstalledLightbox(name.ToUtf8()))
        return CString();
    WCHAR buffer[512];
    GetPrivateProfileStringW(u"init", u"settings", u"", buffer, 512,
                             AfxGetApp()->GetApplicationFolder() + u"lightbox/" + name +
                                 u"/lightbox.ini");
    return CString(buffer);
}

int RunSet(const HostArgs& args)
{
    // The site's description belongs to no gallery: it may be the command's only change.
    const std::string* description = args.Get("--description");
    if (args.positional.size() < 3 && !(description && args.positional.size() == 1))
        return HostUsage(args, "set needs a project, a gallery and at least one FIELD=VALUE, or a "
                               "project and --description TEXT");
    // Every assignment is checked before the project is read, on a record of its own, so that a
    // command line that cannot work is refused as such, whatever the project holds.
    CSettingsRecord scratch;
    for (std::size_t i = 2; i < args.positional.size(); ++i)
    {
        const std::string& assignment = args.positional[i];
        const std::size_t eq = assignment.find('=');
        if (eq == std::string::npos)
            return HostUsage(args, "\"" + assignment + "\" is no FIELD=VALUE; nothing was changed");
        const std::string name = assignment.substr(0, eq);
        const int index = CSettingsRecord::IndexOf(name);
        if (index < 0)
            return HostUsage(args,
                             "a gallery has no setting \"" + name + "\"; nothing was changed");
        std::string why = scratch.SetFromText(index, assignment.substr(eq + 1));
        if (why.empty())
            why = CheckRange(name, scratch.m_values[std::size_t(index)]);
        if (!why.empty())
            return HostUsage(args, why + "; nothing was changed");
        why = CheckInstalled(name, scratch.m_values[std::size_t(index)]);
        if (!why.empty())
            return HostFail(why + "; nothing was changed");
    }

    const std::string& path = args.positional[0];
    CCommandProject opened;
    if (!opened.Open(args, path))
        return 1;
    CProject& project = opened.Project();
    if (description)
        project.m_strDescription = CString::FromUtf8(*description);
    std::string error;
    if (args.positional.size() == 1)
    {
        if (!project.Save(path, error))
            return HostFail(error + "; " + path + " is unchanged");
        return 0;
    }
    CProject::Gallery* gallery = opened.FindGallery(args.positional[1]);
    if (!gallery)
        return 1;

    CSettingsRecord record = CSettingsRecord::FromBytes(StoreRecord(*gallery->m_pObject));
    bool lightboxChanged = false, optionsGiven = false;
    for (std::size_t i = 2; i < args.positional.size(); ++i)
    {
        const std::string& assignment = args.positional[i];
        const std::size_t eq = assignment.find('=');
        const std::string name = assignment.substr(0, eq);
        const std::size_t index = std::size_t(CSettingsRecord::IndexOf(name));
        const CString before = record.m_values[index].text;
        // Checked above: it cannot fail here.
        record.SetFromText(int(index), assignment.substr(eq + 1));
        lightboxChanged =
            lightboxChanged || (name == "m_strLightbox" && before != record.m_values[index].text);
        optionsGiven = optionsGiven || name == "m_strLightboxOptions";
    }
    if (lightboxChanged && !optionsGiven)
    {
        const std::size_t lb = std::size_t(CSettingsRecord::IndexOf("m_strLightbox"));
        const std::size_t options = std::size_t(CSettingsRecord::IndexOf("m_strLightboxOptions"));
        record.m_values[options].text = LightboxDefaultSettings(record.m_values[lb].text);
    }
    if (!LoadRecord(*gallery->m_pObject, record.ToBytes(),
                    "of gallery " + gallery->m_strId.ToUtf8(), error) ||
        !project.Save(path, error))
        return HostFail(error + "; " + path + " is unchanged");
    return 0;
}

const HostCommandRegistration kSet({"set",
                                    "set PROJECT [GALLERY FIELD=VALUE...] [--description TEXT] "
                                    "[--module PATH]\n"
                                    "         change a gallery's settings (colours as #RRGGBB) "
                                    "or the site's description",
                                    {},
                                    {"--description", "--module"},
                                    RunSet});
} // namespace
