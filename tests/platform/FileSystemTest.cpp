/*
 * Runs the file calls against real files in fresh temporary folders: listing by pattern, copying,
 * creating folders, and writing a file just when its bytes differ. Results are judged from the
 * disk as well as from the return value, by reading files back and comparing inode, time and mode.
 * Failed writes collect in a list shared by the process, and taking the list also empties it. A
 * test that counts failures therefore empties the list first, so that records from earlier tests
 * do not mix in.
 */
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/CFileFind.h"
#include "platform/FileSystem.h"
#include "platform/ReplacingFile.h"
#include "tests/support/TestSupport.h"

using namespace testing_support;

TEST(CFileFind, ListsDotsFirstThenNamesInByteOrder)
{
    const std::string dir = MakeTempDir("find");
    // The names are created out of order and in both cases, so the order found later comes from
    // the finder. The name "a" has no dot and must still match the pattern *.* below.
    for (const char* name : {"b.txt", "B.txt", "a", "\xc3\xa4.js", "z.css"})
        WriteTextFile(dir + name, "");
    WriteTextFile(dir + "folder.x/inner", "");
    CFileFind finder;
    BOOL more = finder.FindFile(CString::FromUtf8(dir + "*.*"));
    ASSERT_TRUE(more);
    std::vector<std::string> names;
    std::vector<bool> dirs;
    // FindFile tells whether there is a first entry. Each FindNextFile then moves to an entry and
    // tells whether another follows, so the entry must be read after the call even when it returns
    // false; testing the result first would lose the last name.
    while (more)
    {
        more = finder.FindNextFile();
        names.push_back(finder.GetFileName().ToUtf8());
        dirs.push_back(finder.IsDirectory());
    }
    // In byte order B (0x42) comes before a (0x61), and the name starting with byte 0xc3 comes
    // last.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "B.txt", "a", "b.txt", "folder.x",
                                               "z.css", "\xc3\xa4.js"}));
    EXPECT_EQ(dirs, (std::vector<bool>{true, true, false, false, false, true, false, false}));

    // The same finder starts over with a new pattern. The dot entries do not match *.js, so the
    // first entry is already the file.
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
    // Drops what earlier tests recorded, so that the count of failures below is this test's own.
    platform::TakeFailedWrites();
    const std::string dir = MakeTempDir("copy");
    WriteTextFile(dir + "src.txt", "new content");
    // The old text is longer than the new one, so a copy that overwrote without shortening would
    // leave its tail behind.
    WriteTextFile(dir + "old.txt", "old content that is longer");
    const CString src = CString::FromUtf8(dir + "src.txt");
    const CString old = CString::FromUtf8(dir + "old.txt");
    // TRUE as the last argument refuses to replace an existing target, and the refused copy must
    // leave the old bytes alone.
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
    // Four copies above return FALSE, but one is recorded. The target kept on request, the missing
    // source and the folder given as source are not failures of writing.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].path, dir + "no/such/folder/x");
    EXPECT_EQ(failed[0].cause, "No such file or directory");

    const CString made = CString::FromUtf8(dir + "made");
    // A call makes one level only and fails when the folder is already there; a/b fails because
    // its parent a does not exist.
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
    // The link points to a name that does not exist. A check that follows links would call the
    // target absent, and a write through the link would create the file "nowhere".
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
    // The copy refused above because of the dangling link is not recorded as a failed write
    // either.
    EXPECT_TRUE(platform::TakeFailedWrites().empty());
}

namespace
{
// What tells a kept file from a rewritten one. A new file put in its place changes the inode, and
// a write into the old file changes the time, so comparing both catches either way.
struct SFileIdentity
{
    ino_t inode = 0;
    timespec modified{};
    mode_t mode = 0;
};

// lstat describes a link itself and not the file behind it. The mask keeps the permission bits and
// drops the file type.
SFileIdentity IdentityOf(const std::string& path)
{
    struct stat st
    {
    };
    ::lstat(path.c_str(), &st);
    return {st.st_ino, st.st_mtim, mode_t(st.st_mode & 0777)};
}
} // namespace

// Publishing again writes only what changed: a target that already holds the bytes is kept
// (same inode, same time), any other one is replaced, keeping its mode. Both ways of writing a
// published file are checked: a copy of a file and a write of bytes held in memory.
TEST(FileSystem, PublishedFilesAreRewrittenOnlyWhenTheirBytesChange)
{
    // Past the size the comparison reads at a time, so that a difference in a later chunk counts.
    std::string large(200000, 'x');
    // Same length, with a difference in the very last byte: neither a comparison of sizes nor one
    // of the first chunk can see it.
    std::string largeChanged = large;
    largeChanged.back() = 'y';
    struct SCase
    {
        const char* name;
        std::string source;
        std::string target;
        bool link; // the target is a link to a file holding target
        bool kept;
    } cases[] = {
        {"same", "picture", "picture", false, true},
        {"empty", "", "", false, true},
        {"same large", large, large, false, true},
        {"same size, other bytes", "picture", "pictura", false, false},
        {"large, last byte differs", large, largeChanged, false, false},
        {"target longer", "picture", "pictures", false, false},
        {"target shorter", "picture", "pictur", false, false},
        {"link to the same bytes", "picture", "picture", true, false},
    };
    const std::string dir = MakeTempDir("publish-again");
    platform::TakeFailedWrites();
    // Each of the eight rows runs twice, once as a copy and once as a write from memory, and both
    // must give the same outcome.
    for (const SCase& c : cases)
        for (const bool copy : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (copy ? ", copied" : ", written"));
            const std::string source = dir + "source", target = dir + "target";
            // All runs share one folder, so leftovers go first. remove takes away a link itself,
            // not the file it points to.
            std::filesystem::remove(target);
            std::filesystem::remove(dir + "victim");
            WriteTextFile(source, c.source);
            if (c.link)
            {
                WriteTextFile(dir + "victim", c.target);
                std::filesystem::create_symlink(dir + "victim", target);
            }
            else
            {
                WriteTextFile(target, c.target);
                ::chmod(target.c_str(), 0640);
                // An old time, so that any rewrite shows.
                const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
                ::utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW);
            }
            // Taken after the mode and the old time are set, since both belong to the state that a
            // kept file must still show.
            const SFileIdentity before = IdentityOf(target);
            const bool ok =
                copy ? CopyFileW(CString::FromUtf8(source), CString::FromUtf8(target), FALSE) !=
                           FALSE
                     : platform::WriteFileIfChanged(target, c.source.data(), c.source.size());
            EXPECT_TRUE(ok);
            EXPECT_EQ(ReadText(target), c.source);
            const SFileIdentity after = IdentityOf(target);
            // Holds for the link row too: although the bytes behind the link are already right,
            // the link gives way to a real file.
            EXPECT_FALSE(std::filesystem::is_symlink(target));
            // A kept file has the same inode and time to the nanosecond. Otherwise a new inode
            // shows that the name now leads to another file, not to the old one filled again.
            if (c.kept)
            {
                EXPECT_EQ(after.inode, before.inode);
                EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
                EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
            }
            else
                EXPECT_NE(after.inode, before.inode);
            // The file behind the link must keep its bytes. The mode is compared just for plain
            // targets, where 0640 was set beforehand and has to carry over to the replacement.
            if (c.link)
                EXPECT_EQ(ReadText(dir + "victim"), c.target);
            else
                EXPECT_EQ(after.mode, 0640u);
        }
    EXPECT_TRUE(platform::TakeFailedWrites().empty());
    // The last row is the link row, so source, target and victim remain. A fourth entry would be a
    // leftover.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 3)
        << "no temporary file is left behind";
}
