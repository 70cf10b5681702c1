// swhost edit, run as a user runs it: Cancel writes nothing, OK saves only a changed gallery;
// --screenshot draws the sheet's pages and dialogs, the pictures of the user guide.
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

#include "tests/support/TestSupport.h"

using namespace testing_support;

namespace
{
std::string Quote(const std::string& arg)
{
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs swhost of the build's application folder; its exit status and standard output.
std::pair<int, std::string> Swhost(const std::vector<std::string>& args)
{
    static int run = 0;
    const std::string out = TempRoot() + "edit-run-" + std::to_string(++run) + ".out";
    std::string command =
        "QT_QPA_PLATFORM=offscreen " + Quote(std::string(ROWQUILT_APP_DIR_PATH) + "/swhost");
    for (const std::string& a : args)
        command += " " + Quote(a);
    command += " >" + Quote(out) + " 2>/dev/null </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out)};
}
} // namespace

TEST(EditCommand, CancelWritesNothingAndOkSavesOnlyAChange)
{
    const std::string dir = MakeTempDir("edit");
    const std::string project = dir + "site.swp";
    WriteBytes(dir + "pics/a.jpg", {0xFF, 0xD8, 0xFF, 0xD9});
    WriteBytes(dir + "pics/b.jpg", {0xFF, 0xD8, 0xFF, 0xD9});
    ASSERT_EQ(Swhost({"new", project, "--images", dir + "pics"}).first, 0);
    const auto original = ReadBytes(project);

    EXPECT_EQ(Swhost({"edit", project, "--press", "cancel"}).first, 0);
    EXPECT_EQ(ReadBytes(project), original);
    const auto unchanged = Swhost({"edit", project, "1", "--press", "ok"});
    EXPECT_EQ(unchanged.first, 0);
    EXPECT_NE(unchanged.second.find("nothing written"), std::string::npos);
    EXPECT_EQ(ReadBytes(project), original);

    // An entry stored without its empty fields comes back from the sheet with all five.
    ASSERT_EQ(Swhost({"set", project, "1", "m_arrImages=" + dir + "pics/a.jpg"}).first, 0);
    const auto shortEntry = ReadBytes(project);
    EXPECT_EQ(Swhost({"edit", project, "--press", "cancel"}).first, 0);
    EXPECT_EQ(ReadBytes(project), shortEntry);
    const auto saved = Swhost({"edit", project, "--press", "ok"});
    EXPECT_EQ(saved.first, 0);
    EXPECT_NE(saved.second.find("project saved"), std::string::npos);
    EXPECT_NE(ReadBytes(project), shortEntry);
    EXPECT_NE(Swhost({"show", project}).second.find(dir + "pics/a.jpg"), std::string::npos);
    // Only the pictures' folder and the project: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);

    EXPECT_EQ(Swhost({"edit", project, "nosuch", "--press", "ok"}).first, 1);
    EXPECT_EQ(Swhost({"edit", dir + "missing.swp", "--press", "ok"}).first, 1);
}

namespace
{
std::set<std::string> FilesIn(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

std::string MakeProject(const std::string& dir)
{
    const std::string project = dir + "site.swp";
    for (const char* name : {"harbour.jpg", "lighthouse.jpg", "dunes.jpg"})
        WriteBytes(dir + "pics/" + name, {0xFF, 0xD8, 0xFF, 0xD9});
    EXPECT_EQ(Swhost({"new", project, "--title", "Pictures", "--images", dir + "pics"}).first, 0);
    return project;
}
} // namespace

// One picture per page and dialog, and of two of the Options page's lists open, at the
// resolution asked for, into the test output folder for people to look at; the project stays
// as it was, byte for byte.
TEST(EditCommand, ScreenshotsDrawEveryPageAndDialogAndLeaveTheProject)
{
    const std::string dir = MakeTempDir("edit-screenshot");
    const std::string project = MakeProject(dir);
    const auto original = ReadBytes(project);
    const std::set<std::string> pictures{
        "page-images.png",  "page-options.png",  "image-item.png",     "page-picker.png",
        "colour-popup.png", "list-lightbox.png", "list-title-size.png"};
    std::map<std::string, QSize> at96;
    for (const int dpi : {96, 72, 144, 192})
    {
        const std::string out = OutputDir() + "screenshots-" + std::to_string(dpi) + "dpi";
        std::filesystem::remove_all(out);
        const auto run =
            Swhost({"edit", project, "--screenshot", out, "--dpi", std::to_string(dpi)});
        ASSERT_EQ(run.first, 0) << dpi;
        EXPECT_EQ(FilesIn(out), pictures) << "nothing else, no temporary files";
        for (const std::string& name : pictures)
        {
            const QImage image(QString::fromStdString(out + "/" + name));
            ASSERT_FALSE(image.isNull()) << name;
            EXPECT_NE(run.second.find(name), std::string::npos) << "reported: " << name;
            if (dpi == 96)
                at96[name] = image.size();
            else
            {
                // Dialog units follow the font, whose size does not grow exactly linearly; the
                // colour popup keeps its 96 dpi size up to 10 % above it, and below it.
                const double scale = name == "colour-popup.png" && dpi < 106 ? 1.0 : dpi / 96.0;
                const double ratio = double(image.width()) / at96[name].width();
                EXPECT_GT(ratio, 0.85 * scale) << name << " at " << dpi;
                EXPECT_LT(ratio, 1.15 * scale) << name << " at " << dpi;
            }
        }
        // An open list is drawn over the sheet, which it leaves as large as it is.
        EXPECT_EQ(QImage(QString::fromStdString(out + "/list-lightbox.png")).size(),
                  QImage(QString::fromStdString(out + "/page-options.png")).size())
            << dpi;
        EXPECT_EQ(ReadBytes(project), original);
    }
}

TEST(EditCommand, ScreenshotsRefuseBadArgumentsBeforeTheyTouchAnything)
{
    const std::string dir = MakeTempDir("edit-screenshot-bad");
    const std::string project = MakeProject(dir);
    const auto original = ReadBytes(project);
    WriteBytes(dir + "a-file", {1, 2, 3});
    // Values and combinations the command does not take exit 2, folders it cannot use 1.
    const std::vector<std::pair<int, std::vector<std::string>>> refused = {
        {2, {"edit", project, "--screenshot", dir + "out", "--dpi", "abc"}},
        {2, {"edit", project, "--screenshot", dir + "out", "--dpi", "0"}},
        {2, {"edit", project, "--screenshot", dir + "out", "--dpi", "96x"}},
        {2, {"edit", project, "--screenshot", dir + "out", "--press", "ok"}},
        {1, {"edit", project, "nosuch", "--screenshot", dir + "out"}},
        {2, {"edit", project, "--screenshot", ""}},
        {1, {"edit", project, "--screenshot", dir + "a-file"}},
        {1, {"edit", project, "--screenshot", dir + "a-file/below"}}};
    for (const auto& [status, args] : refused)
    {
        EXPECT_EQ(Swhost(args).first, status) << args.back();
        EXPECT_FALSE(std::filesystem::exists(dir + "out")) << args.back();
    }
    EXPECT_EQ(ReadBytes(dir + "a-file"), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(ReadBytes(project), original);
}
