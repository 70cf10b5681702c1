// swhost show: a project's pages, galleries, images and settings, for people to read.
#include <cstdio>

#include "core/GallerySettings.h"
#include "host/cli/CCommandProject.h"
#include "host/project/CSettingsRecord.h"
#include "host/project/HostSupport.h"

namespace
{
// Keeps a text on one output line and its end visible: quotes, backslashes and line breaks are
// escaped, other characters pass as they are. Going byte by byte does not split a character, since
// in UTF-8 the bytes of a multi-byte character never equal an ASCII one.
std::string Quoted(const CString& text)
{
    std::string out = "\"";
    for (char c : text.ToUtf8())
    {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out + "\"";
}

// Takes one list entry apart at its "|" signs: part 0 is the file, parts 1 to 4 match kFields
// shifted by one. Empty parts are left out, so an entry with only a file prints one line.
void PrintEntry(int number, const CString& entry)
{
    static const char* const kFields[] = {"title", "description", "url", "target"};
    CString file;
    AfxExtractSubString(file, entry, 0, u'|');
    std::printf("      %2d. %s\n", number, file.ToUtf8().c_str());
    for (int k = 1; k <= 4; ++k)
    {
        CString field;
        AfxExtractSubString(field, entry, k, u'|');
        if (!field.IsEmpty())
            std::printf("          %-12s %s\n", kFields[k - 1], Quoted(field).c_str());
    }
}

// A choice by its word, as `set` takes it, with the number the record holds; a number that
// names no item stands alone.
void PrintNumber(const char* name, int number)
{
    // Null for a record field that the settings table does not list; the number is then printed
    // without a word.
    const GallerySetting* s = FindGallerySetting(name);
    const std::string_view word =
        s && s->kind == SettingKind::Choice ? ChoiceWord(*s, number) : std::string_view();
    // A string_view need not end in a zero byte, so the word is printed with its length through
    // %.*s.
    if (word.empty())
        std::printf("   %-24s %d\n", name, number);
    else
        std::printf("   %-24s %.*s (%d)\n", name, int(word.size()), word.data(), number);
}

// Only reads: the project is never saved here. If the page list cannot be had, the reason is
// printed in its place, the galleries still follow and the command returns 0.
int RunShow(const HostArgs& args)
{
    if (args.positional.size() != 1)
        return HostUsage(args, args.positional.empty() ? "show needs the project file"
                                                       : "show takes one project file");
    CCommandProject opened;
    if (!opened.Open(args, args.positional[0]))
        return 1;
    CProject& project = opened.Project();
    std::string error;
    std::printf("project        %s\n", args.positional[0].c_str());
    std::printf("title          %s\n", Quoted(project.m_strTitle).c_str());
    std::printf("description    %s\n", Quoted(project.m_strDescription).c_str());
    std::printf("shared folder  %s\n", Quoted(project.m_strSharedFolder).c_str());
    // The line is left open for the entries; the line break before "pages" ends it, also when the
    // map is empty.
    std::printf("folder map    ");
    for (const CString& entry : project.m_arrPublishFolders)
        std::printf(" %s", entry.ToUtf8().c_str());
    std::printf("\npages\n");
    std::vector<CProjectPage> pages;
    if (project.GetPages(pages, error))
        for (const CProjectPage& p : pages)
        {
            // Galleries are matched to the page by its url. One whose page is not in the list is
            // missing here but still has its own section below.
            std::string galleries;
            for (const CProject::Gallery& g : project.m_galleries)
                if (g.m_strPage == p.m_strUrl)
                    galleries += " " + g.m_strId.ToUtf8();
            std::printf("   %-20s %s%s%s\n", p.m_strUrl.ToUtf8().c_str(),
                        Quoted(p.m_strName).c_str(),
                        galleries.empty() ? "" : "   galleries:", galleries.c_str());
        }
    else
        std::printf("   (%s)\n", error.c_str());
    for (std::size_t i = 0; i < project.m_galleries.size(); ++i)
    {
        const CProject::Gallery& g = project.m_galleries[i];
        const RECT& rc = g.m_rcObject;
        std::printf("gallery %zu      %s on %s, rectangle (%d, %d) - (%d, %d)\n", i + 1,
                    g.m_strId.ToUtf8().c_str(), g.m_strPage.ToUtf8().c_str(), int(rc.left),
                    int(rc.top), int(rc.right), int(rc.bottom));
        // The settings come from the object's own stored record, the same form that set and the
        // image commands change.
        const CSettingsRecord record = CSettingsRecord::FromBytes(StoreRecord(*g.m_pObject));
        // One index serves both tables: m_values[f] holds the value of the field that
        // kSettingsRecordFields[f] describes.
        for (std::size_t f = 0; f < CSettingsRecord::FieldCount(); ++f)
        {
            const CSettingsRecord::Value& v = record.m_values[f];
            const char* name = kSettingsRecordFields[f].name;
            switch (kSettingsRecordFields[f].kind)
            {
            case RecordKind::Int32:
                PrintNumber(name, v.number);
                break;
            case RecordKind::Colour:
                // Red is in the lowest byte and blue in the third, so the bytes are printed from
                // low to high: 0x336699 prints as #996633.
                std::printf("   %-24s #%02X%02X%02X\n", name, unsigned(v.number) & 0xFF,
                            (unsigned(v.number) >> 8) & 0xFF, (unsigned(v.number) >> 16) & 0xFF);
                break;
            case RecordKind::Text:
                std::printf("   %-24s %s\n", name, Quoted(v.text).c_str());
                break;
            case RecordKind::List:
                std::printf("   %-24s %d images\n", name, v.list.GetSize());
                // Counted from 1, because these are the numbers that remove-images, move-images
                // and --at take.
                for (int k = 0; k < v.list.GetSize(); ++k)
                    PrintEntry(k + 1, v.list[k]);
                break;
            }
        }
    }
    return 0;
}

const HostCommandRegistration
    kShow({"show",
           "show PROJECT [--module PATH]   the project's pages, galleries, images and settings",
           {},
           {"--module"},
           RunShow});
} // namespace
