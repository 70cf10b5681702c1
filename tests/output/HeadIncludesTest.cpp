/*
 * Checks the tags a gallery puts into the page head and the script name it adds to a resource
 * list. The head tests share a fixture that builds the lightbox folder before each test, because
 * the tags for a definition come from the files found there; the resource test needs no folder.
 */
#include <gtest/gtest.h>

#include "tests/output/GalleryFixture.h"

namespace
{
class HeadIncludesTest : public ::testing::Test
{
protected:
    void SetUp() override { MakeLightboxAppFolder(); }
    CTestGallery gallery;
};

TEST_F(HeadIncludesTest, PluginTagAndTheDefinitionsFiles)
{
    // The listing is sorted by name; files two levels down, capital .JS, the INI file and other
    // files give no tag.
    EXPECT_EQ(
        gallery.GetHeaderHtml(),
        Crlf("<script type=\"text/javascript\" src=\"jquery.rowquilt.min.js\"></script>\n"
             "<script type=\"text/javascript\" src=\"./magnificpopup/both.js.css\"></script>\n"
             "<link rel=\"stylesheet\" href=\"./magnificpopup/css/extra.css\" "
             "type=\"text/css\">\n"
             "<script type=\"text/javascript\" src=\"./magnificpopup/data.json\"></script>\n"
             "<script type=\"text/javascript\" "
             "src=\"./magnificpopup/jquery.magnific-popup.min.js\"></script>\n"
             "<link rel=\"stylesheet\" href=\"./magnificpopup/magnific-popup.css\" "
             "type=\"text/css\">\n"
             "<link rel=\"stylesheet\" href=\"./magnificpopup/popup.css.map\" "
             "type=\"text/css\">\n"));
}

TEST_F(HeadIncludesTest, OnlyThePluginTagWithoutADefinition)
{
    const CString plugin(u"<script type=\"text/javascript\" src=\"jquery.rowquilt.min.js\">"
                         u"</script>\r\n");
    // Here stripjs is installed but holds nothing except lightbox.ini, which gives no tag. Taken
    // as plain paths, "../outside" would reach escaped.js and "magnificpopup/css" would reach
    // extra.css, so these rows prove that such names are refused.
    for (const char16_t* name : {u"(none)", u"fancybox", u"stripjs", u"../outside", u"..", u".",
                                 u"", u"magnificpopup/css", u"MagnificPopup/"})
    {
        gallery.m_strLightbox = name;
        EXPECT_EQ(gallery.GetHeaderHtml(), plugin) << CString(name).ToUtf8();
    }
}

TEST_F(HeadIncludesTest, PluginAddressFollowsTheScriptFolder)
{
    gallery.m_strLightbox = u"(none)";
    // The map says "JS|Scripts" while the expected address starts with "scripts/": the extension
    // matches in either letter case and the folder comes out in lower case.
    gallery.SetMap({u"JS|Scripts"});
    EXPECT_EQ(gallery.GetHeaderHtml(),
              u"<script type=\"text/javascript\" src=\"scripts/jquery.rowquilt.min.js\">"
              u"</script>\r\n");
}

TEST(IncludeResourceTest, AsksForJQueryOnce)
{
    CTestGallery gallery;
    CStringArray list;
    gallery.IncludeResource(list);
    gallery.IncludeResource(list);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0], u"jquery-1.12.4.min.js");

    CStringArray other;
    other.Add(CString(u"site.js"));
    other.Add(CString(u"JQuery-1.12.4.min.js"));
    // The check for an existing entry respects letter case, so "JQuery-1.12.4.min.js" does not
    // count and the list grows from two names to three, the new one last.
    gallery.IncludeResource(other);
    ASSERT_EQ(other.GetSize(), 3);
    EXPECT_EQ(other[0], u"site.js");
    EXPECT_EQ(other[1], u"JQuery-1.12.4.min.js");
    EXPECT_EQ(other[2], u"jquery-1.12.4.min.js");
}
} // namespace
