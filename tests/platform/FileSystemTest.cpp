#include <filesystem>
#include <gtest/gtest.h>

#include "platform/CFileFind.h"
#include "platform/FileSystem.h"
#include "platform/ReplacingFile.h"
#include "tests/support/TestSupport.h"

using namespace testing_support;

TEST(CFileFind, ListsDotsFirstThenNamesInByteOrder)
{
    const std::string dir = MakeTempDir("find");
    for (const char* name : {"b.txt", "B.txt", "a", "\xc3\xa4.js", "z.css"})
        WriteTextFile(dir + name, "");
    WriteTextFile(dir + "folder.x/inner", "");
    CFileFind finder;
    BOOL more = finder.FindFile(CString::FromUtf8(dir + "*.*"));
    ASSERT_TRUE(more);
    std::vector<std::string> names;
    std::vector<bool> dirs;
    while (more)
    {
        more = finder.FindNextFile();
        names.push_back(finder.GetFileName().ToUtf8());
        dirs.push_back(finder.IsDirectory());
    }
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "B.txt", "a", "b.txt", "folder.x",
                                               "z.css", "\xc3\xa4.js"}));
    EXPECT_EQ(dirs, (std::vector<bool>{true, true, false, false, false, true, false, false}));

    ASSERT_TRUE(finder.FindFile(CString::FromUtf8(dir + "*.js")));
    finder.FindNextFile();
    EXPECT_EQ(finder.GetFileName(), u"\u00e4.js");
    EXPECT_EQ(finder.GetFileTitle(), u"\u00e4");
    EXPECT_EQ(finder.GetFilePath(), CString::FromUtf8(dir + "\xc3\xa4.js"));
    EXPECT_FALSE(finder.IsDots());
    EXPECT_FALSE(finder.FindFile(CString::FromUtf8(dir + "missing/*.*")));
}

TEST(FileSystem, CopyAndCreateFolders)
{
    platform::TakeFailedWrites();
    const std::string dir = MakeTempDir("copy");
    WriteTextFile(dir + "src.txt", "new content");
    WriteTextFile(dir + "old.txt", "old content that is longer");
    const CString src = CString::FromUtf8(dir + "src.txt");
    const CString old = CString::FromUtf8(dir + "old.txt");
    EXPECT_FALSE(CopyFileW(src, old, TRUE));
    EXPECT_EQ(ReadText(dir + "old.txt"), "old content that is longer");
    EXPECT_TRUE(CopyFileW(src, old, FALSE));
    EXPECT_EQ(ReadText(dir + "old.txt"), "new content");
    EXPECT_FALSE(CopyFileW(CString::FromUtf8(dir + "none"), old, FALSE));
    EXPECT_FALSE(CopyFileW(src, CString::FromUtf8(dir + "no/such/folder/x"), FALSE));
    EXPECT_FALSE(CopyFileW(CString::FromUtf8(dir), old, FALSE))
        << "a folder is not copied as a file";

    // Only what fails on the way to the target is a failed write.
    const std::vector<platform::FailedWrite> failed = platform::TakeFailedWrites();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].path, dir + "no/such/folder/x");
    EXPECT_EQ(failed[0].cause, "No such file or directory");

    const CString made = CString::FromUtf8(dir + "made");
    EXPECT_TRUE(CreateDirectoryW(made, nullptr));
    EXPECT_FALSE(CreateDirectoryW(made, nullptr));
    EXPECT_TRUE(platform::DirectoryExists(made));
    EXPECT_FALSE(platform::FileExists(made));
    EXPECT_FALSE(CreateDirectoryW(CString::FromUtf8(dir + "a/b"), nullptr));
}

TEST(FileSystem, CopiesReplaceALinkAtTheTargetAndNeverWriteThroughIt)
{
    const std::string dir = MakeTempDir("copy-link");
    WriteTextFile(dir + "src.jpg", "picture");
    WriteTextFile(dir + "victim", "outside the site");
    std::filesystem::create_symlink(dir + "victim", dir + "linked.jpg");
    std::filesystem::create_symlink(dir + "nowhere", dir + "dangling.jpg");
    const CString src = CString::FromUtf8(dir + "src.jpg");

    EXPECT_TRUE(CopyFileW(src, CString::FromUtf8(dir + "linked.jpg"), FALSE));
    EXPECT_FALSE(std::filesystem::is_symlink(dir + "linked.jpg"));
    EXPECT_EQ(ReadText(dir + "linked.jpg"), "picture");
    EXPECT_EQ(ReadText(dir + "victim"), "outside the site");

    // Not to be replaced: a dangling link counts as an existing file.
    EXPECT_FALSE(CopyFileW(src, CString::FromUtf8(dir + "dangling.jpg"), TRUE));
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "dangling.jpg"));
    EXPECT_FALSE(Exists(dir + "nowhere"));
    EXPECT_TRUE(CopyFileW(src, CString::FromUtf8(dir + "new.jpg"), TRUE));
    EXPECT_EQ(ReadText(dir + "new.jpg"), "picture");
    EXPECT_TRUE(CopyFileW(src, CString::FromUtf8(dir + "dangling.jpg"), FALSE));
    EXPECT_EQ(ReadText(dir + "dangling.jpg"), "picture");
    EXPECT_FALSE(Exists(dir + "nowhere"));
    EXPECT_TRUE(platform::TakeFailedWrites().empty());
}
