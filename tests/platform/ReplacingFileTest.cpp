/*
 * Checks a writer that builds the new content apart from the target and puts it under the target's
 * name at the end. The order is Open, Write, Commit; an object destroyed before Commit leaves the
 * old file as it was. One function does all the steps in a single call, and the class is used
 * directly where a test has to act between them. After most writes the folder is listed, to show
 * that no temporary name remains, and failures are read from a list that is emptied by taking it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include "platform/ReplacingFile.h"
#include "tests/support/TestSupport.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace
{
// The order in which a folder is read is not fixed, so the names are sorted before they are
// compared.
std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Reads the permission bits of the name itself, without following a link.
mode_t ModeOf(const std::string& path)
{
    struct stat st
    {
    };
    ::lstat(path.c_str(), &st);
    return st.st_mode & 0777;
}
} // namespace

TEST(ReplacingFile, ReplacesAPlantedLinkInsteadOfWritingThroughIt)
{
    const std::string dir = MakeTempDir("replace-link");
    WriteTextFile(dir + "victim", "outside");
    fs::create_symlink(dir + "victim", dir + "page.html");
    ASSERT_TRUE(platform::WriteFileReplacing(dir + "page.html", "new", 3));
    EXPECT_EQ(ReadText(dir + "victim"), "outside");
    EXPECT_FALSE(fs::is_symlink(dir + "page.html"));
    EXPECT_EQ(ReadText(dir + "page.html"), "new");
    // Just the page and the file outside remain: the link is gone and no temporary name is left.
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"page.html", "victim"}));
}

TEST(ReplacingFile, KeepsTheModeOfTheFileItReplaces)
{
    const std::string dir = MakeTempDir("replace-mode");
    // The mode is narrowed before the write, because the replacement has to take it over from the
    // file that is there.
    WriteTextFile(dir + "private", "old");
    ::chmod((dir + "private").c_str(), 0600);
    ASSERT_TRUE(platform::WriteFileReplacing(dir + "private", "new", 3, true));
    EXPECT_EQ(ModeOf(dir + "private"), 0600u);
    EXPECT_EQ(ReadText(dir + "private"), "new");
}

TEST(ReplacingFile, FailureLeavesTargetAndFolderUntouchedAndIsReported)
{
    const std::string dir = MakeTempDir("replace-fail");
    platform::TakeFailedWrites();
    std::string error;
    // The folder is missing, so not even a temporary file can be made. The message names the
    // target and the system's reason.
    EXPECT_FALSE(platform::WriteFileReplacing(dir + "missing/x.jpg", "x", 1, false, &error));
    EXPECT_EQ(error, "cannot write " + dir + "missing/x.jpg: No such file or directory");

    WriteTextFile(dir + "kept", "old");
    {
        platform::CReplacingFile file(dir + "kept");
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("half", 4));
        // Dropped before Commit: the temporary file goes, the old file stays.
    }
    platform::CReplacingFile exclusive(dir + "kept");
    ASSERT_TRUE(exclusive.Open() && exclusive.Write("new", 3));
    // The second argument asks not to replace. The object still exists when the folder is listed
    // below, so the refused Commit must leave no temporary name by itself, without waiting for the
    // destructor.
    EXPECT_FALSE(exclusive.Commit(false, true));
    EXPECT_EQ(ReadText(dir + "kept"), "old");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"kept"}));

    const std::vector<platform::FailedWrite> failed = platform::TakeFailedWrites();
    // The missing folder and the refused Commit are recorded; dropping a file before Commit is no
    // failure and adds nothing.
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].path, dir + "missing/x.jpg");
    EXPECT_EQ(failed[1].cause, "File exists");
    EXPECT_TRUE(platform::TakeFailedWrites().empty());
}

// A file that has no name yet when it is opened gets one only at Commit; a file or a link that
// takes the name meanwhile is treated as if it had been there from the start.
TEST(ReplacingFile, ANameTakenWhileTheFileIsWrittenIsReplacedOrKeptAsAsked)
{
    struct SCase
    {
        const char* name;
        bool link;
        bool noReplace;
    } cases[] = {
        {"file, replaced", false, false},
        {"file, kept", false, true},
        {"link, replaced", true, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so the listing at the end holds nothing from the case
        // before.
        const std::string dir = MakeTempDir(std::string("replace-race-") + c.name);
        platform::TakeFailedWrites();
        platform::CReplacingFile file(dir + "page.html");
        // The target does not exist yet at this point. What follows puts a file or a link there,
        // playing the part of another process that is quicker.
        ASSERT_TRUE(file.Open() && file.Write("new", 3));
        if (c.link)
        {
            WriteTextFile(dir + "victim", "outside");
            fs::create_symlink(dir + "victim", dir + "page.html");
        }
        else
        {
            WriteTextFile(dir + "page.html", "raced");
            ::chmod((dir + "page.html").c_str(), 0600);
        }
        // The name is taken in each case, so Commit succeeds exactly when replacing is allowed.
        EXPECT_EQ(file.Commit(false, c.noReplace), !c.noReplace);
        if (c.noReplace)
        {
            EXPECT_EQ(file.Error(), EEXIST);
            EXPECT_EQ(ReadText(dir + "page.html"), "raced");
        }
        else
        {
            EXPECT_FALSE(fs::is_symlink(dir + "page.html"));
            EXPECT_EQ(ReadText(dir + "page.html"), "new");
        }
        // For the replaced file, 0600 can come only from the file that appeared after Open, so
        // Commit has to look at the target's mode again. For the kept file it is simply that
        // file's own mode.
        if (c.link)
            EXPECT_EQ(ReadText(dir + "victim"), "outside");
        else
            EXPECT_EQ(ModeOf(dir + "page.html"), 0600u);
        const std::vector<std::string> left = c.link
                                                  ? std::vector<std::string>{"page.html", "victim"}
                                                  : std::vector<std::string>{"page.html"};
        EXPECT_EQ(Names(dir), left);
        // Replacing a file that came in between is normal and leaves no record; the refusal leaves
        // one.
        EXPECT_EQ(platform::TakeFailedWrites().size(), c.noReplace ? 1u : 0u);
    }
}
