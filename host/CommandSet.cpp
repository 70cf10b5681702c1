// swhost set: changes settings of one gallery by their field names. The host builds the new
// record and the object loads it, as if the record had come from a project file.
#include <algorithm>
#include <cstdio>

#include "core/GallerySettings.h"
#include "host/CCommandProject.h"
#include "host/CSettingsRecord.h"
#include "host/HostSupport.h"
#include "host/LightboxCheck.h"
#include "host/RowHeight.h"
#include "platform/CWinApp.h"
#include "platform/FileSystem.h"
#include "platform/Profile.h"

namespace
{
bool IsInstalledLightbox(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos)
        return false;
    return platform::FileExists(AfxGetApp()->GetApplicationFolder() + u"lightbox/" +
                                CString::FromUtf8(name) + u"/lightbox.ini");
}

// "6 to 16, 18, 20 ... 96": the run the list starts with, the two sizes after it, and the last.
std::string FontSizesText()
{
    std::size_t run = 0;
    while (run + 1 < std::size(kFontSizes) && kFontSizes[run + 1] == kFontSizes[run] + 1)
        ++run;
    std::string text = std::to_string(kFontSizes[0]) + " to " + std::to_string(kFontSizes[run]);
    for (std::size_t i = run + 1; i < std::size(kFontSizes) && i <= run + 2; ++i)
        text += ", " + std::to_string(kFontSizes[i]);
    if (run + 3 < std::size(kFontSizes))
        text += " ... " + std::to_string(kFontSizes[std::size(kFontSizes) - 1]);
    return text;
}

// A value the sheet would never give: refused as a command line the command does not take. The
// module itself copes with any value, but a host that stored one out of range would publish a
// page nobody asked for.
std::string CheckRange(const std::string& name, const CSettingsRecord::Value& value)
{
    const GallerySetting* s = FindGallerySetting(name);
    if (!s)
        return {};
    // The plugin lays out no rows of height 0: it would take a height of its own.
    const int low = name == setting::m_nRowHeight.name ? std::max(s->low, 1) : s->low;
    if (s->HasBounds() && (value.number < low || value.number > s->high))
        return name + " must lie between " + std::to_string(low) + " and " +
               std::to_string(s->high);
    bool limit = false;
    double pixels = 0;
    if (name == setting::m_strMaxRowHeight.name &&
        !ReadMaxRowHeight(value.text.ToUtf8(), kPluginRowHeight, limit, pixels))
        return name + " must be false, a number of pixels (300 or 300px) or a percentage of the "
                      "row height (150%)";
    if (s->kind == SettingKind::FontSize && std::find(std::begin(kFontSizes), std::end(kFontSizes),
                                                      value.number) == std::end(kFontSizes))
        return name + " must be one of the font sizes " + FontSizesText() + " (points)";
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
    if (lightboxChanged)
        for (const std::string& problem : LightboxProblems(
                 record.m_values[std::size_t(CSettingsRecord::IndexOf("m_strLightbox"))].text))
            std::fprintf(stderr, "swhost: warning: %s\n", problem.c_str());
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
