/*
 * Checks how a file is assigned to a publish sub-folder, and the folder and path helpers around
 * it. The host passes entries of the form "extension|folder" to SetPublishFolders, and
 * GetPublishSubFolder looks up a file's extension in the object's own copy. Root and shared folder
 * are also set on the object, while IsWebAddress, GetFileNamePart and GetHostApplicationFolder are
 * free functions that need none.
 */
#include <gtest/gtest.h>

#include "core/SiteFolders.h"
#include "tests/support/ExtensionProbe.h"
#include "tests/support/TestSupport.h"

namespace
{
CStringArray Map(std::initializer_list<const char16_t*> entries)
{
    CStringArray map;
    for (const char16_t* e : entries)
        map.Add(e);
    return map;
}
} // namespace

TEST(SiteFolders, PublishSubFolderByExtension)
{
    struct Case
    {
        std::initializer_list<const char16_t*> map;
        const char16_t* file;
        const char16_t* expected;
    };
    // The extension is what follows the last dot of the file name, so a dot in a folder such as
    // my.pics does not count. Among entries for one extension the last wins, even a bare "jpg"
    // that gives no folder; an entry leading out of the site does not take part. Such folders are
    // absolute, start with a drive, or have an empty, "." or ".." part between slashes of either
    // kind. "..." and "ab:c d" are ordinary names.
    const Case cases[] = {
        {{u"jpg|images", u"png|images"}, u"C:\\pics\\Photo.JPG", u"images"},
        {{u"jpg|images", u"png|images"}, u"C:\\pics\\README", u""},
        {{u"jpg|images", u"png|images"}, u"C:\\my.pics\\photo", u""},
        {{u"jpg|images", u"png|images"}, u"/home/my.pics/photo", u""},
        {{u"jpg|images", u"gz|archives"}, u"archive.tar.gz", u"archives"},
        {{u"jpg|images", u"tar|tarballs"}, u"archive.tar.gz", u""},
        {{u"JPG|Images"}, u"a.jpg", u"images"},
        {{}, u"a.jpg", u""},
        {{u"jpg|first", u"jpg|second"}, u"a.jpg", u"second"},
        {{u"jpg|images", u"jpg"}, u"a.jpg", u""},
        {{u"js|scripts", u"css|styles"}, u"x.js", u"scripts"},
        {{u"png|pics"}, u"C:photo.png", u"pics"},
        {{u"png|pics"}, u"/site/img/a.b.PnG", u"pics"},
        {{u"png|pics|extra"}, u"a.png", u"pics"},
        {{u"png|pics"}, u"", u""},
        {{u"png|pics"}, nullptr, u""},
        // A sub-folder that would lead out of the site is passed over like another extension's.
        {{u"jpg|../escaped"}, u"a.jpg", u""},
        {{u"jpg|images", u"jpg|../escaped"}, u"a.jpg", u"images"},
        {{u"jpg|/abs"}, u"a.jpg", u""},
        {{u"jpg|\\abs"}, u"a.jpg", u""},
        {{u"jpg|C:\\x"}, u"a.jpg", u""},
        {{u"jpg|c:x"}, u"a.jpg", u""},
        {{u"jpg|a//b"}, u"a.jpg", u""},
        {{u"jpg|a/./b"}, u"a.jpg", u""},
        {{u"jpg|a/"}, u"a.jpg", u""},
        {{u"jpg|a\\..\\..\\x"}, u"a.jpg", u""},
        {{u"jpg|.."}, u"a.jpg", u""},
        {{u"jpg|pics/big"}, u"a.jpg", u"pics/big"},
        {{u"jpg|..."}, u"a.jpg", u"..."},
        {{u"jpg|ab:c d"}, u"a.jpg", u"ab:c d"},
    };
    for (const Case& c : cases)
    {
        // One case has a null file name, which CString turns into an empty text, so the label can
        // still be built.
        SCOPED_TRACE(CString(c.file).ToUtf8());
        CExtensionProbe x;
        CStringArray map = Map(c.map);
        x.SetPublishFolders(map);
        EXPECT_EQ(x.GetPublishSubFolder(c.file), c.expected);
    }
}

TEST(SiteFolders, LookupLowerCasesTheMapInPlace)
{
    CExtensionProbe x;
    CStringArray map = Map({u"JPG|Images", u"\u00c4XT|\u00dcBER"});
    x.SetPublishFolders(map);
    // The lookup itself does the lower-casing, so it has to run before the stored entries are
    // checked. The whole entry changes, folder included, and so do entries that do not match the
    // file.
    EXPECT_EQ(x.GetPublishSubFolder(u"a.jpg"), u"images");
    EXPECT_EQ(x.m_arrPublishFolders[0], u"jpg|images");
    EXPECT_EQ(x.m_arrPublishFolders[1], u"\u00e4xt|\u00fcber");
    EXPECT_EQ(map[0], u"JPG|Images") << "the host's array is not changed";
    EXPECT_EQ(x.GetPublishSubFolder(u"b.\u00c4xt"), u"\u00fcber");
}

TEST(SiteFolders, PublishRootAndSharedFolder)
{
    CExtensionProbe x;
    // The fallback applies as long as the root folder is empty, whether it was never set or was
    // set to an empty text. A null root counts as empty, and a null fallback then gives an empty
    // text.
    EXPECT_EQ(x.GetPublishRoot(u"/fallback/"), u"/fallback/");
    x.SetRootFolder(u"/site/");
    EXPECT_EQ(x.GetPublishRoot(u"/fallback/"), u"/site/");
    x.SetRootFolder(u"");
    EXPECT_EQ(x.GetPublishRoot(u"/fallback/"), u"/fallback/");
    x.SetRootFolder(nullptr);
    EXPECT_EQ(x.GetPublishRoot(nullptr), u"");
    EXPECT_EQ(x.GetSharedFolder(), u"");
    x.SetSharedFolder(u"../shared");
    // Returned just as it was set: no separator is added.
    EXPECT_EQ(x.GetSharedFolder(), u"../shared");
}

TEST(SiteFolders, WebAddressTest)
{
    struct Case
    {
        const char16_t* text;
        bool web;
    };
    const Case cases[] = {
        {u"http://example.invalid/a.jpg", true},
        {u"HTTP://EXAMPLE.INVALID/A.JPG", true},
        {u"https://example.invalid/a.jpg", true},
        {u"HTTPS://example.invalid/a.jpg", true},
        {u"see http://here", true},
        {u"C:\\pics\\http\\a.jpg", false},
        {u"/home/u/pics/a.jpg", false},
        {u"ftp://example.invalid/a.jpg", false},
        {u"http:/example", false},
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWebAddress(c.text), c.web) << CString(c.text).ToUtf8();
}

TEST(SiteFolders, FileNamePartTakesEitherSeparator)
{
    EXPECT_EQ(GetFileNamePart(u"C:\\pics\\sea.jpg"), u"sea.jpg");
    EXPECT_EQ(GetFileNamePart(u"/home/u/sea.jpg"), u"sea.jpg");
    // The later separator counts, whichever kind it is. A text that ends with one has no file
    // name.
    EXPECT_EQ(GetFileNamePart(u"C:\\pics/mixed\\sea.jpg"), u"sea.jpg");
    EXPECT_EQ(GetFileNamePart(u"sea.jpg"), u"sea.jpg");
    EXPECT_EQ(GetFileNamePart(u"folder/"), u"");
}

TEST(SiteFolders, HostApplicationFolderIsTheApplicationObjectsFolder)
{
    const std::string dir = testing_support::MakeTempDir("appfolder");
    testing_support::SetAppFolder(dir);
    EXPECT_EQ(GetHostApplicationFolder(), CString::FromUtf8(dir));
    // Cuts off the final separator that MakeTempDir's path ends with. The function has to put it
    // back, because callers append names directly.
    testing_support::SetAppFolder(dir.substr(0, dir.size() - 1));
    EXPECT_EQ(GetHostApplicationFolder(), CString::FromUtf8(dir)) << "ends with a separator";
}
