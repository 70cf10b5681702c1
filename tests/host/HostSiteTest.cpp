// A site of several pages and galleries, made and changed with swhost's commands alone.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

#include "platform/CArchive.h"
#include "sitexml/CXmlDocument.h"
#include "tests/support/TestSupport.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace
{
SwhostResult Swhost(const std::vector<std::string>& args)
{
    return RunSwhost(args);
}

// Gives each test a fresh folder with sample pictures and a project whose first gallery, gallery1,
// holds pictures 0 and 1. Tests name pictures by their index in m_files.
class HostSiteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = MakeTempDir("site");
        m_pictures = m_dir + "pictures/";
        // ASSERT_EQ returns from SetUp here, before m_files[0] and m_files[1] are read from a list
        // that might be empty.
        ASSERT_EQ(Swhost({"samples", m_pictures, "--count", "6"}).code, 0);
        for (const auto& e : fs::directory_iterator(m_pictures))
            m_files.push_back(e.path().string());
        // A directory iterator gives no fixed order. Sorting makes m_files[k] the same picture in
        // every run, which the expected lists of stems rely on.
        std::sort(m_files.begin(), m_files.end());
        m_project = m_dir + "site.swp";
        Run({"new", m_project, m_files[0], m_files[1]});
    }

    // ASSERT_EQ leaves only this function: the failure is recorded, but the test that called it
    // goes on with its next command, so later failures may follow from the first.
    void Run(const std::vector<std::string>& args)
    {
        const SwhostResult r = Swhost(args);
        ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
    }

    // The picture files of a gallery as show lists them, by their stems.
    std::vector<std::string> Pictures(const std::string& gallery)
    {
        // Runs show afresh on each call, so the list is that of the project file as it stands now.
        // A gallery that show doesn't name gives an empty list.
        std::istringstream out(Swhost({"show", m_project}).out);
        // Both patterns must match a whole line. "gallery 3      north on trips.html, rectangle
        // ..." is a header and yields "north"; an indented number with a dot, as in "  2. path",
        // is an entry and yields the path.
        static const std::regex header("gallery [0-9]+ +(\\S+) on .*"), entry(" +[0-9]+\\. (.*)");
        std::vector<std::string> stems;
        // Set anew at every header, so entries count only between the wanted gallery's header and
        // the next one.
        bool inside = false;
        std::smatch m;
        for (std::string line; std::getline(out, line);)
            if (std::regex_match(line, m, header))
                inside = m[1] == gallery;
            else if (inside && std::regex_match(line, m, entry))
                stems.push_back(fs::path(m[1].str()).stem().string());
        return stems;
    }

    // k counts from 0 and must be below m_files.size(), while the commands number pictures from 1.
    std::string Stem(std::size_t k) const { return fs::path(m_files[k]).stem().string(); }

    // The folder paths end in a slash, since file names are appended to them directly.
    std::string m_dir, m_pictures, m_project;
    std::vector<std::string> m_files;
};

// The site structure as the project keeps it and hands it to every gallery: the text after the
// title, read by the module's own reader.
CString SiteStructure(const std::string& project)
{
    const std::vector<unsigned char> bytes = ReadBytes(project);
    // Reading starts at byte 20, where the title is, so the project must be longer than that.
    CMemFile file(std::vector<BYTE>(bytes.begin() + 20, bytes.end()));
    CArchive ar(&file, CArchive::load);
    CString title, structure;
    // The archive is read in sequence: the title has to be taken out first, though it isn't used,
    // to reach the structure behind it.
    ar >> title >> structure;
    return structure;
}
} // namespace

TEST_F(HostSiteTest, ThreePagesWithTheirGalleriesAreBuiltShownAndPublished)
{
    Run({"add-page", m_project, "trips.html", "--title", "Trips abroad"});
    // With no --title the page is named after its file: "about" is expected below.
    Run({"add-page", m_project, "about.html"});
    Run({"add-gallery", m_project, "index.html", m_files[2], m_files[3]});
    Run({"add-gallery", m_project, "trips.html", "--id", "north", "--width", "800", m_files[4]});
    Run({"add-gallery", m_project, "trips.html", "--id", "south", "--images", m_pictures});

    // Gallery numbers run on across pages, but rectangles stack within one page: gallery2 starts
    // at 700, under gallery1, while north starts at 0 on its own page and south at 700 beneath it.
    // North's right edge is its --width of 800; the others get 1000.
    const std::string shown = Swhost({"show", m_project}).out;
    for (const char* line :
         {"   index.html           \"index\"   galleries: gallery1 gallery2\n",
          "   trips.html           \"Trips abroad\"   galleries: north south\n",
          "   about.html           \"about\"\n",
          "gallery 2      gallery2 on index.html, rectangle (0, 700) - (1000, 1400)\n",
          "gallery 3      north on trips.html, rectangle (0, 0) - (800, 700)\n",
          "gallery 4      south on trips.html, rectangle (0, 700) - (1000, 1400)\n"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
    // --images was given the whole folder, so south holds every sample picture.
    EXPECT_EQ(Pictures("south").size(), m_files.size());

    // What the page picker of every gallery shows, read as the module reads it.
    CXmlDocument structure;
    structure.Parse(SiteStructure(m_project));
    for (const auto& [name, url] : {std::pair{u"index", u"index.html"},
                                    {u"Trips abroad", u"trips.html"},
                                    {u"about", u"about.html"}})
    {
        CXmlElement* page = structure.FindElementByName(name);
        // Has to be fatal, as the next line dereferences page.
        ASSERT_NE(page, nullptr) << CString(name).ToUtf8();
        EXPECT_EQ(page->GetAttribute(u"url"), url);
    }

    const std::string out = m_dir + "out/";
    Run({"publish", m_project, out, "--original-images"});
    const std::string index = ReadText(out + "index.html"), trips = ReadText(out + "trips.html");
    // Offsets in the text are compared, so the galleries must stand in the order they were added.
    EXPECT_LT(index.find("<div id=\"gallery1\" class=\"rowquilt\">"),
              index.find("<div id=\"gallery2\" class=\"rowquilt\">"));
    EXPECT_EQ(index.find("<div id=\"north\""), std::string::npos);
    EXPECT_LT(trips.find("<div id=\"north\" class=\"rowquilt\">"),
              trips.find("<div id=\"south\" class=\"rowquilt\">"));
    EXPECT_NE(ReadText(out + "about.html").find("<title>about - "), std::string::npos);

    // A page goes once its galleries have gone, and so does its line of the structure.
    Run({"remove-gallery", m_project, "north"});
    Run({"remove-gallery", m_project, "south"});
    Run({"remove-page", m_project, "trips.html"});
    // Compared as exact text: the remaining pages keep their order, and each line ends in CR LF.
    EXPECT_EQ(SiteStructure(m_project), CString(u"<site>\r\n"
                                                u"   <page name=\"index\" url=\"index.html\" />\r\n"
                                                u"   <page name=\"about\" url=\"about.html\" />\r\n"
                                                u"</site>\r\n"));
}

TEST_F(HostSiteTest, PicturesAreAddedRemovedAndMovedByTheirNumbers)
{
    // gallery1 holds 0 1; then 0 2 3 1, 0 2 3 1 4 5.
    Run({"add-images", m_project, "gallery1", "--at", "2", m_files[2], m_files[3]});
    // A gallery can be given by its number as well as its id, and without --at the pictures go to
    // the end.
    Run({"add-images", m_project, "1", m_files[4], m_files[5]});
    ASSERT_EQ(Pictures("gallery1"),
              (std::vector{Stem(0), Stem(2), Stem(3), Stem(1), Stem(4), Stem(5)}));
    // From 0 2 3 1 4 5 this takes out 4, 5 and 0, leaving 2 3 1. The moved pictures keep their
    // gallery order, not that of the arguments, and --to counts in the resulting list: 0 4 5 start
    // at position 2.
    Run({"move-images", m_project, "gallery1", "5-6", "1", "--to", "2"});
    EXPECT_EQ(Pictures("gallery1"),
              (std::vector{Stem(2), Stem(0), Stem(4), Stem(5), Stem(3), Stem(1)}));
    Run({"move-images", m_project, "gallery1", "1", "--to", "6"});
    EXPECT_EQ(Pictures("gallery1"),
              (std::vector{Stem(0), Stem(4), Stem(5), Stem(3), Stem(1), Stem(2)}));
    // All numbers refer to the list before the command, 0 4 5 3 1 2, so 2-3 and 6 take out 4, 5
    // and 2. Naming 3 twice removes nothing more.
    Run({"remove-images", m_project, "gallery1", "2-3", "6", "3"});
    EXPECT_EQ(Pictures("gallery1"), (std::vector{Stem(0), Stem(3), Stem(1)}));
    // Another file of a name the site has already would be published over it: said, not refused.
    const std::string other = m_dir + "other/";
    // A single sample made in another folder gets the same file name as m_files[0], which provides
    // the clash.
    ASSERT_EQ(Swhost({"samples", other, "--count", "1"}).code, 0);
    const SwhostResult r = Swhost({"add-images", m_project, "gallery1", other + Stem(0) + ".jpg"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("warning: " + other + Stem(0) + ".jpg has the file name of " + m_files[0] +
                         " (gallery gallery1)"),
              std::string::npos)
        << r.err;
    // Picture 2 was removed above, so its name is free again and nothing is written to stderr.
    EXPECT_EQ(Swhost({"add-images", m_project, "gallery1", m_files[2]}).err, "");
    // Titles are made as new makes them, from the file name.
    EXPECT_NE(Swhost({"show", m_project}).out.find("title        \"" + Stem(1) + "\""),
              std::string::npos);
}

// Every change is checked before the project is touched: a refused one leaves its bytes as they
// were, with status 2 for a command line the command does not take and 1 for a change the
// project does not allow.
TEST_F(HostSiteTest, RefusedChangesLeaveTheProjectAsItWas)
{
    // The limits in the messages below depend on these counts: gallery1 has two pictures, second
    // has one. So --at takes 1 to 2 in second, one past its end, and --to takes 1 to 2 in
    // gallery1, its last place.
    Run({"add-gallery", m_project, "index.html", "--id", "second", m_files[2]});
    const std::vector<unsigned char> before = ReadBytes(m_project);
    const struct
    {
        std::vector<std::string> args;
        int code;
        // Only a part of the error output, searched for anywhere in it.
        std::string message;
    } cases[] = {
        {{"add-page", m_project, "sub/page.html"}, 2, "cannot be a page's url"},
        {{"add-page", m_project, "page.php"}, 2, "ending in .html or .htm"},
        {{"add-page", m_project, "Index.html"}, 1, "has a page \"index.html\" already"},
        {{"add-page", m_project, "a.html", "--title", "Tom & Jerry"}, 2, "cannot hold"},
        {{"add-page", m_project, "a.html", "--title", ""}, 2, "a page needs a name"},
        {{"remove-page", m_project, "index.html"}, 1, "holds the galleries gallery1, second"},
        {{"remove-page", m_project, "none.html"}, 1, "its pages are index.html"},
        {{"add-gallery", m_project, "none.html", m_files[0]}, 1, "has no page \"none.html\""},
        {{"add-gallery", m_project, "index.html", "--id", "my-gallery", m_files[0]},
         2,
         "cannot be a gallery's id"},
        {{"add-gallery", m_project, "index.html", "--id", "second", m_files[0]},
         1,
         "has a gallery \"second\" already"},
        {{"add-gallery", m_project, "index.html", "--width", "50", m_files[0]}, 2, "100 to 10000"},
        {{"add-gallery", m_project, "index.html", m_dir + "missing.jpg"}, 1, "does not exist"},
        {{"add-gallery", m_project, "index.html"}, 2, "needs at least one image"},
        {{"remove-gallery", m_project, "third"}, 1, "its galleries are gallery1, second"},
        {{"add-images", m_project, "second", "--at", "3", m_files[0]}, 1, "--at takes 1 to 2"},
        {{"remove-images", m_project, "second", "0"}, 2, "\"0\" names no pictures"},
        {{"remove-images", m_project, "second", "3-2"}, 2, "\"3-2\" names no pictures"},
        {{"remove-images", m_project, "second"}, 2, "needs the numbers of the pictures"},
        {{"remove-images", m_project, "gallery1", "1-3"}, 1, "has 2 pictures, no picture 3"},
        {{"move-images", m_project, "gallery1", "1"}, 2, "needs --to N"},
        {{"move-images", m_project, "gallery1", "1", "--to", "3"}, 1, "--to takes 1 to 2"},
    };
    for (const auto& c : cases)
    {
        const SwhostResult r = Swhost(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Compared after every case rather than once at the end, so a failure names the command
        // that changed the project.
        EXPECT_EQ(ReadBytes(m_project), before) << c.args[0] << " " << c.args.back();
    }
    // The refused commands must leave nothing beside the project either, such as a half-written
    // file or a new folder. The names are sorted because the directory order isn't fixed.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"pictures", "site.swp"}));
}
