/*
 * Publishes small galleries into temporary folders and compares the resulting trees and file
 * contents with the expected ones. The fixture supplies a page folder, three pictures and a
 * gallery, which the tests configure through the folder map, root folder, lightbox name and image
 * list before calling CopyFiles. Tree turns a folder into a sorted list, so one comparison catches
 * both absent and surplus files, and PluginScript supplies the expected script bytes. The last two
 * tests need no gallery and call CreateFolderChain and WriteResourceFile directly.
 */
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "core/RowquiltModule.h"
#include "platform/ReplacingFile.h"
#include "platform/Resources.h"
#include "publish/SiteFiles.h"
#include "tests/output/GalleryFixture.h"
#include "tests/support/TestSupport.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace
{
// Every file and folder below root, relative to it, folders ending with "/".
std::vector<std::string> Tree(const std::string& root)
{
    // The iterator does not descend into linked folders, but is_directory follows links, so a link
    // to a folder is listed as one entry ending in "/".
    std::vector<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(root))
        entries.push_back(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    // Directory order is unspecified, so the list is sorted to match the literal lists in the
    // tests. Capitals sort first, which puts LOUD.JS before both.js.css.
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string PluginScript()
{
    const HRSRC res = FindResourceW(RowquiltModule(), u"jquery.rowquilt.min.js", u"js");
    EXPECT_NE(res, nullptr);
    if (!res)
        return {};
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(RowquiltModule(), res)));
    // The length comes from the resource itself, so the string holds the whole script even if it
    // contains a zero byte.
    return std::string(bytes, SizeofResource(RowquiltModule(), res));
}

// Two source folders of pictures sharing a name, and a page folder to publish into.
class PublishFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = MakeLightboxAppFolder();
        source = MakeTempDir("pictures");
        WriteTextFile(source + "one/photo.jpg", "first photo");
        // Same file name as in one/ but different content, so the published copy tells which
        // source it came from.
        WriteTextFile(source + "two/photo.jpg", "second photo");
        WriteTextFile(source + "one/sky.png", "sky");
        page = MakeTempDir("page");
        // With this value no definition folder is published; tests that want one set another name.
        gallery.m_strLightbox = u"(none)";
    }
    CString Page() const { return CString::FromUtf8(page); }

    std::string app, source, page;
    CTestGallery gallery;
};

TEST_F(PublishFilesTest, WithoutImagesOnlyThePluginScriptIsWritten)
{
    EXPECT_EQ(gallery.CopyFiles(Page(), nullptr), 1);
    EXPECT_EQ(Tree(page), std::vector<std::string>{"jquery.rowquilt.min.js"});
    EXPECT_EQ(ReadText(page + "jquery.rowquilt.min.js"), PluginScript());
    // Without this, the comparison above would also pass if the script and the published file were
    // both empty.
    EXPECT_FALSE(PluginScript().empty());

    const std::string other = MakeTempDir("page-js");
    gallery.SetMap({u"js|js"});
    EXPECT_EQ(gallery.CopyFiles(CString::FromUtf8(other), u""), 1);
    EXPECT_EQ(Tree(other), (std::vector<std::string>{"js/", "js/jquery.rowquilt.min.js"}));
    EXPECT_EQ(ReadText(other + "js/jquery.rowquilt.min.js"), PluginScript());
}

TEST_F(PublishFilesTest, ImagesGoBelowTheRootAndTheRestBelowThePage)
{
    const std::string root = MakeTempDir("root");
    gallery.SetRootFolder(CString::FromUtf8(root));
    // An entry is an extension, a bar and a sub-folder. There is none for png, so sky.png lands in
    // the root folder itself.
    gallery.SetMap({u"jpg|images", u"js|js"});
    gallery.m_strLightbox = u"stripjs";
    gallery.AddImage(source + "one/photo.jpg", "First", "", "", "");
    gallery.AddImage(source + "one/sky.png");
    // This path, the web address and the empty path yield no file in the site, and the picture
    // added after them is still published.
    gallery.AddImage(source + "one/gone.jpg");
    gallery.AddImage("http://example.com/web.jpg");
    gallery.AddImage("");
    gallery.AddImage(source + "two/photo.jpg");
    EXPECT_EQ(gallery.CopyFiles(Page(), u""), 1);
    EXPECT_EQ(Tree(root), (std::vector<std::string>{"images/", "images/photo.jpg", "sky.png"}));
    // Of two files with one name, the later entry's file wins.
    EXPECT_EQ(ReadText(root + "images/photo.jpg"), "second photo");
    // The root folder set above moves just the pictures: the script and the lightbox folder stay
    // below the page.
    EXPECT_EQ(Tree(page),
              (std::vector<std::string>{"js/", "js/jquery.rowquilt.min.js", "stripjs/"}));
}

TEST_F(PublishFilesTest, WindowsStyleEntriesAndRepeatedPublishing)
{
    gallery.SetMap({u"jpg|images"});
    gallery.m_strLightbox = u"magnificpopup";
    gallery.AddImage(source + "one/photo.jpg");
    gallery.AddImage(source + "two/photo.jpg");
    ASSERT_EQ(gallery.CopyFiles(Page(), u""), 1);
    const std::vector<std::string> first = Tree(page);
    // If the second run skipped files that already exist, "stale" would survive while the tree
    // looked the same, so the content is checked too.
    WriteTextFile(page + "images/photo.jpg", "stale");
    ASSERT_EQ(gallery.CopyFiles(Page(), u""), 1);
    EXPECT_EQ(Tree(page), first);
    EXPECT_EQ(ReadText(page + "images/photo.jpg"), "second photo");
}

TEST_F(PublishFilesTest, TheDefinitionFolderIsCopiedWithoutItsOwnIni)
{
    gallery.m_strLightbox = u"magnificpopup";
    // Several trailing separators still give one before the definition's name.
    EXPECT_EQ(gallery.CopyFiles(CString::FromUtf8(page + "//"), u""), 1);
    // css/lightbox.ini is listed while the definition's own lightbox.ini is not: the omission
    // applies to the top folder, not to sub-folders.
    EXPECT_EQ(Tree(page + "magnificpopup/"),
              (std::vector<std::string>{
                  "LOUD.JS", "both.js.css", "css/", "css/deeper/", "css/deeper/too-deep.js",
                  "css/extra.css", "css/lightbox.ini", "data.json", "jquery.magnific-popup.min.js",
                  "magnific-popup.css", "popup.css.map", "readme.txt"}));
    EXPECT_EQ(ReadText(page + "magnificpopup/css/lightbox.ini"),
              "; kept: not the definition's own\n");

    // Only the exact name is left out.
    WriteTextFile(app + "lightbox/other/Lightbox.INI", "[attribute]\n");
    // The two names differ in case alone, so this part needs a file system that tells them apart.
    WriteTextFile(app + "lightbox/other/lightbox.ini", "[attribute]\n");
    gallery.m_strLightbox = u"other";
    gallery.CopyFiles(Page(), u"");
    EXPECT_EQ(Tree(page + "other/"), std::vector<std::string>{"Lightbox.INI"});
}

TEST_F(PublishFilesTest, NamesWithoutADefinitionCopyNothing)
{
    // For fancybox, a plain name, an empty folder is made although there is nothing to copy. The
    // other names are empty, consist of dots or contain a slash, and for them not even a folder
    // appears.
    for (const char16_t* name : {u"fancybox", u"../outside", u"..", u".", u"", u"a/b"})
    {
        const std::string target = MakeTempDir("page-name");
        gallery.m_strLightbox = name;
        EXPECT_EQ(gallery.CopyFiles(CString::FromUtf8(target), u""), 1);
        const std::vector<std::string> expected =
            CString(name) == u"fancybox"
                ? std::vector<std::string>{"fancybox/", "jquery.rowquilt.min.js"}
                : std::vector<std::string>{"jquery.rowquilt.min.js"};
        EXPECT_EQ(Tree(target), expected) << CString(name).ToUtf8();
        EXPECT_FALSE(Exists(target + "../outside/escaped.js"));
    }
}

TEST_F(PublishFilesTest, AnImageAlreadyInPlaceKeepsItsContent)
{
    const std::string root = MakeTempDir("root-in-place");
    WriteTextFile(root + "images/here.jpg", "already published");
    gallery.SetRootFolder(CString::FromUtf8(root));
    gallery.SetMap({u"jpg|images"});
    // Source and destination are the same file here. Opening the destination for writing first
    // would empty the source and leave nothing to copy.
    gallery.AddImage(root + "images/here.jpg");
    // The doubled slash spells the same file differently, so comparing the two paths as text would
    // not notice the match.
    gallery.AddImage(root + "images//here.jpg");
    fs::create_hard_link(root + "images/here.jpg", source + "linked.jpg");
    gallery.AddImage(source + "linked.jpg");
    EXPECT_EQ(gallery.CopyFiles(Page(), u""), 1);
    EXPECT_EQ(ReadText(root + "images/here.jpg"), "already published");
}

TEST_F(PublishFilesTest, AFolderLinkingBackIsNotFollowedRound)
{
    const std::string def = app + "lightbox/looping/";
    WriteTextFile(def + "lightbox.ini", "[attribute]\n");
    WriteTextFile(def + "sub/a.js", "a");
    // A relative link target is resolved from the folder holding the link, so sub/up and self both
    // lead to the definition folder. Following them would give looping/sub/up/sub/up and so on
    // without end.
    fs::create_directory_symlink("..", def + "sub/up");
    fs::create_directory_symlink(".", def + "self");
    gallery.m_strLightbox = u"looping";
    EXPECT_EQ(gallery.CopyFiles(Page(), u""), 1);
    EXPECT_EQ(Tree(page + "looping/"), (std::vector<std::string>{"sub/", "sub/a.js"}));
}

TEST_F(PublishFilesTest, AnEmptyFolderPublishesNothing)
{
    gallery.m_strLightbox = u"magnificpopup";
    gallery.AddImage(source + "one/photo.jpg");
    EXPECT_EQ(gallery.CopyFiles(u"", u""), 1);
    EXPECT_EQ(gallery.CopyFiles(nullptr, nullptr), 1);
    // Joining a file name to an empty folder with a slash would give a path at the top of the file
    // system, so stray output is looked for there.
    EXPECT_FALSE(Exists("/jquery.rowquilt.min.js"));
    EXPECT_FALSE(Exists("/magnificpopup"));
}

TEST_F(PublishFilesTest, PrepareImagesFolderCreatesTheSubFolder)
{
    gallery.SetMap({u"jpg|Pics/Big"});
    const CString root = CString::FromUtf8(page + "a/b/");
    // The upper-case JPG matches the jpg entry, and the folder comes back in lower case with a
    // closing slash: Pics/Big becomes pics/big/. The missing parents a and b are created too.
    EXPECT_EQ(gallery.PrepareImagesFolder(root, u"x.JPG"), u"pics/big/");
    EXPECT_TRUE(fs::is_directory(page + "a/b/pics/big"));
    EXPECT_EQ(gallery.PrepareImagesFolder(CString::FromUtf8(page + "c/"), u"x.gif"), u"");
    EXPECT_TRUE(fs::is_directory(page + "c"));
}

TEST_F(PublishFilesTest, AForgedFolderMapWritesNothingOutsideTheSite)
{
    const std::string root = MakeTempDir("forged-root");
    gallery.SetRootFolder(CString::FromUtf8(root + "site/"));
    // Parent steps or a leading slash make an entry count as none. With jpg|../escaped the picture
    // goes to site/photo.jpg, not to escaped/photo.jpg beside the site.
    gallery.SetMap({u"jpg|../escaped", u"png|/abs", u"js|../../escaped-js"});
    gallery.AddImage(source + "one/photo.jpg");
    gallery.AddImage(source + "one/sky.png");
    EXPECT_EQ(gallery.CopyFiles(Page(), u""), 1);
    EXPECT_EQ(Tree(root), (std::vector<std::string>{"site/", "site/photo.jpg", "site/sky.png"}));
    EXPECT_EQ(Tree(page), std::vector<std::string>{"jquery.rowquilt.min.js"});
    EXPECT_FALSE(Exists(page + "../escaped-js"));
    EXPECT_FALSE(Exists("/abs"));
    EXPECT_EQ(gallery.PrepareImagesFolder(CString::FromUtf8(root + "other/"), u"x.jpg"), u"");
    EXPECT_TRUE(fs::is_directory(root + "other"));
    EXPECT_FALSE(Exists(root + "escaped"));
}

TEST_F(PublishFilesTest, PlantedLinksAreReplacedAndWhatTheyPointToIsKept)
{
    gallery.SetMap({u"jpg|images", u"js|js"});
    gallery.m_strLightbox = u"magnificpopup";
    gallery.AddImage(source + "one/photo.jpg");
    gallery.AddImage(source + "one/sky.png");
    const std::string victims = MakeTempDir("victims");
    const char* const planted[] = {"images/photo.jpg", "js/jquery.rowquilt.min.js",
                                   "magnificpopup/jquery.magnific-popup.min.js", "sky.png"};
    for (const char* name : planted)
    {
        const std::string victim = victims + fs::path(name).filename().string();
        WriteTextFile(victim, "not the site's");
        fs::create_directories(fs::path(page + name).parent_path());
        fs::create_symlink(victim, page + name);
    }
    // This link's target does not exist. Writing through the link would create victims/gone, which
    // the last check would find.
    fs::create_symlink(victims + "gone", page + "images/dangling.jpg");
    WriteTextFile(source + "one/dangling.jpg", "dangling");
    gallery.AddImage(source + "one/dangling.jpg");

    EXPECT_EQ(gallery.CopyFiles(Page(), u""), 1);
    for (const char* name : planted)
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fs::is_symlink(page + name));
        // is_regular_file follows links and would accept a link to a victim, so the is_symlink
        // check before it is needed as well.
        EXPECT_TRUE(fs::is_regular_file(page + name));
        EXPECT_EQ(ReadText(victims + fs::path(name).filename().string()), "not the site's");
    }
    EXPECT_EQ(ReadText(page + "images/photo.jpg"), "first photo");
    EXPECT_EQ(ReadText(page + "js/jquery.rowquilt.min.js"), PluginScript());
    EXPECT_EQ(ReadText(page + "images/dangling.jpg"), "dangling");
    EXPECT_FALSE(Exists(victims + "gone"));
}

TEST_F(PublishFilesTest, FailedWritesAreRecordedForTheHostAndPublishingGoesOn)
{
    platform::TakeFailedWrites();
    gallery.SetMap({u"jpg|images"});
    gallery.AddImage(source + "one/photo.jpg");
    gallery.AddImage(source + "one/gone.jpg");
    gallery.AddImage(source + "one/sky.png");
    // A file where the images folder should be, and a folder where a picture should be.
    WriteTextFile(page + "images", "in the way");
    fs::create_directory(page + "sky.png");
    EXPECT_EQ(gallery.CopyFiles(Page(), u""), 1);
    EXPECT_EQ(ReadText(page + "jquery.rowquilt.min.js"), PluginScript());
    const std::vector<platform::FailedWrite> failed = platform::TakeFailedWrites();
    // The entries are indexed next, so a wrong count has to end the test here. The two failures
    // are expected in the order the pictures were added.
    ASSERT_EQ(failed.size(), 2u) << "a missing source is no failed write";
    EXPECT_EQ(failed[0].path, page + "images/photo.jpg");
    EXPECT_EQ(failed[0].cause, "Not a directory");
    EXPECT_EQ(failed[1].path, page + "sky.png");
    EXPECT_EQ(failed[1].cause, "Is a directory");
    EXPECT_EQ(Tree(page),
              (std::vector<std::string>{"images", "jquery.rowquilt.min.js", "sky.png/"}));
}

TEST(SiteFilesTest, FolderChains)
{
    const std::string base = MakeTempDir("chain");
    CreateFolderChain(CString::FromUtf8(base + "a/b//c/"));
    CreateFolderChain(CString::FromUtf8(base + "a/b/c/d"));
    CreateFolderChain(CString::FromUtf8(base + "a/b/c/d"));
    EXPECT_TRUE(fs::is_directory(base + "a/b/c/d"));
    // A file in the way stops the chain there; nothing is reported.
    WriteTextFile(base + "file", "x");
    CreateFolderChain(CString::FromUtf8(base + "file/sub/"));
    EXPECT_EQ(ReadText(base + "file"), "x");

    // Below a root, only a sub-folder inside it is made, and nothing else when it is not.
    CreateFolderChain(CString::FromUtf8(base + "root/"), u"x/y");
    EXPECT_TRUE(fs::is_directory(base + "root/x/y"));
    // From other/, x/../../out goes down one level and up two, ending at out beside it. A
    // backslash counts as a separator too, so ..\out is refused like ../out.
    for (const char16_t* sub : {u"../out", u"x/../../out", u"/out", u"..\\out"})
    {
        CreateFolderChain(CString::FromUtf8(base + "other/"), sub);
        EXPECT_FALSE(Exists(base + "other")) << CString(sub).ToUtf8();
        EXPECT_FALSE(Exists(base + "out"));
    }
}

TEST(SiteFilesTest, ResourceFiles)
{
    const std::string folder = MakeTempDir("resource");
    // The old file holds over a mebibyte of padding, so writing the script over it without cutting
    // it would leave spaces after the new text.
    WriteTextFile(folder + "jquery.rowquilt.min.js",
                  "an older, longer script than the current one" + std::string(1 << 20, ' '));
    EXPECT_EQ(WriteResourceFile(u"JQUERY.ROWQUILT.MIN.JS", u"JS", CString::FromUtf8(folder + "//")),
              1);
    EXPECT_EQ(ReadText(folder + "jquery.rowquilt.min.js"), PluginScript());
    EXPECT_EQ(Tree(folder), std::vector<std::string>{"jquery.rowquilt.min.js"});

    // A missing resource returns 1 and writes nothing, whereas a missing folder returns 0: it is
    // not created, so the caller has to make it first.
    EXPECT_EQ(WriteResourceFile(u"missing.js", u"JS", CString::FromUtf8(folder)), 1);
    EXPECT_EQ(WriteResourceFile(u"jquery.rowquilt.min.js", u"JS",
                                CString::FromUtf8(folder + "not-there/")),
              0);
    EXPECT_EQ(Tree(folder), std::vector<std::string>{"jquery.rowquilt.min.js"});
}
} // namespace
