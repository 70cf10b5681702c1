// swhost set: changes settings of one gallery by their field names. The host builds the new
// record and the object loads it, as if the record had come from a project file.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/GallerySettings.h"
#include "host/cli/CCommandProject.h"
#include "host/project/CSettingsRecord.h"
#include "host/project/HostSupport.h"
#include "host/site/LightboxCheck.h"
#include "host/webimage/RowHeight.h"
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

// The first field that two assignments name, or empty: a field given twice says two things,
// and set takes neither, as swhost takes no option twice.
std::string RepeatedField(const HostArgs& args)
{
    std::vector<std::string> names;
    for (std::size_t i = 2; i < args.positional.size(); ++i)
    {
        const std::string& assignment = args.positional[i];
        std::string name = assignment.substr(0, assignment.find('='));
        if (std::find(names.begin(), names.end(), name) != names.end())
            return name;
        names.push_back(std::move(name));
    }
    return {};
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

// "never (0), always (1) or hover (2)": a Choice's items as the Options page lists them.
std::string ChoicesText(const GallerySetting& s)
{
    std::string text;
    for (int i = s.low; i <= s.high; ++i)
        text += (i == s.low    ? ""
                 : i == s.high ? " or "
                               : ", ") +
                std::string(ChoiceWord(s, i)) + " (" + std::to_string(i) + ")";
    return text;
}

// A Choice is given by its item's word as the Options page shows it, or by the item's number;
// the word becomes the number the record holds. Any other text is refused with the choices.
std::string ReadChoice(const std::string& name, std::string& value)
{
    const GallerySetting* s = FindGallerySetting(name);
    if (!s || s->kind != SettingKind::Choice ||
        (!value.empty() && value.find_first_not_of("-0123456789") == std::string::npos))
        return {};
    const int index = ChoiceIndex(*s, value);
    if (index < s->low)
        return name + " takes " + ChoicesText(*s) + ", not \"" + value + "\"";
    value = std::to_string(index);
    return {};
}

// The least number `set` takes for a field. The plugin lays out no rows of height 0: it would
// take a height of its own.
int LowestValue(const GallerySetting& s)
{
    return std::string_view(s.name) == setting::m_nRowHeight.name ? std::max(s.low, 1) : s.low;
}

// A value the sheet would never give: refused as a command line the command does not take. The
// module itself copes with any value, but a host that stored one out of range would publish a
// page nobody asked for.
std::string CheckRange(const std::string& name, const CSettingsRecord::Value& value)
{
    const GallerySetting* s = FindGallerySetting(name);
    if (!s)
        return {};
    if (s->kind == SettingKind::Choice && (value.number < s->low || value.number > s->high))
        return name + " must be one of " + ChoicesText(*s);
    const int low = LowestValue(*s);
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

std::string InstalledLightboxes()
{
    std::vector<std::string> names;
    std::error_code ec;
    const std::string folder = (AfxGetApp()->GetApplicationFolder() + u"lightbox/").ToUtf8();
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (IsInstalledLightbox(entry.path().filename().string()))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += ", " + name;
    return text;
}

// What a field takes, by its kind and bounds, in the words `set` reads.
std::string ValuesText(const GallerySetting& s)
{
    switch (s.kind)
    {
    case SettingKind::Number:
        return "number   " + std::to_string(LowestValue(s)) + " to " + std::to_string(s.high);
    case SettingKind::Choice:
        return "choice   " + ChoicesText(s);
    case SettingKind::Flag:
        return "flag     0 or 1";
    case SettingKind::FontSize:
        return "size     " + FontSizesText() + " (points)";
    case SettingKind::Colour:
        return "colour   #RRGGBB";
    case SettingKind::Text:
        if (std::string_view(s.name) == "m_strLightbox")
            return "text     (none)" + InstalledLightboxes();
        if (std::string_view(s.name) == "m_strMaxRowHeight")
            return "text     false (no limit), pixels (300 or 300px) or a share of the row "
                   "height (150%)";
        if (std::string_view(s.name) == "m_strLoadMoreLabel")
            return "text     HTML, placed in the page as it is";
        return "text     as it is";
    }
    return {};
}

// The fields `set` takes, with the Options page's group and label for each, from the settings
// table, so that the list cannot miss a setting or name one that is gone.
void PrintFields()
{
    std::printf("%-24s %-36s %s\n", "FIELD", "OPTIONS PAGE", "KIND     VALUES");
    std::printf("%-24s %-36s %s\n", "m_arrImages", "Images page",
                "list     entries FILE|TITLE|DESCRIPTION|URL|TARGET, one a line");
    for (const GallerySetting& s : kGallerySettings)
        std::printf("%-24s %-36s %s\n", s.name, s.label, ValuesText(s).c_str());
}

int RunSet(const HostArgs& args)
{
    if (args.Has("--help"))
    {
        for (const HostCommand& c : HostCommands())
            if (c.name == args.command)
                std::printf("usage: swhost %s\n\n", c.usage.c_str());
        PrintFields();
        return 0;
    }
    // The site's description belongs to no gallery: it may be the command's only change.
    const std::string* description = args.Get("--description");
    if (args.positional.size() < 3 && !(description && args.positional.size() == 1))
        return HostUsage(args, "set needs a project, a gallery and at least one FIELD=VALUE, or a "
                               "project and --description TEXT");
    if (const std::string repeated = RepeatedField(args); !repeated.empty())
        return HostUsage(args, repeated + " is given twice; nothing was changed");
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
        std::string value = assignment.substr(eq + 1);
        std::string why = ReadChoice(name, value);
        if (why.empty())
            why = scratch.SetFromText(index, value);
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
        std::string value = assignment.substr(eq + 1);
        ReadChoice(name, value);
        record.SetFromText(int(index), value);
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
                                    "[--module PATH] | --help\n"
                                    "         change a gallery's settings (choices by word or "
                                    "number, colours as #RRGGBB)\n"
                                    "         or the site's description; --help lists the "
                                    "fields",
                                    {"--help"},
                                    {"--description", "--module"},
                                    RunSet});
} // namespace
