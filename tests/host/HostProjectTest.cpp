// swhost's project commands, run as a separate program the way a user runs them.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "core/CSitewrightExtension.h"
#include "host/CSettingsRecord.h"
#include "tests/support/TestSupport.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace
{
struct Result
{
    int code;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& arg)
{
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Result Swhost(const std::vector<std::string>& args)
{
    static int run = 0;
    const std::string dir = TempRoot() + "runs/";
    fs::create_directories(dir);
    const std::string out = dir + std::to_string(++run) + ".out",
                      err = dir + std::to_string(run) + ".err";
    std::string command = Quote(AppDir() + "swhost");
    for (const std::string& a : args)
        command += " " + Quote(a);
    command += " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
}

// Three sample pictures, drawn once for the whole program.
const std::vector<std::string>& Samples()
{
    static const std::vector<std::string> files = []
    {
        const std::string dir = MakeTempDir("samples");
        EXPECT_EQ(Swhost({"samples", dir, "--count", "3"}).code, 0);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }();
    return files;
}

class HostProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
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

std::size_t CountOf(const std::vector<unsigned char>& hay, const std::vector<unsigned char>& needle)
{
    std::size_t n = 0;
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
        CArchive ar(&file, CArchive::store);
        object->Serialize(ar);
        ar.Close();
    }
    DeleteExtensionObject(object);
    CSettingsRecord record = CSettingsRecord::FromBytes(file.Data());
    CStringArray& list = record.m_values[std::size_t(CSettingsRecord::IndexOf("m_arrImages"))].list;
    for (const std::string& path : Samples())
    {
        const std::string title = fs::path(path).stem().string();
        list.Add(CString::FromUtf8(path + "|" + title + "|||"));
    }
    std::vector<unsigned char> expected = record.ToBytes();
    const std::vector<unsigned char> page = Utf16Text(u"index.html");
    expected.insert(expected.end(), page.begin(), page.end());

    EXPECT_EQ(CountOf(ReadBytes(m_project), expected), 1u);
}

TEST_F(HostProjectTest, ShowListsPagesImagesAndSettings)
{
    const Result r = Swhost({"show", m_project});
    ASSERT_EQ(r.code, 0) << r.err;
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
        {{"m_nRowHeight=10000"}, "m_nRowHeight must lie between 0 and 9999"},
        {{"m_nBorder=-2"}, "m_nBorder must lie between -1 and 999"},
        {{"m_nFilter=6"}, "m_nFilter must lie between 0 and 5"},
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
        EXPECT_EQ(r.code, 1) << c.assignments[0];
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
    for (std::size_t cut : {std::size_t(9), std::size_t(20), n / 3, n / 2, n - 5, n - 1})
        cases.push_back(
            {std::vector<unsigned char>(good.begin(), good.begin() + long(cut)), "cut short"});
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
    format[8] = 9;
    cases.push_back({format, "format 9"});

    for (const auto& [bytes, message] : cases)
    {
        WriteBytes(m_project, bytes);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"show", m_project},
                                                     {"set", m_project, "1", "m_nMargins=3"},
                                                     {"publish", m_project, m_dir + "out"}})
        {
            const Result r = Swhost(args);
            EXPECT_EQ(r.code, 1) << args[0] << " " << bytes.size();
            EXPECT_EQ(r.err.rfind("swhost: " + m_project + ": ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
            EXPECT_EQ(ReadBytes(m_project), bytes);
        }
    }
    EXPECT_FALSE(Exists(m_dir + "out/index.html"));
}

TEST_F(HostProjectTest, AFailedSaveLeavesTheOldProject)
{
    const std::vector<unsigned char> before = ReadBytes(m_project);
    // The temporary file beside the project cannot be made.
    fs::create_directories(m_project + ".tmp");
    const Result r = Swhost({"set", m_project, "gallery1", "m_nRowHeight=160"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write " + m_project), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(m_project), before);
    fs::remove(m_project + ".tmp");
    ASSERT_EQ(Swhost({"set", m_project, "gallery1", "m_nRowHeight=160"}).code, 0);
    EXPECT_FALSE(Exists(m_project + ".tmp"));
}

TEST(HostNewTest, TitlesComeFromFileNamesAndNothingIsReplaced)
{
    ASSERT_EQ(Samples().size(), 3u);
    const std::string dir = MakeTempDir("new");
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
    ASSERT_EQ(Swhost({"new", project, Samples()[0], m_dir + "gone.jpg"}).code, 0);
    fs::remove(m_dir + "gone.jpg");
    const Result r = Swhost({"publish", project, m_dir + "site"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("warning: index.html, gallery gallery1: the image \"" + m_dir +
                         "gone.jpg\" does not exist"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, m_dir + "site/index.html\n");

    const std::string html = ReadText(m_dir + "site/index.html");
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\r\n", 0), 0u);
    EXPECT_EQ(html.find("$ID$"), std::string::npos);
    // jQuery first, then the module's tags, then the styles, in the head.
    const std::size_t jquery =
        html.find("<script type=\"text/javascript\" src=\"js/jquery-1.12.4.min.js\"></script>");
    const std::size_t plugin = html.find("src=\"js/jquery.rowquilt.min.js\"");
    const std::size_t style = html.find("<style type=\"text/css\">");
    const std::size_t head = html.find("</head>");
    ASSERT_NE(jquery, std::string::npos);
    EXPECT_LT(jquery, plugin);
    EXPECT_LT(plugin, style);
    EXPECT_LT(style, head);
    EXPECT_NE(html.find("<div id=\"gallery1\">"), std::string::npos);
    EXPECT_NE(html.find("$(document).ready(function()\r\n{\r\n   var justifiedOptions =\r\n"),
              std::string::npos);
    EXPECT_NE(html.find("   $('#gallery1').rowquilt(justifiedOptions);\r\n"), std::string::npos);
    EXPECT_NE(html.find("});\r\n</script>\r\n</body>\r\n</html>\r\n"), std::string::npos);

    EXPECT_EQ(ReadBytes(m_dir + "site/js/jquery-1.12.4.min.js"),
              ReadBytes(AppDir() + "jquery-1.12.4.min.js"));
    EXPECT_TRUE(Exists(m_dir + "site/js/jquery.rowquilt.min.js"));
    EXPECT_TRUE(Exists(m_dir + "site/images/" + fs::path(Samples()[0]).filename().string()));
    EXPECT_TRUE(Exists(m_dir + "site/magnificpopup/jquery.magnific-popup.min.js"));
    EXPECT_FALSE(Exists(m_dir + "site/magnificpopup/lightbox.ini"));
}
