// swhost's project commands, run as a separate program the way a user runs them.
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <QImageReader>

#include "core/CSitewrightExtension.h"
#include "host/project/CSettingsRecord.h"
#include "host/webimage/RowHeight.h"
#include "tests/support/TestSupport.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace
{
using Result = SwhostResult;

// The arguments leave out the program name. The shell text goes in front of the command, so a test
// can set a limit ("ulimit -f 4; "), change the folder or set environment variables for that one
// run.
Result Swhost(const std::vector<std::string>& args, const std::string& shell = "")
{
    return RunSwhost(args, shell);
}

// Three sample pictures, drawn once for the whole program.
const std::vector<std::string>& Samples()
{
    // The static is filled at the first call and shared by all tests after it, so a test that
    // wants to rename or remove a picture has to work on a copy. The lambda returns a value, which
    // rules out ASSERT; a failed run is stopped by the size check in SetUp instead.
    static const std::vector<std::string> files = []
    {
        const std::string dir = MakeTempDir("samples");
        EXPECT_EQ(Swhost({"samples", dir, "--count", "3"}).code, 0);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().string());
        // A directory is read in no fixed order. Sorting makes Samples()[0] the same picture
        // everywhere and fixes the order of the images in the project.
        std::sort(names.begin(), names.end());
        return names;
    }();
    return files;
}

// Every test starts with a folder of its own that holds just site.swp, made by the real new
// command from the three samples. Tests that compare the folder's listing rely on nothing else
// being in it.
class HostProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can index
        // Samples() up to 2.
        ASSERT_EQ(Samples().size(), 3u);
        m_dir = MakeTempDir("project");
        m_project = m_dir + "site.swp";
        std::vector<std::string> args = {"new", m_project, "--title", "Test site"};
        args.insert(args.end(), Samples().begin(), Samples().end());
        const Result r = Swhost(args);
        ASSERT_EQ(r.code, 0) << r.err;
    }

    std::string m_dir;
    std::string m_project;
};

// Builds a string as it lies in an archive: the marker FF FE FF, a length in characters, then two
// bytes per character, low byte first. "index.html" becomes FF FE FF 0A 69 00 and so on, 4 + 20 =
// 24 bytes. The length has one byte here, so texts must stay shorter than 255 characters.
std::vector<unsigned char> Utf16Text(const std::u16string& text)
{
    std::vector<unsigned char> b = {0xFF, 0xFE, 0xFF, static_cast<unsigned char>(text.size())};
    for (char16_t c : text)
    {
        b.push_back(static_cast<unsigned char>(c & 0xFF));
        b.push_back(static_cast<unsigned char>(c >> 8));
    }
    return b;
}

// The names in a folder, sorted: what a save leaves behind.
std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A project changed after swhost wrote it and sealed again as swhost seals it: the length field
// and the CRC-32 (zlib's) of every byte before it.
void Reseal(std::vector<unsigned char>& bytes)
{
    // The old checksum goes first, and the new length counts the one still to come, hence the + 4:
    // a file of 1000 bytes is cut to 996 and gets 1000, stored as E8 03 and six zero bytes at
    // offsets 12 to 19. The input must have at least 24 bytes, or the length field would lie
    // outside it.
    bytes.resize(bytes.size() - 4);
    const std::uint64_t length = bytes.size() + 4;
    for (int i = 0; i < 8; ++i)
        bytes[12 + std::size_t(i)] = static_cast<unsigned char>(length >> (8 * i));
    // The length must already be in place, because the checksum covers it. Each byte is folded in
    // bit by bit, lowest bit first, starting from all ones and inverted at the end. The nine
    // characters "123456789" give CBF43926, appended low byte first as 26 39 F4 CB.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
    {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(crc >> (8 * i)));
}

void ReplaceText(std::vector<unsigned char>& bytes, const std::u16string& from,
                 const std::u16string& to)
{
    // Both texts carry their length in front, so the search finds a whole stored string and not a
    // part of a longer one. Only the first match is replaced, and the file may grow or shrink, so
    // the caller has to call Reseal afterwards.
    const std::vector<unsigned char> old = Utf16Text(from), text = Utf16Text(to);
    const auto at = std::search(bytes.begin(), bytes.end(), old.begin(), old.end());
    // A failed ASSERT leaves this helper but not the test that called it. The failure is recorded
    // all the same, so a text that is no longer in the project cannot pass unnoticed.
    ASSERT_NE(at, bytes.end());
    bytes.insert(bytes.erase(at, at + long(old.size())), text.begin(), text.end());
}

// Edge k (left, top, right, bottom) of the first gallery's rectangle.
void SetEdge(std::vector<unsigned char>& bytes, int k, std::int32_t value)
{
    // The four edges follow the tag and the id directly, four bytes each. The tag takes 4 bytes
    // and the stored "gallery1" 20, so the right edge (k = 2) starts 4 + 20 + 8 = 32 bytes after
    // the "G". The offset is right only while the first gallery is called gallery1.
    const std::vector<unsigned char> start = {'G', 'A', 'L', 'Y'}, id = Utf16Text(u"gallery1");
    auto at = std::search(bytes.begin(), bytes.end(), start.begin(), start.end());
    ASSERT_NE(at, bytes.end());
    at += long(start.size() + id.size()) + 4 * k;
    // The value is made unsigned before the shift, so a negative edge is written as its two's
    // complement bytes: -1000001 becomes BF BD F0 FF.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(std::uint32_t(value) >> (8 * i));
}

std::size_t CountOf(const std::vector<unsigned char>& hay, const std::vector<unsigned char>& needle)
{
    std::size_t n = 0;
    // The search goes on one byte after the start of a match, not after its end, so overlapping
    // matches count too: "aa" is found twice in "aaa".
    for (auto it = hay.begin();
         (it = std::search(it, hay.end(), needle.begin(), needle.end())) != hay.end(); ++it)
        ++n;
    return n;
}
} // namespace

TEST_F(HostProjectTest, StoresTheRecordAsTheModuleWroteItFollowedByHostData)
{
    // The record a fresh object stores, with the entries new makes: the path, the title from the
    // file name, and three empty fields.
    CSitewrightExtension* object = CreateExtensionObject();
    CMemFile file;
    {
        // The archive buffers what it stores. It is closed before file.Data() is read, so that the
        // whole record has reached the memory file.
        CArchive ar(&file, CArchive::store);
        object->Serialize(ar);
        ar.Close();
    }
    DeleteExtensionObject(object);
    // The bytes are parsed into a record, the image list is filled as new does it, and ToBytes
    // writes everything out again. A field that does not survive this round trip would make the
    // expected bytes differ from the project's.
    CSettingsRecord record = CSettingsRecord::FromBytes(file.Data());
    CStringArray& list = record.m_values[std::size_t(CSettingsRecord::IndexOf("m_arrImages"))].list;
    for (const std::string& path : Samples())
    {
        const std::string title = fs::path(path).stem().string();
        list.Add(CString::FromUtf8(path + "|" + title + "|||"));
    }
    // The page's name is appended to the record, so the match also proves that the host's data
    // begins right where the record ends. Finding it exactly once rules out a second copy of the
    // record.
    std::vector<unsigned char> expected = record.ToBytes();
    const std::vector<unsigned char> page = Utf16Text(u"index.html");
    expected.insert(expected.end(), page.begin(), page.end());

    EXPECT_EQ(CountOf(ReadBytes(m_project), expected), 1u);
}

TEST_F(HostProjectTest, ShowListsPagesImagesAndSettings)
{
    const Result r = Swhost({"show", m_project});
    ASSERT_EQ(r.code, 0) << r.err;
    // The padding is part of the expected text, so a change in the width of show's columns breaks
    // these checks as well as those of the tests below.
    EXPECT_NE(r.out.find("title          \"Test site\""), std::string::npos);
    EXPECT_NE(r.out.find("index.html           \"index\""), std::string::npos);
    EXPECT_NE(r.out.find("gallery1 on index.html, rectangle (0, 0) - (1000, 700)"),
              std::string::npos);
    EXPECT_NE(r.out.find("m_arrImages              3 images"), std::string::npos);
    EXPECT_NE(r.out.find("title        \"" + fs::path(Samples()[0]).stem().string() + "\""),
              std::string::npos);
    EXPECT_NE(r.out.find("m_clrCaptionText         #FFFFFF"), std::string::npos);
    EXPECT_NE(r.out.find("m_strLightbox            \"magnificpopup\""), std::string::npos);
}

TEST_F(HostProjectTest, SetChangesFieldsThroughTheRecordAndKeepsTheRest)
{
    Result r = Swhost({"set", m_project, "gallery1", "m_nRowHeight=160", "m_clrCaptionText=#FF8000",
                       "m_strLoadMoreLabel=More pictures", "m_strLightbox=stripjs"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Swhost({"show", m_project});
    // The line break at the end of the expected text pins the whole value. Without it 160 would
    // also be found in 1600.
    EXPECT_NE(r.out.find("m_nRowHeight             160\n"), std::string::npos);
    EXPECT_NE(r.out.find("m_clrCaptionText         #FF8000\n"), std::string::npos);
    EXPECT_NE(r.out.find("m_strLoadMoreLabel       \"More pictures\""), std::string::npos);
    // A new lightbox brings its own options, as picking it in the Options page does.
    EXPECT_NE(r.out.find("m_strLightbox            \"stripjs\""), std::string::npos);
    EXPECT_NE(r.out.find("m_strLightboxOptions     \"loop: true\""), std::string::npos);
    EXPECT_NE(r.out.find("m_nMargins               6\n"), std::string::npos);
    EXPECT_NE(r.out.find("m_arrImages              3 images"), std::string::npos);
    // The gallery can be named by its number too.
    ASSERT_EQ(Swhost({"set", m_project, "1", "m_strLightbox=(none)"}).code, 0);
    EXPECT_NE(Swhost({"show", m_project}).out.find("m_strLightboxOptions     \"\""),
              std::string::npos);
}

// A choice is set by the word the Options page shows for it, in any letter case, or by its
// number, and shown by its word.
TEST_F(HostProjectTest, SetTakesChoicesByTheirWordsAndShowPrintsTheWords)
{
    const struct
    {
        const char* assignment;
        const char* shown;
    } cases[] = {
        {"m_nCaptionDisplay=hover", "m_nCaptionDisplay        hover (2)\n"},
        {"m_nLastRow=Left", "m_nLastRow               left (1)\n"},
        {"m_nFilter=opacity - dark", "m_nFilter                opacity - dark (5)\n"},
        {"m_nCaptionVAlign=0", "m_nCaptionVAlign         top (0)\n"},
        {"m_nCaptionHAlign=JUSTIFY", "m_nCaptionHAlign         justify (3)\n"},
    };
    for (const auto& c : cases)
    {
        const Result r = Swhost({"set", m_project, "gallery1", c.assignment});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(Swhost({"show", m_project}).out.find(c.shown), std::string::npos) << c.assignment;
    }
}

// The list of fields comes from the settings table, and the table's labels and words are those
// of the Options page's template, so that the guide, the sheet and swhost name each setting
// alike.
TEST_F(HostProjectTest, SetHelpListsEveryFieldWithItsLabelOnTheOptionsPage)
{
    const Result r = Swhost({"set", "--help"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string dialog = ReadText(SourceDir() + "resources/dialogs/32521.dlg");
    const std::string guide = ReadText(SourceDir() + "docs/guide.html");
    const std::string readme = ReadText(SourceDir() + "host/README.md");
    for (const GallerySetting& s : kGallerySettings)
    {
        // The guide and the host's README name each setting by its field beside its label.
        EXPECT_NE(guide.find(std::string("<code>") + s.name + "</code>"), std::string::npos)
            << s.name;
        EXPECT_NE(readme.find(std::string("| ") + s.label + " | `" + s.name + "` |"),
                  std::string::npos)
            << s.name;
        const std::size_t line = r.out.find(std::string("\n") + s.name + " ");
        ASSERT_NE(line, std::string::npos) << s.name;
        const std::string text = r.out.substr(line, r.out.find('\n', line + 1) - line);
        EXPECT_NE(text.find(s.label), std::string::npos) << text;
        const std::string label = s.label;
        const std::string group = label.substr(0, label.find(':'));
        std::string control = label.substr(group.size() + 2);
        control = control.substr(0, control.find(" ("));
        EXPECT_NE(dialog.find("GROUPBOX        \"" + group + "\""), std::string::npos) << group;
        EXPECT_TRUE(dialog.find("\"" + control + ":\"") != std::string::npos ||
                    dialog.find("AUTOCHECKBOX    \"" + control + "\"") != std::string::npos)
            << control;
        if (s.kind != SettingKind::Choice)
            continue;
        std::string items;
        for (int i = s.low; i <= s.high; ++i)
        {
            items += (i == s.low ? "\"" : ", \"") + std::string(ChoiceWord(s, i)) + "\"";
            EXPECT_NE(text.find(std::string(ChoiceWord(s, i)) + " (" + std::to_string(i) + ")"),
                      std::string::npos)
                << text;
        }
        EXPECT_NE(dialog.find(", " + items + "\n"), std::string::npos) << items;
    }
}

// What the help gives as a number's range is what `set` takes: both ends, and nothing beyond.
TEST_F(HostProjectTest, SetHelpGivesTheRangeThatSetTakes)
{
    const Result help = Swhost({"set", "--help"});
    ASSERT_EQ(help.code, 0) << help.err;
    for (const GallerySetting& s : kGallerySettings)
    {
        if (s.kind != SettingKind::Number || !s.HasBounds())
            continue;
        const std::size_t line = help.out.find(std::string("\n") + s.name + " ");
        ASSERT_NE(line, std::string::npos) << s.name;
        const std::size_t number = help.out.find("number ", line);
        int low = 0, high = 0;
        ASSERT_EQ(std::sscanf(help.out.c_str() + number, "number %d to %d", &low, &high), 2)
            << s.name;
        const std::string between =
            " must lie between " + std::to_string(low) + " and " + std::to_string(high);
        for (const auto& [value, code] :
             {std::pair{low, 0}, {high, 0}, {low - 1, 2}, {high + 1, 2}})
        {
            const std::string field = std::string(s.name) + "=" + std::to_string(value);
            const Result r = Swhost({"set", m_project, "gallery1", field});
            EXPECT_EQ(r.code, code) << field << ": " << r.err;
            if (code != 0)
                EXPECT_NE(r.err.find(s.name + between), std::string::npos) << r.err;
        }
    }
}

TEST_F(HostProjectTest, SetRefusesWrongNamesAndValuesAndLeavesTheProjectAlone)
{
    const std::vector<unsigned char> before = ReadBytes(m_project);
    const struct
    {
        std::vector<std::string> assignments;
        std::string message;
    } cases[] = {
        {{"m_nRowHeigt=160"}, "no setting \"m_nRowHeigt\""},
        {{"m_nRowHeight"}, "no FIELD=VALUE"},
        {{"m_nRowHeight=12px"}, "m_nRowHeight takes a whole number"},
        {{"m_nRowHeight=99999999999"}, "m_nRowHeight takes a whole number"},
        {{"m_nRowHeight=10000"}, "m_nRowHeight must lie between 1 and 9999"},
        // What the plugin would refuse and lay out by a rule of its own.
        {{"m_nRowHeight=0"}, "m_nRowHeight must lie between 1 and 9999"},
        {{"m_strMaxRowHeight=+300"}, "m_strMaxRowHeight must be false, a number of pixels"},
        {{"m_strMaxRowHeight=1e3"}, "m_strMaxRowHeight must be false, a number of pixels"},
        {{"m_strMaxRowHeight="}, "m_strMaxRowHeight must be false, a number of pixels"},
        {{"m_nBorder=-2"}, "m_nBorder must lie between -1 and 999"},
        {{"m_nFilter=6"},
         "m_nFilter must be one of none (0), sepia (1), grayscale (2), blur (3), "
         "opacity - light (4) or opacity - dark (5)"},
        {{"m_nCaptionDisplay=sometimes"},
         "m_nCaptionDisplay takes never (0), always (1) or hover (2), not \"sometimes\""},
        {{"m_nLastRow=nojustify"}, "m_nLastRow takes justify (0), left (1)"},
        {{"m_nTitleFontSize=17"}, "m_nTitleFontSize must be one of the font sizes"},
        {{"m_clrCaptionText=red"}, "takes a colour as #RRGGBB"},
        {{"m_clrCaptionText=#12345"}, "takes a colour as #RRGGBB"},
        {{"m_strLightbox=fancybox"}, "\"fancybox\" is not installed"},
        {{"m_strLightbox=../lightbox"}, "is not installed"},
        // One bad assignment spoils the whole command, the good ones before it included.
        {{"m_nRowHeight=200", "m_nMargins=x"}, "m_nMargins takes a whole number"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args = {"set", m_project, "gallery1"};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        const Result r = Swhost(args);
        // A lightbox this installation lacks is a failure of the work; the rest are values the
        // command does not take.
        EXPECT_EQ(r.code, c.message.find("is not installed") == std::string::npos ? 2 : 1)
            << c.assignments[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
        EXPECT_EQ(ReadBytes(m_project), before) << c.assignments[0];
    }
    const Result r = Swhost({"set", m_project, "gallery7", "m_nRowHeight=160"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("has no gallery \"gallery7\""), std::string::npos) << r.err;
}

TEST_F(HostProjectTest, DamagedCutAndForeignFilesAreNamedAndNeverOverwritten)
{
    const std::vector<unsigned char> good = ReadBytes(m_project);
    const std::size_t n = good.size();
    std::vector<std::pair<std::vector<unsigned char>, std::string>> cases;
    cases.push_back({{}, "not a swhost project"});
    cases.push_back({{'<', 'h', 't', 'm', 'l', '>', '\n', 'x', 'y', 'z'}, "not a swhost project"});
    // The cuts go through different parts of the file. Nine bytes end inside the format field,
    // which starts at offset 8; twenty hold the header up to the end of the length field and
    // nothing more; n - 5 also loses a byte before the checksum, and n - 1 loses just the
    // checksum's last byte.
    for (std::size_t cut : {std::size_t(9), std::size_t(20), n / 3, n / 2, n - 5, n - 1})
        cases.push_back(
            {std::vector<unsigned char>(good.begin(), good.begin() + long(cut)), "cut short"});
    // One bit is flipped at each place. The last four bytes are the checksum, so n - 2 damages the
    // checksum itself while the content is still whole, and that must be reported as damage too.
    for (std::size_t at : {std::size_t(30), n / 2, n - 10, n - 2})
    {
        std::vector<unsigned char> flipped = good;
        flipped[at] ^= 0x20;
        cases.push_back({flipped, "damaged"});
    }
    std::vector<unsigned char> longer = good;
    longer.push_back(0);
    cases.push_back({longer, "damaged"});
    std::vector<unsigned char> format = good;
    // The file is not sealed again, so its checksum is wrong as well. The message must still name
    // the format, which a newer swhost would have changed on purpose.
    format[8] = 9;
    cases.push_back({format, "format field says 9"});
    // One flipped bit: the message must not only blame the version of swhost.
    format = good;
    // Offset 9 is the second byte of the format field, so the flipped bit turns format 1 into 1 +
    // 512 = 513.
    format[9] ^= 0x02;
    cases.push_back({format, "either the file is damaged, or it was written by a newer swhost"});

    for (const auto& [bytes, message] : cases)
    {
        // The file is written once for the three commands, and each of them must leave it byte for
        // byte as it was, set included.
        WriteBytes(m_project, bytes);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"show", m_project},
                                                     {"set", m_project, "1", "m_nMargins=3"},
                                                     {"publish", m_project, m_dir + "out"}})
        {
            const Result r = Swhost(args);
            EXPECT_EQ(r.code, 1) << args[0] << " " << bytes.size();
            // rfind with position 0 can match only at the very start, so a result of 0 means that
            // the text begins with the prefix. The same form is used in the tests below.
            EXPECT_EQ(r.err.rfind("swhost: " + m_project + ": ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
            EXPECT_EQ(ReadBytes(m_project), bytes);
        }
    }
    EXPECT_FALSE(Exists(m_dir + "out/index.html"));
}

TEST_F(HostProjectTest, AFailedSaveLeavesTheOldProjectAndNoTemporaryFile)
{
    const std::vector<unsigned char> before = ReadBytes(m_project);
    // A full disk, as a file-size limit gives it: the new project is far above the limit.
    const std::string label = "m_strLoadMoreLabel=" + std::string(6000, 'x');
    // The limit is four blocks, at most 4096 bytes whether the shell counts blocks of 512 or 1024,
    // and the label alone has 6000 characters. Passing the limit also raises SIGXFSZ, which ends a
    // process by default, so an exit code of 1 with a message needs swhost to survive that signal.
    const Result r = Swhost({"set", m_project, "gallery1", label}, "ulimit -f 4; ");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write " + m_project + ": File too large"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadBytes(m_project), before);
    // Listing the folder finds a leftover under whatever name the temporary file had.
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"site.swp"});
    // The same command without the limit succeeds, which shows that the limit and not the long
    // label caused the failure.
    ASSERT_EQ(Swhost({"set", m_project, "gallery1", label}).code, 0);
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"site.swp"});
}

TEST_F(HostProjectTest, SavingNeverWritesThroughALinkAndKeepsTheMode)
{
    // A link planted where a temporary file used to be made points at a file of the user's.
    WriteTextFile(m_dir + "victim", "keep");
    fs::create_symlink(m_dir + "victim", m_project + ".tmp");
    // The mode doubles as the new margin: 0600 gives 384, 0640 gives 416 and 0604 gives 388. Each
    // round therefore changes the project, and the comparison with before proves that a save took
    // place before the mode is looked at.
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0604)})
    {
        fs::permissions(m_project, mode);
        const std::vector<unsigned char> before = ReadBytes(m_project);
        const Result r =
            Swhost({"set", m_project, "gallery1", "m_nMargins=" + std::to_string(int(mode))});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(ReadBytes(m_project), before);
        EXPECT_EQ(fs::status(m_project).permissions(), mode) << int(mode);
        EXPECT_EQ(ReadText(m_dir + "victim"), "keep");
        // The link must still be a link. A save that replaced it would leave the victim alone but
        // destroy the user's link.
        EXPECT_TRUE(fs::is_symlink(m_project + ".tmp"));
        EXPECT_EQ(Names(m_dir), (std::vector<std::string>{"site.swp", "site.swp.tmp", "victim"}));
    }
}

// A project the user may not write is not changed, though its folder would let swhost replace
// it: editors refuse such a save too. For the superuser, who may write anything, the mode says so.
TEST_F(HostProjectTest, AReadOnlyProjectIsRefusedAndLeftAlone)
{
    fs::permissions(m_project, fs::perms(0444));
    const std::vector<unsigned char> before = ReadBytes(m_project);
    // The word struct is needed because stat is also the name of a function, which hides the type.
    struct stat old
    {
    };
    ASSERT_EQ(::stat(m_project.c_str(), &old), 0);
    const Result r = Swhost({"set", m_project, "gallery1", "m_nMargins=7"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(m_project + " is read-only"), std::string::npos) << r.err;
    struct stat now
    {
    };
    ASSERT_EQ(::stat(m_project.c_str(), &now), 0);
    // A save that puts a new file in the old one's place gives it another inode number, even when
    // the bytes are equal. The same number means that the file was not replaced.
    EXPECT_EQ(now.st_ino, old.st_ino);
    EXPECT_EQ(ReadBytes(m_project), before);
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"site.swp"});
    // With the write permission back the same command succeeds, so the mode was the only thing in
    // its way.
    fs::permissions(m_project, fs::perms(0644));
    EXPECT_EQ(Swhost({"set", m_project, "gallery1", "m_nMargins=7"}).code, 0);
}

TEST_F(HostProjectTest, OnlyARegularFileIsReadAsAProject)
{
    const std::vector<unsigned char> good = ReadBytes(m_project);
    fs::create_directories(m_dir + "folder.swp");
    // Opening a FIFO for reading normally waits until somebody opens it for writing. A command
    // that did so would hang here instead of naming the kind of file.
    ASSERT_EQ(::mkfifo((m_dir + "fifo.swp").c_str(), 0600), 0);
    // Sparse files of 1 GB: one without a header, one with a true project's header. Neither
    // may be read whole: under a memory limit that would end the program.
    for (const std::string name : {"zeros.swp", "headed.swp"})
    {
        // The first 20 bytes reach to the end of the length field, so headed.swp claims the length
        // of the good project while it is 1 GB long. What is over, 2^30 - good.size() bytes, is
        // the number expected in the message. Growing the file by resize_file adds zeros without
        // filling the disk.
        WriteBytes(m_dir + name, name == std::string("headed.swp")
                                     ? std::vector<unsigned char>(good.begin(), good.begin() + 20)
                                     : std::vector<unsigned char>{});
        fs::resize_file(m_dir + name, std::uintmax_t(1) << 30);
    }
#if defined(__SANITIZE_ADDRESS__)
    const std::string limit; // the sanitizer's shadow memory needs more than any limit allows
#else
    // The limit is counted in units of 1024 bytes, so 400000 is about 390 MB, well below the 1 GB
    // of the sparse files. Reading one whole would fail.
    const std::string limit = "ulimit -v 400000; ";
#endif
    const struct
    {
        std::string path;
        std::string message;
        bool writable; // set and publish are tried too
    } cases[] = {
        {m_dir + "folder.swp", "it is a folder, not a file", true},
        {m_dir + "folder.swp/", "it is a folder, not a file", true},
        {m_dir + "fifo.swp", "it is a FIFO, not a file", true},
        {"/dev/zero", "it is a device, not a file", false},
        {m_dir + "zeros.swp", "not a swhost project", true},
        {m_dir + "headed.swp",
         "the project is damaged (" + std::to_string((std::size_t(1) << 30) - good.size()) +
             " unexpected bytes after its end)",
         true},
        {m_dir + "missing.swp", "cannot open it: No such file or directory", true},
    };
    for (const auto& c : cases)
    {
        std::vector<std::vector<std::string>> runs = {{"show", c.path}};
        if (c.writable)
            runs.push_back({"set", c.path, "1", "m_nMargins=3"});
        if (c.writable)
            runs.push_back({"publish", c.path, m_dir + "out"});
        for (const std::vector<std::string>& args : runs)
        {
            const Result r = Swhost(args, limit);
            EXPECT_EQ(r.code, 1) << args[0] << " " << c.path << "\n" << r.err;
            EXPECT_EQ(r.err.rfind("swhost: " + c.path + ": " + c.message, 0), 0u) << r.err;
        }
    }
    // The folder and the FIFO must still be what they were. A set that replaced the path with a
    // new file would have turned them into regular files.
    EXPECT_TRUE(fs::is_directory(m_dir + "folder.swp"));
    EXPECT_TRUE(fs::is_fifo(m_dir + "fifo.swp"));
    EXPECT_EQ(fs::file_size(m_dir + "headed.swp"), std::uintmax_t(1) << 30);
    EXPECT_FALSE(Exists(m_dir + "out"));
}

TEST_F(HostProjectTest, ForgedRectanglesIdsAndFolderMapsAreRefusedByName)
{
    const std::vector<unsigned char> good = ReadBytes(m_project);
    using Patch = std::function<void(std::vector<unsigned char>&)>;
    // The two helpers return a patch to be applied later to a fresh copy of the good project. They
    // capture by value because their parameters are gone by the time the patch runs.
    const auto edge = [](int k, std::int32_t v) -> Patch
    { return [=](std::vector<unsigned char>& b) { SetEdge(b, k, v); }; };
    const auto text = [](std::u16string from, std::u16string to) -> Patch
    { return [=](std::vector<unsigned char>& b) { ReplaceText(b, from, to); }; };
    // The edges are tried one past the limit of 1000000 and at the ends of the 32-bit range, where
    // even a width such as 1000 - INT32_MIN would overflow. The folder entries cover both kinds of
    // separator, since "\\" counts as one too.
    const struct
    {
        Patch patch;
        std::string message;
    } refused[] = {
        {edge(0, INT32_MIN), "gallery 1 has a rectangle whose left edge is -2147483648"},
        {edge(2, INT32_MAX), "whose right edge is 2147483647"},
        {edge(1, 1000001), "whose top edge is 1000001"},
        {edge(3, -1000001), "whose bottom edge is -1000001"},
        {text(u"gallery1", u"g\"><script>"), "the id \"g\"><script>\""},
        {text(u"jpg|images", u"jpg|../escaped"), "entry \"jpg|../escaped\" is refused"},
        {text(u"jpg|images", u"jpg|images/../../escaped"), "has a \"..\" segment"},
        {text(u"jpg|images", u"jpg|./images"), "has a \".\" segment"},
        {text(u"jpg|images", u"jpg|/tmp/escaped"), "begins with a separator"},
        {text(u"jpg|images", u"jpg|\\escaped"), "begins with a separator"},
        {text(u"jpg|images", u"jpg|C:escaped"), "begins with a drive"},
        {text(u"jpg|images", u"jpg|images//big"), "has an empty segment"},
        {text(u"jpg|images", u"jpg|images\\"), "has an empty segment"},
    };
    for (const auto& c : refused)
    {
        std::vector<unsigned char> bytes = good;
        c.patch(bytes);
        // Without a fitting length and checksum the file would be refused as damaged, and the
        // check meant here would not be reached.
        Reseal(bytes);
        WriteBytes(m_project, bytes);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"publish", m_project, m_dir + "site/out"},
              {"set", m_project, "1", "m_nMargins=3"}})
        {
            const Result r = Swhost(args);
            EXPECT_EQ(r.code, 1) << c.message << "\n" << r.err;
            EXPECT_EQ(r.err.rfind("swhost: " + m_project + ": ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_EQ(ReadBytes(m_project), bytes);
        }
    }
    // The output folder lies two levels down on purpose. From site/out both "../escaped" and
    // "images/../../escaped" lead to site/escaped, so a missing site folder shows that nothing was
    // written there or in the output folder.
    EXPECT_FALSE(Exists(m_dir + "site"));
    EXPECT_FALSE(Exists(m_dir + "escaped"));

    // Page urls are checked where the pages are read, and the message names the file too.
    std::vector<unsigned char> bytes = good;
    // The text must match the page list exactly as new writes it, line breaks included. The
    // replacement has another length, which ReplaceText allows for and Reseal then enters in the
    // header.
    ReplaceText(bytes, u"<site>\r\n   <page name=\"index\" url=\"index.html\" />\r\n</site>\r\n",
                u"<site><page name=\"index\" url=\"../index.html\"/></site>");
    Reseal(bytes);
    WriteBytes(m_project, bytes);
    const std::string page = m_project + ": the page \"index\" has the url \"../index.html\"";
    Result r = Swhost({"publish", m_project, m_dir + "site/out"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("swhost: " + page, 0), 0u) << r.err;
    // Where publish gives up, show goes on and prints the message in the place of the pages, so
    // the rest of a project with a bad page list can still be looked at.
    r = Swhost({"show", m_project});
    EXPECT_NE(r.out.find("pages\n   (" + page), std::string::npos) << r.out;
    EXPECT_FALSE(Exists(m_dir + "site"));

    // What a page can hold loads as before: the root of the site, folders below it, edges at
    // the ends of the range.
    const struct
    {
        Patch patch;
        std::string shown;
    } accepted[] = {
        {text(u"jpg|images", u"jpg|"), "jpg| jpeg|images"},
        {text(u"jpg|images", u"jpg|photos/2024"), "jpg|photos/2024 jpeg"},
        {text(u"jpg|images", u"jpg|Fotos\\Urlaub"), "jpg|Fotos\\Urlaub"},
        {edge(0, -1000000), "rectangle (-1000000, 0) - (1000, 700)"},
        {edge(3, 1000000), "rectangle (0, 0) - (1000, 1000000)"},
    };
    for (const auto& c : accepted)
    {
        std::vector<unsigned char> bytes = good;
        c.patch(bytes);
        Reseal(bytes);
        WriteBytes(m_project, bytes);
        const Result r = Swhost({"show", m_project});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    }
}

TEST_F(HostProjectTest, EveryCommandRefusesAnOptionItDoesNotKnow)
{
    const std::vector<std::string> commands = {"info",      "new",     "show",   "set",
                                               "publish",   "samples", "record", "fragments",
                                               "copyfiles", "edit",    "preview"};
    for (const std::string& command : commands)
    {
        // The sheet of edit is answered at once, should the option not be refused.
        std::vector<std::string> args = {command, m_project, "--bogus", "1"};
        // The words go in behind the project, giving edit, the project, --press cancel, --bogus 1.
        // The unknown option stays last, so edit has a complete valid command before it.
        if (command == "edit")
            args.insert(args.begin() + 2, {"--press", "cancel"});
        const Result r = Swhost(args, "QT_QPA_PLATFORM=offscreen ");
        EXPECT_EQ(r.code, 2) << command;
        EXPECT_NE(r.err.find("swhost: " + command + " has no option --bogus\nusage: swhost " +
                             command + " "),
                  std::string::npos)
            << r.err;
    }
    const std::vector<unsigned char> before = ReadBytes(m_project);
    // An option can be refused in several forms: unknown to this command though another one has
    // it, written with "=", or known but without its value. "--odd.jpg" is taken for an option
    // although a file could have that name, and the end of the test shows how to pass it.
    const struct
    {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"show", m_project, "--print"}, "show has no option --print"},
        {{"set", m_project, "1", "m_nMargins=3", "--title=x"}, "set has no option --title=x"},
        {{"new", m_dir + "q.swp", "--title"}, "the option --title needs a value"},
        {{"new", m_dir + "q.swp", "--odd.jpg"}, "new has no option --odd.jpg"},
    };
    for (const auto& c : cases)
    {
        const Result r = Swhost(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_EQ(r.err.rfind("swhost: " + c.message + "\nusage: swhost " + c.args[0] + " ", 0), 0u)
            << r.err;
    }
    EXPECT_EQ(ReadBytes(m_project), before);
    EXPECT_FALSE(Exists(m_dir + "q.swp"));

    // After "--" every word is a name, one that begins with "--" too.
    fs::copy_file(Samples()[0], m_dir + "--odd.jpg");
    // The command runs inside the folder so that the word really begins with "--"; a full path
    // would begin with a slash. The project must still store the full path, as the output of show
    // below confirms.
    Result r = Swhost({"new", "q.swp", "--title", "Odd", "--", "--odd.jpg"},
                      "cd " + ShellQuote(m_dir) + " && ");
    ASSERT_EQ(r.code, 0) << r.err;
    r = Swhost({"show", "--", m_dir + "q.swp"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(m_dir + "--odd.jpg\n          title        \"--odd\""), std::string::npos)
        << r.out;
}

// A command line the command does not take exits 2 with the message and the command's usage
// line; work that cannot be done (a missing project, an unknown gallery, a lightbox that is not
// installed, no display to show the sheet on) exits 1. Nothing is written either way.
TEST_F(HostProjectTest, UsageErrorsExitTwoAndFailuresOfTheWorkExitOne)
{
    const std::string out = m_dir + "out";
    const std::string empty = MakeTempDir("no-images");
    // No display: the sheet must be refused, not shown to nobody. The time limit only turns a
    // sheet that waits for ever into a failure.
    const std::string offscreen =
        "timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen ";
    const std::string unreachable =
        "timeout 60 env -u WAYLAND_DISPLAY DISPLAY=:97 QT_QPA_PLATFORM=xcb ";
    const struct
    {
        std::vector<std::string> args;
        int status;
        std::string message;
        std::string shell = "";
    } cases[] = {
        {{}, 2, "usage: swhost <command>"},
        {{"show"}, 2, "show needs the project file"},
        {{"show", m_project, "more"}, 2, "show takes one project file"},
        {{"new"}, 2, "new needs the project file"},
        {{"new", m_dir + "q.swp"}, 2, "new needs at least one image"},
        {{"set", m_project, "1"}, 2, "set needs a project, a gallery and at least one FIELD=VALUE"},
        {{"set", m_project, "1", "m_nRowHeight=abc"}, 2, "m_nRowHeight takes a whole number"},
        {{"set", m_dir + "missing.swp", "1", "m_nRowHeight"}, 2, "is no FIELD=VALUE"},
        {{"publish", m_project}, 2, "publish needs a project and a folder"},
        {{"publish", m_project, out, "more"}, 2, "publish needs a project and a folder"},
        {{"publish", m_project, out, "--image-size", "abc"},
         2,
         "--image-size takes a whole number"},
        {{"publish", m_project, out, "--quality", "0"}, 2, "--quality takes a whole number"},
        {{"samples"}, 2, "samples needs one folder"},
        {{"samples", out, "--count", "5x"}, 2, "--count takes a whole number from 1 to"},
        {{"preview", "--out", out + ".png"}, 2, "--size WxH is needed"},
        {{"preview", "--size", "10x10"}, 2, "--out FILE.png is needed"},
        {{"preview", "--size", "10x10", "--out", out + ".png", "more"},
         2,
         "preview takes no other words"},
        {{"info", "more"}, 2, "info takes no file"},
        {{"record", "more"}, 2, "record takes its files as options"},
        {{"fragments", "more"}, 2, "fragments takes no folder"},
        {{"copyfiles"}, 2, "copyfiles needs exactly one FOLDER"},
        {{"edit"}, 2, "edit needs the project file"},
        {{"edit", m_project, "1", "more"}, 2, "edit takes a project and a gallery, not more"},
        {{"edit", m_project, "--press", "maybe"}, 2, "--press takes ok or cancel"},
        {{"edit", m_project, "--press", "ok", "--dpi", "abc"}, 2, "--dpi takes a whole number"},
        {{"edit", m_project, "--screenshot", out, "--dpi", "481"}, 2, "from 48 to 480"},
        {{"edit", m_project, "--screenshot", out, "--press", "ok"},
         2,
         "--screenshot and --press exclude each other"},
        {{"show", m_dir + "missing.swp"}, 1, m_dir + "missing.swp"},
        {{"set", m_project, "1", "m_strLightbox=fancybox"}, 1, "\"fancybox\" is not installed"},
        {{"new", m_dir + "q.swp", "--images", empty}, 1, "new found no image in the folders given"},
        {{"edit", m_project, "gallery7", "--press", "ok"},
         1,
         "has no gallery \"gallery7\"; its galleries are gallery1 (or their numbers from 1)",
         "QT_QPA_PLATFORM=offscreen "},
        {{"edit", m_project},
         1,
         "no display is available to show the sheet on; use --screenshot",
         offscreen},
        {{"edit", m_project, "--press", "ok"},
         1,
         "no display is available: the platform xcb cannot start; use --screenshot",
         unreachable},
        // Pictures are drawn offscreen whatever platform is named.
        {{"edit", m_project, "--screenshot", m_dir + "shots"}, 0, "", unreachable},
    };
    const std::vector<unsigned char> before = ReadBytes(m_project);
    for (const auto& c : cases)
    {
        const std::string words = c.args.empty() ? "(none)" : c.args[0];
        const Result r = Swhost(c.args, c.shell);
        EXPECT_EQ(r.code, c.status) << words << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.status == 2 && !c.args.empty())
        {
            EXPECT_EQ(r.err.rfind("swhost: ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find("\nusage: swhost " + c.args[0] + " "), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(ReadBytes(m_project), before);
    EXPECT_TRUE(Exists(m_dir + "shots/page-options.png"));
    EXPECT_FALSE(Exists(m_dir + "q.swp"));
    EXPECT_FALSE(Exists(out));
    EXPECT_FALSE(Exists(out + ".png"));
}

// One rule for a command line that says two things: an option given twice, or a field that
// set is given twice, is refused with exit 2 whatever the values, as are forms that exclude
// each other; only the options that gather several values take more than one. Nothing is
// read or written then.
TEST_F(HostProjectTest, RepeatedOptionsAndExclusiveFormsAreRefused)
{
    const std::string out = m_dir + "out";
    const std::string pictures = fs::path(Samples()[0]).parent_path().string();
    const struct
    {
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {{"edit", m_project, "--screenshot", out, "--dpi", "120", "--dpi", "96"},
         "--dpi is given twice; give it once"},
        {{"edit", m_project, "--screenshot", out, "--screenshot", out + "2"},
         "--screenshot is given twice"},
        {{"edit", m_project, "--dpi", "96", "--screenshot", out, "--dpi", "96"},
         "--dpi is given twice"},
        {{"edit", m_project, "--press", "ok", "--screenshot", out},
         "--screenshot and --press exclude each other"},
        {{"publish", m_project, out, "--quality", "80", "--quality", "90"},
         "--quality is given twice"},
        {{"publish", m_project, out, "--original-images", "--original-images"},
         "--original-images is given twice"},
        {{"new", m_dir + "q.swp", "--title", "a", "--title", "b", "--images", pictures},
         "--title is given twice"},
        {{"new", m_dir + "q.swp", "--images", pictures, Samples()[0]},
         "--images and IMAGE... exclude each other"},
        {{"set", m_project, "1", "m_nRowHeight=100", "m_nMargins=2", "m_nRowHeight=200"},
         "m_nRowHeight is given twice; nothing was changed"},
        {{"set", m_project, "--description", "a", "--description", "b"},
         "--description is given twice"},
        {{"record", "--print", "--store", out + ".rec", "--store", out + ".rec2"},
         "--store is given twice"},
        {{"fragments", "--root", "/a/", "--root", "/b/"}, "--root is given twice"},
    };
    const std::vector<unsigned char> before = ReadBytes(m_project);
    for (const auto& c : refused)
    {
        const Result r = Swhost(c.args, "QT_QPA_PLATFORM=offscreen ");
        EXPECT_EQ(r.code, 2) << c.message << ": " << r.err;
        EXPECT_EQ(r.err.rfind("swhost: " + c.message, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("\nusage: swhost " + c.args[0] + " "), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadBytes(m_project), before);
    for (const std::string& name : {out, out + "2", m_dir + "q.swp", out + ".rec"})
        EXPECT_FALSE(Exists(name)) << name;

    // The options that gather values: several folders of pictures, several folder maps.
    const std::string more = MakeTempDir("more-pictures");
    fs::copy_file(Samples()[1], more + "extra.jpg");
    Result r = Swhost({"new", m_dir + "q.swp", "--images", pictures, "--images", more});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("with " + std::to_string(Samples().size() + 1) + " images"),
              std::string::npos)
        << r.out;
    r = Swhost({"fragments", "--map", "jpg|a", "--map", "png|b"});
    EXPECT_EQ(r.code, 0) << r.err;
}

// A folder that cannot be made is named with the system's cause.
TEST_F(HostProjectTest, AFolderThatCannotBeMadeIsNamedWithItsCause)
{
    WriteBytes(m_dir + "a-file", {1});
    const struct
    {
        std::vector<std::string> args;
        std::string folder;
        std::string cause;
    } cases[] = {
        {{"publish", m_project, "/proc/x"}, "/proc/x/", ""},
        {{"publish", m_project, m_dir + "a-file/site"}, m_dir + "a-file/site/", "Not a directory"},
        {{"edit", m_project, "--screenshot", m_dir + "a-file"},
         m_dir + "a-file",
         "Not a directory"},
    };
    for (const auto& c : cases)
    {
        const Result r = Swhost(c.args, "QT_QPA_PLATFORM=offscreen ");
        EXPECT_EQ(r.code, 1) << r.err;
        const std::string named = "swhost: cannot create the folder " + c.folder + ": ";
        ASSERT_EQ(r.err.rfind(named, 0), 0u) << r.err;
        const std::string cause = r.err.substr(named.size(), r.err.find('\n') - named.size());
        if (c.cause.empty())
            EXPECT_FALSE(cause.empty()) << r.err;
        else
            EXPECT_EQ(cause, c.cause);
    }
}

// A crash says where it happened and still ends the process by its signal, so that a harness
// sees the same status. swhost is held past its start-up, in a write to a full pipe, when the
// signal reaches it.
TEST_F(HostProjectTest, ACrashSaysWhereItHappenedAndEndsByItsSignal)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address checker reports crashes itself";
#endif
    // A listing much longer than a pipe holds: the same picture a few thousand times.
    const std::string project = m_dir + "long.swp";
    // A Linux pipe holds 65536 bytes by default, so 2000 entries fill it as soon as each adds
    // about 33 bytes to the listing, and the path and title of a picture take more than that.
    std::vector<std::string> args = {"new", project};
    args.insert(args.end(), 2000, Samples()[0]);
    ASSERT_EQ(Swhost(args).code, 0);

    int out[2], err[2];
    // O_CLOEXEC keeps the pipe's own descriptors out of the child; the copies made by dup2 lose
    // the flag and stay open as its output and error. The parent closes its writing ends after the
    // start, since the read loop below ends only when no writer is left.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    const std::string program = AppDir() + "swhost";
    // posix_spawn wants pointers to non-const characters but does not change them. The array must
    // end with a null pointer, and program and project have to outlive the call because the array
    // points into them.
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("show"),
                               const_cast<char*>(project.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);

    // Full: what is in the pipe stops growing at its capacity while swhost waits to write more.
    const int capacity = ::fcntl(out[0], F_GETPIPE_SZ);
    int held = 0;
    // The wait is at most 3000 times 10 ms, about 30 seconds. FIONREAD tells how many bytes lie in
    // the pipe without taking any out, so looking at it does not let swhost go on.
    for (int i = 0; i < 3000 && held < capacity; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(::ioctl(out[0], FIONREAD, &held), 0);
    }
    ASSERT_EQ(held, capacity) << "swhost never filled its output";
    ASSERT_EQ(::kill(pid, SIGSEGV), 0);

    std::string said;
    char buffer[4096];
    // The error output is read to its end before waitpid. In the other order a long report could
    // fill the pipe, and swhost and the test would wait for each other.
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, std::size_t(n));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(out[0]);
    ::close(err[0]);
    // This is true only when a signal ended the process. A crash handler that wrote its report and
    // then called exit would fail here.
    ASSERT_TRUE(WIFSIGNALED(status)) << said;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_NE(said.find("swhost: crashed (Segmentation fault); the calls that led there:\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("/swhost("), std::string::npos) << "a frame of swhost itself: " << said;
}

TEST(HostNewTest, TitlesComeFromFileNamesAndNothingIsReplaced)
{
    ASSERT_EQ(Samples().size(), 3u);
    const std::string dir = MakeTempDir("new");
    // Only the last extension is dropped, so "a.b.png" gives "a.b", and a name without one stays
    // whole. The project also accepts a picture that has no extension.
    fs::copy_file(Samples()[0], dir + "a.b.png");
    fs::copy_file(Samples()[1], dir + "README");
    const std::string project = dir + "p.swp";
    Result r = Swhost({"new", project, dir + "a.b.png", dir + "README"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Swhost({"show", project});
    EXPECT_NE(r.out.find("title        \"a.b\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("title        \"README\""), std::string::npos) << r.out;

    const std::vector<unsigned char> before = ReadBytes(project);
    r = Swhost({"new", project, dir + "a.b.png"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(project), before);

    // Not even a link that leads nowhere, which a look for an existing file does not see.
    fs::create_symlink(dir + "nowhere", dir + "link.swp");
    r = Swhost({"new", dir + "link.swp", dir + "a.b.png"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(dir + "link.swp already exists"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir + "link.swp"));
    // Had new written through the link, the file it points to would exist now.
    EXPECT_FALSE(Exists(dir + "nowhere"));

    r = Swhost({"new", dir + "q.swp", dir + "missing.jpg"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the image " + dir + "missing.jpg does not exist"), std::string::npos)
        << r.err;
    EXPECT_FALSE(Exists(dir + "q.swp"));
}

TEST_F(HostProjectTest, PublishWritesACompletePageAndWarnsOfMissingImages)
{
    fs::copy_file(Samples()[2], m_dir + "gone.jpg");
    const std::string project = m_dir + "second.swp";
    fs::copy_file(Samples()[2], m_dir + "device.jpg");
    ASSERT_EQ(Swhost({"new", project, Samples()[0], m_dir + "gone.jpg", m_dir + "device.jpg"}).code,
              0);
    fs::remove(m_dir + "gone.jpg");
    // A link to an endless device is there, but is no file to publish.
    fs::remove(m_dir + "device.jpg");
    fs::create_symlink("/dev/zero", m_dir + "device.jpg");
    const Result r = Swhost({"publish", project, m_dir + "site"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("warning: index.html, gallery gallery1: the image \"" + m_dir +
                         "gone.jpg\" does not exist"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("the image \"" + m_dir + "device.jpg\" is not a regular file"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, m_dir + "site/index.html\n");

    const std::string html = ReadText(m_dir + "site/index.html");
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\r\n", 0), 0u);
    EXPECT_EQ(html.find("$ID$"), std::string::npos);
    // The styles in the head, with the rule that keeps the entries out of the page until the
    // plugin has placed them; the content, then jQuery, the module's tags, the host's line for
    // the plugin and the ready block, so that nothing waits for the scripts to paint.
    const std::size_t style = html.find("<style type=\"text/css\">");
    const std::size_t unplaced =
        html.find("\r\n.rowquilt:not([style]) > a, .rowquilt:not([style]) > div:not(.spinner), "
                  ".rowquilt:not([style]) > figure { display: none; }\r\n");
    const std::size_t head = html.find("</head>");
    const std::size_t gallery = html.find("<div id=\"gallery1\" class=\"rowquilt\">");
    const std::size_t jquery = html.find(
        "</main>\r\n<script type=\"text/javascript\" src=\"js/jquery-1.12.4.min.js\"></script>");
    const std::size_t plugin = html.find("<script type=\"text/javascript\" "
                                         "src=\"js/jquery.rowquilt.min.js\"></script>\r\n");
    const std::size_t lightbox = html.find("<link rel=\"stylesheet\" "
                                           "href=\"./magnificpopup/magnific-popup.css\"");
    const std::size_t copies = html.find("<script>$.fn.rowquilt.defaults.copies = ");
    const std::size_t ready =
        html.find("<script type=\"text/javascript\">\r\n$(document).ready(function()\r\n{\r\n"
                  "   var justifiedOptions_gallery1 =\r\n");
    ASSERT_NE(jquery, std::string::npos) << html;
    EXPECT_LT(style, unplaced);
    EXPECT_LT(unplaced, head);
    EXPECT_EQ(html.find("<script", 0), html.find("<script", head));
    EXPECT_LT(head, gallery);
    EXPECT_LT(gallery, jquery);
    EXPECT_LT(jquery, plugin);
    EXPECT_LT(plugin, lightbox);
    EXPECT_LT(lightbox, copies);
    EXPECT_LT(copies, ready);
    EXPECT_NE(ready, std::string::npos);
    EXPECT_NE(html.find("   $('#gallery1').rowquilt(justifiedOptions_gallery1);\r\n"),
              std::string::npos);
    EXPECT_NE(html.find("});\r\n</script>\r\n</body>\r\n</html>\r\n"), std::string::npos);

    EXPECT_EQ(ReadBytes(m_dir + "site/js/jquery-1.12.4.min.js"),
              ReadBytes(AppDir() + "jquery-1.12.4.min.js"));
    EXPECT_TRUE(Exists(m_dir + "site/js/jquery.rowquilt.min.js"));
    EXPECT_TRUE(Exists(m_dir + "site/images/" + fs::path(Samples()[0]).filename().string()));
    EXPECT_TRUE(Exists(m_dir + "site/magnificpopup/jquery.magnific-popup.min.js"));
    EXPECT_FALSE(Exists(m_dir + "site/magnificpopup/lightbox.ini"));
}

// The host sizes its grid copies for the rows the plugin draws, so both read the greatest row
// height by one rule (the plugin's parseMax takes the same forms).
TEST(RowHeightTest, TheGreatestRowHeightIsReadAsThePluginReadsIt)
{
    const struct
    {
        const char* text;
        int rowHeight;
        bool taken;
        double pixels; // 0: no limit
    } cases[] = {
        {"false", 120, true, 0},   {"300", 120, true, 300},
        {"300px", 120, true, 300}, {" 300 px\t", 120, true, 300},
        {"12.5", 120, true, 120},  {"150%", 200, true, 300},
        {"0", 120, true, 120},     {"150%", 0, true, 180},
        {"+300", 120, false, 0},   {"1e3", 120, false, 0},
        {".5", 120, false, 0},     {"300 pt", 120, false, 0},
        {"", 120, false, 0},       {"False", 120, false, 0},
        {"300\n", 120, false, 0},  {"100000000000000000000%", 9999, true, 9999e18},
    };
    for (const auto& c : cases)
    {
        bool limit = true;
        double pixels = -1;
        EXPECT_EQ(ReadMaxRowHeight(c.text, c.rowHeight, limit, pixels), c.taken) << c.text;
        EXPECT_EQ(limit, c.pixels > 0) << c.text;
        EXPECT_DOUBLE_EQ(pixels, c.pixels) << c.text;
    }
}

// A record the Options page never wrote (a forged or damaged file whose checksum holds) with a
// row height of 0 or of the largest number: the copies are sized for the rows the plugin
// draws, 120 pixels for a height it refuses, and nothing overflows.
TEST_F(HostProjectTest, ARowHeightOutsideTheRangeSizesTheCopiesAsThePluginDrawsTheRows)
{
    ASSERT_EQ(Swhost({"set", m_project, "gallery1", "m_nRowHeight=4321"}).code, 0);
    const std::vector<unsigned char> set = ReadBytes(m_project), mark = {0xE1, 0x10, 0, 0};
    ASSERT_EQ(CountOf(set, mark), 1u);
    for (const std::int32_t rowHeight : {0, INT32_MAX})
    {
        SCOPED_TRACE(rowHeight);
        std::vector<unsigned char> bytes = set;
        const auto at = std::search(bytes.begin(), bytes.end(), mark.begin(), mark.end());
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<unsigned char>(std::uint32_t(rowHeight) >> (8 * i));
        Reseal(bytes);
        WriteBytes(m_project, bytes);
        const std::string site = m_dir + "site" + std::to_string(rowHeight);
        const Result r = Swhost({"publish", m_project, site});
        ASSERT_EQ(r.code, 0) << r.err;
        for (const std::string& sample : Samples())
        {
            const std::string name = fs::path(sample).filename().string();
            const QSize source = QImageReader(QString::fromStdString(sample)).size();
            const QSize grid =
                QImageReader(QString::fromStdString(site + "/images/" + name)).size();
            ASSERT_TRUE(source.isValid() && grid.isValid()) << name;
            ASSERT_GT(source.height(), 150) << name;
            // Rows of 120 pixels, or the tallest box the copy may have: then the gallery's
            // width (1000 pixels) is the limit.
            if (rowHeight == 0)
            {
                EXPECT_EQ(grid.height(), 150) << name;
            }
            else
                EXPECT_EQ(grid.width(), std::min(1000, source.width())) << name;
        }
    }
}

// A title is markup in the published page, so one made from a file name is written as text.
TEST_F(HostProjectTest, TitlesMadeFromFileNamesAreText)
{
    const std::string dir = MakeTempDir("named");
    // The name holds all the characters that matter in markup: quotes, an ampersand and angle
    // brackets. There is no closing tag because a file name cannot contain a slash.
    const std::string image = dir + "x\" onerror=\"alert(1) & <b>.jpg";
    fs::copy_file(Samples()[0], image);
    const std::string project = dir + "named.swp";
    Result r = Swhost({"new", project, image});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Swhost({"show", project});
    ASSERT_EQ(r.code, 0) << r.err;
    // Each character is replaced once. Replacing "&" after the quotes would turn "&quot;" into
    // "&amp;quot;" and fail here.
    EXPECT_NE(r.out.find("title        \"x&quot; onerror=&quot;alert(1) &amp; &lt;b&gt;\""),
              std::string::npos)
        << r.out;
}

// The page's description: the site's title unless one is given, escaped like the title; a
// project without one keeps the format an older swhost reads, one with it loads back.
TEST_F(HostProjectTest, TheDescriptionIsStoredCompatiblyAndDescribesThePage)
{
    const std::vector<unsigned char> before = ReadBytes(m_project);
    ASSERT_GT(before.size(), 12u);
    EXPECT_EQ(before[8], 1u) << "a project without a description is written in format 1";
    const auto page = [&]
    {
        const Result r = Swhost({"publish", m_project, m_dir + "site"});
        EXPECT_EQ(r.code, 0) << r.err;
        return ReadText(m_dir + "site/index.html");
    };
    std::string html = page();
    EXPECT_NE(html.find("<meta name=\"description\" content=\"Test site\">\r\n"),
              std::string::npos);
    // The content is the page's main landmark: the heading and every gallery.
    // The heading stands in the box of the widest gallery, centred as they are.
    const std::size_t main = html.find(
        "<body>\r\n<main>\r\n<h1 class=\"swtitle\" style=\"max-width: 1000px;\">Test site</h1>");
    const std::size_t gallery = html.find("<div id=\"gallery1\" class=\"rowquilt\">");
    const std::size_t end = html.find("</main>\r\n<script type=\"text/javascript\" src=");
    ASSERT_NE(main, std::string::npos) << html;
    EXPECT_LT(main, gallery);
    EXPECT_LT(gallery, end);
    EXPECT_NE(end, std::string::npos);

    const std::string text = "Pictures of \"the\" coast & <hills>";
    Result r = Swhost({"set", m_project, "--description", text});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadBytes(m_project)[8], 2u);
    r = Swhost({"show", m_project});
    EXPECT_NE(r.out.find("description    \"Pictures of \\\"the\\\" coast & <hills>\""),
              std::string::npos)
        << r.out;
    html = page();
    EXPECT_NE(html.find("<meta name=\"description\" content=\"Pictures of &quot;the&quot; coast "
                        "&amp; &lt;hills&gt;\">\r\n"),
              std::string::npos);
    // Together with settings of a gallery, and given to new.
    r = Swhost({"set", m_project, "gallery1", "m_nRowHeight=150", "--description", "Sea"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(Swhost({"show", m_project}).out.find("description    \"Sea\""), std::string::npos);
    const std::string other = m_dir + "other.swp";
    ASSERT_EQ(Swhost({"new", other, "--description", "Hills", Samples()[0]}).code, 0);
    EXPECT_NE(Swhost({"show", other}).out.find("description    \"Hills\""), std::string::npos);
    // A gallery without a setting is still refused; an empty description is format 1 again.
    EXPECT_EQ(Swhost({"set", m_project, "gallery1", "--description", "x"}).code, 2);
    ASSERT_EQ(Swhost({"set", m_project, "--description", ""}).code, 0);
    r = Swhost({"set", m_project, "gallery1", "m_nRowHeight=120"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadBytes(m_project), before);
}
