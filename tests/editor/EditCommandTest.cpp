// swhost edit, run as a user runs it: Cancel writes nothing, OK saves only a changed gallery.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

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
