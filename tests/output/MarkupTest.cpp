/*
 * Checks the body markup from GetHtml: the container of image links with their addresses, captions
 * and lightbox attributes, and the load-more button after it. The table tests fill a fresh gallery
 * for each row and look for one piece of the result, while others compare the whole text. SetUp
 * builds the lightbox folder first, because a gallery with the default lightbox takes its rel
 * value from a definition on disk. The expected texts hold "$ID$" as GetHtml leaves it.
 */
#include <gtest/gtest.h>

#include "core/Lightbox.h"
#include "output/PageText.h"
#include "tests/output/GalleryFixture.h"
#include "tests/support/TestSupport.h"

namespace
{
int CountOf(const CString& text, const char16_t* piece)
{
    int count = 0;
    // The search resumes one character after the last hit, not behind it, so overlapping hits
    // count too: "aa" is found twice in "aaa".
    for (int at = text.Find(piece); at >= 0; at = text.Find(piece, at + 1))
        ++count;
    return count;
}

class MarkupTest : public ::testing::Test
{
protected:
    void SetUp() override { MakeLightboxAppFolder(); }
    CTestGallery gallery;
};

TEST_F(MarkupTest, DefaultsWithoutImagesGiveTheEmptyContainerAndTheButton)
{
    EXPECT_EQ(gallery.GetHtml(u""),
              Crlf("<div id=\"$ID$\">\n</div>\n"
                   "<div id=\"$ID$-loadmore\"><button>Load More...</button></div>\n"));
    // The button depends on the page size and not on the number of images: an empty gallery has it
    // at the default size of 10 and loses it at 0, which turns paging off.
    gallery.m_nImagesPerPage = 0;
    EXPECT_EQ(gallery.GetHtml(u""), Crlf("<div id=\"$ID$\">\n</div>\n"));
}

TEST_F(MarkupTest, DefaultsWithImagesGiveOneLineOfLightboxLinks)
{
    // The map covers jpg alone, so sea.jpg is placed in "../images/" while sky.png lands directly
    // in the shared folder "../".
    gallery.SetMap({u"jpg|images"});
    gallery.SetSharedFolder(u"../");
    // The default lightbox links to the image itself, so "page.html" and "_blank" must not show up
    // in the markup. The description stays out as well, because captions are off by default.
    gallery.AddImage("C:\\pics\\sea.jpg", "Sea", "Two\r\nlines", "page.html", "_blank");
    gallery.AddImage("/home/me/sky.png");
    EXPECT_EQ(gallery.GetHtml(u""),
              Crlf("<div id=\"$ID$\">\n"
                   "<a href=\"../images/sea.jpg\" data-rel=\"$ID$\"><img src=\"../images/sea.jpg\" "
                   "alt=\"Sea\" title=\"Sea\"></a>"
                   "<a href=\"../sky.png\" data-rel=\"$ID$\"><img src=\"../sky.png\" alt=\"\"></a>"
                   "</div>\n"
                   "<div id=\"$ID$-loadmore\"><button>Load More...</button></div>\n"));
}

TEST_F(MarkupTest, FirstPageOfImagesAndTheButton)
{
    struct Case
    {
        int entries;
        int perPage;
        int links;
        bool button;
    };
    // A size of 0 puts all 25 images on the page and drops the button. A negative size puts none
    // there but keeps the button, since the load-more list then holds every image.
    for (const Case c : {Case{25, 10, 10, true}, Case{8, 10, 8, true}, Case{25, 0, 25, false},
                         Case{3, -2, 0, true}})
    {
        CTestGallery g;
        for (int i = 0; i < c.entries; ++i)
            g.AddImage("img" + std::to_string(i) + ".jpg");
        g.m_nImagesPerPage = c.perPage;
        const CString html = g.GetHtml(u"");
        EXPECT_EQ(CountOf(html, u"<a href="), c.links) << c.entries << "/" << c.perPage;
        EXPECT_EQ(html.Find(u"-loadmore") >= 0, c.button) << c.entries << "/" << c.perPage;
        // Images are named by their index, so 10 links mean that img9.jpg is there and img10.jpg
        // is not. With no links there is no last image to look for, and only the absence of
        // img0.jpg is checked.
        if (c.links > 0)
        {
            EXPECT_GE(html.Find(CString::FromUtf8("img" + std::to_string(c.links - 1) + ".jpg")),
                      0);
        }
        EXPECT_LT(html.Find(CString::FromUtf8("img" + std::to_string(c.links) + ".jpg")), 0);
    }
}

TEST_F(MarkupTest, CaptionBlocks)
{
    struct Case
    {
        const char* title;
        const char* description;
        const char* caption;
    };
    // A LF becomes "<br>" and a CR vanishes, so "three\rfour" gives "threefour". A part that ends
    // up empty gets no block of its own: the description "\r" leaves the bare caption container,
    // just as an empty description does.
    const Case cases[] = {
        {"Sea", "Blue",
         "<div class=\"caption\"><div class=\"title\">Sea</div>"
         "<div class=\"description\">Blue</div></div>"},
        {"", "Blue", "<div class=\"caption\"><div class=\"description\">Blue</div></div>"},
        {"Sea", "", "<div class=\"caption\"><div class=\"title\">Sea</div></div>"},
        {"", "", "<div class=\"caption\"></div>"},
        {"", "one\r\ntwo\nthree\rfour",
         "<div class=\"caption\"><div class=\"description\">"
         "one<br>two<br>threefour</div></div>"},
        {"", "\r", "<div class=\"caption\"></div>"},
        // More line ends than the entry's pass keeps the places of.
        {"", "1\r\n2\r\n3\r\n4\r\n5\n6",
         "<div class=\"caption\"><div class=\"description\">"
         "1<br>2<br>3<br>4<br>5<br>6</div></div>"},
        {"<b>Bold</b>", "", "<div class=\"caption\"><div class=\"title\"><b>Bold</b></div></div>"},
    };
    // Display modes 1 and 2 must give the same markup, so every row runs with both.
    for (const Case& c : cases)
        for (int display : {1, 2})
        {
            CTestGallery g;
            g.m_nCaptionDisplay = display;
            g.m_strLightbox = u"(none)";
            g.AddImage("a.jpg", c.title, c.description);
            const CString html = g.GetHtml(u"");
            // The "</a>" joined to the caption pins it to the end of the link, so text between the
            // caption and the closing tag would fail the test.
            EXPECT_GE(html.Find(CString::FromUtf8(c.caption + std::string("</a>"))), 0)
                << html.ToUtf8();
            EXPECT_EQ(CountOf(html, u"class=\"caption\""), 1);
        }
    // Mode 0 leaves out the whole caption container, even for an entry that has both a title and a
    // description.
    gallery.m_nCaptionDisplay = 0;
    gallery.AddImage("a.jpg", "Sea", "Blue");
    EXPECT_LT(gallery.GetHtml(u"").Find(u"caption"), 0);
}

TEST_F(MarkupTest, ImageAddresses)
{
    struct Case
    {
        const char* file;
        const char16_t* shared;
        const char* address;
    };
    const Case cases[] = {
        {"C:\\Users\\me\\Pictures\\Sea.JPG", u"", "images/Sea.JPG"},
        {"/home/me/pictures/sky.png", u"", "sky.png"},
        {"plain.gif", u"", "plain.gif"},
        {"plain.gif", u"../shared/", "../shared/plain.gif"},
        {"D:\\a\\b.jpg", u"../", "../images/b.jpg"},
        {"HTTP://Example.com/Pics/x.jpg", u"../", "HTTP://Example.com/Pics/x.jpg"},
        {"see http://example.com/x.jpg", u"../", "see http://example.com/x.jpg"},
    };
    for (const Case& c : cases)
    {
        CTestGallery g;
        g.SetMap({u"jpg|images"});
        g.SetSharedFolder(c.shared);
        g.AddImage(c.file, "T");
        const CString html = g.GetHtml(u"");
        const CString address = CString::FromUtf8(c.address);
        EXPECT_GE(html.Find(u"<a href=\"" + address + u"\" data-rel="), 0) << html.ToUtf8();
        EXPECT_GE(html.Find(u"<img src=\"" + address + u"\" alt=\"T\" title=\"T\">"), 0)
            << html.ToUtf8();
    }
}

TEST_F(MarkupTest, AwkwardNamesAreEncodedSoThatTheAttributeLeadsToTheFile)
{
    struct Case
    {
        const char* file;
        const char16_t* shared;
        const char16_t* map;
        const char* address;
    };
    // Two kinds of escaping meet here. File and folder names get percent codes, by UTF-8 byte, for
    // characters that would change what the address means; without them "pct%41.jpg" would be
    // requested as "pctA.jpg", hence "%2541". An "&" in a name is written as an HTML entity
    // instead, so that a name which itself contains "&amp;" comes back whole after the browser has
    // decoded the attribute. The shared folder and web addresses count as finished addresses and
    // get entities only.
    const Case cases[] = {
        // Plain names keep their bytes: spaces, non-ASCII letters, and what a URL path may hold.
        {"C:\\p\\Holiday 2023 - Strand_1.jpg", u"", u"jpg|images",
         "images/Holiday 2023 - Strand_1.jpg"},
        {"/p/\u00dcber \u5199\u771f.jpg", u"", u"jpg|images", "images/\u00dcber \u5199\u771f.jpg"},
        {"/p/it's (1), +=@$!~;*.jpg", u"", u"jpg|images", "images/it's (1), +=@$!~;*.jpg"},
        {"/p/12:30.jpg", u"", u"jpg|images", "images/12:30.jpg"},
        // What the browser would read as something else.
        {"C:\\p\\hash#1.jpg", u"", u"jpg|images", "images/hash%231.jpg"},
        {"/p/query?x=1.jpg", u"", u"jpg|images", "images/query%3Fx=1.jpg"},
        {"/p/pct%41.jpg", u"", u"jpg|images", "images/pct%2541.jpg"},
        {"/p/fish&amp;chips.jpg", u"", u"jpg|images", "images/fish&amp;amp;chips.jpg"},
        {"/p/q\"uote.jpg", u"", u"jpg|images", "images/q%22uote.jpg"},
        {"/p/x\" onerror=\"alert(1).jpg", u"", u"jpg|images",
         "images/x%22 onerror=%22alert(1).jpg"},
        {"/p/<b>[1]^`{}.jpg", u"", u"jpg|images", "images/%3Cb%3E%5B1%5D%5E%60%7B%7D.jpg"},
        {"/p/tab\there\x7f\u0085.jpg", u"", u"jpg|images", "images/tab%09here%7F%C2%85.jpg"},
        {"C:\\p\\back\\slash.jpg", u"", u"jpg|images", "images/slash.jpg"},
        {"/p/back\\slash.jpg", u"", u"jpg|images", "images/slash.jpg"},
        // A colon before any "/" would start a scheme; spaces at the ends would be dropped.
        {"/p/a:b.jpg", u"", u"", "a%3Ab.jpg"},
        {"/p/a:b.jpg", u"../", u"", "../a:b.jpg"},
        {"/p/  lead.jpg", u"", u"", "%20%20lead.jpg"},
        {"/p/  lead.jpg", u"", u"jpg|images", "images/  lead.jpg"},
        // (Its extension is "jpg ".)
        {"/p/trail.jpg ", u"", u"jpg |images", "images/trail.jpg%20"},
        // Sub-folders are file names too; the shared folder and web addresses are addresses.
        {"/p/x.jpg", u"", u"jpg|my #pics:1/a:b", "my %23pics%3A1/a:b/x.jpg"},
        {"/p/x.jpg", u"../", u"jpg| sp:ace", "../ sp:ace/x.jpg"},
        {"/p/x.jpg", u"../a&b\"<c>/", u"jpg|images", "../a&amp;b&quot;&lt;c&gt;/images/x.jpg"},
        {"http://example.com/a.jpg?w=1&h=2#top", u"", u"",
         "http://example.com/a.jpg?w=1&amp;h=2#top"},
        {"http://e.com/\" onerror=\"x()", u"", u"", "http://e.com/&quot; onerror=&quot;x()"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        CTestGallery g;
        g.SetMap({c.map});
        g.SetSharedFolder(c.shared);
        // With one image to a page, the first entry shows in the markup and the second goes into
        // the load-more list. Both have the same file, so one gallery tests both places against
        // one address.
        g.m_nImagesPerPage = 1;
        g.AddImage(c.file, "T");
        g.AddImage(c.file);
        const CString address = CString::FromUtf8(c.address);
        const CString html = g.GetHtml(u"");
        EXPECT_GE(html.Find(u"<a href=\"" + address + u"\" data-rel="), 0) << html.ToUtf8();
        EXPECT_GE(html.Find(u"<img src=\"" + address + u"\" alt=\"T\""), 0) << html.ToUtf8();
        // The load-more handler puts the listed address into the same attributes.
        std::u16string listed;
        // The list holds the address after the attribute escaping, with the escaping for a script
        // string on top, because the handler pastes it into the attribute without further work.
        AppendScriptStringContent(listed, address.View());
        const CString script = g.GetDocumentReadyScript();
        EXPECT_GE(script.Find(u"{ \"src\" : \"" + CString(listed) + u"\", \"href\""), 0)
            << script.ToUtf8();
    }
}

TEST_F(MarkupTest, StripLinksCarryGroupAndCaption)
{
    // Only the first link of the group carries the options attribute. The caption attribute is
    // written even when the title is empty, unlike the title attribute of the image.
    gallery.m_strLightbox = u"stripjs";
    gallery.m_strLightboxOptions = u"side: 'left'";
    gallery.AddImage("a.jpg", "First");
    gallery.AddImage("b.jpg");
    EXPECT_EQ(gallery.GetHtml(u""),
              Crlf("<div id=\"$ID$\">\n"
                   "<a href=\"a.jpg\" data-strip-group=\"$ID$\" data-strip-caption=\"First\" "
                   "data-strip-group-options=\"side: 'left'\" class=\"strip\">"
                   "<img src=\"a.jpg\" alt=\"First\" title=\"First\"></a>"
                   "<a href=\"b.jpg\" data-strip-group=\"$ID$\" data-strip-caption=\"\" "
                   "class=\"strip\"><img src=\"b.jpg\" alt=\"\"></a>"
                   "</div>\n"
                   "<div id=\"$ID$-loadmore\"><button>Load More...</button></div>\n"));
    // With empty options GetHtml leaves the attribute out, although the stripjs definition has a
    // settings key it could have taken.
    gallery.m_strLightboxOptions = u"";
    EXPECT_LT(gallery.GetHtml(u"").Find(u"data-strip-group-options"), 0);
}

TEST_F(MarkupTest, AQuoteInATitleCannotEndItsAttribute)
{
    // Attributes get the title with its quotes written "&quot;"; the caption block gets it as
    // it is, as markup.
    gallery.m_strLightbox = u"stripjs";
    // The options pass through the same quote replacement as the title, because they too stand
    // inside an attribute.
    gallery.m_strLightboxOptions = u"side: \"left\"";
    gallery.m_nCaptionDisplay = 2;
    gallery.AddImage("a.jpg", "The \"Blue\" Door");
    EXPECT_EQ(gallery.GetHtml(u""),
              Crlf("<div id=\"$ID$\">\n"
                   "<a href=\"a.jpg\" data-strip-group=\"$ID$\" "
                   "data-strip-caption=\"The &quot;Blue&quot; Door\" "
                   "data-strip-group-options=\"side: &quot;left&quot;\" class=\"strip\">"
                   "<img src=\"a.jpg\" alt=\"The &quot;Blue&quot; Door\" "
                   "title=\"The &quot;Blue&quot; Door\">"
                   "<div class=\"caption\"><div class=\"title\">The \"Blue\" Door</div></div></a>"
                   "</div>\n"
                   "<div id=\"$ID$-loadmore\"><button>Load More...</button></div>\n"));

    struct Case
    {
        const char* title;
        const char* attribute;
    };
    // Double quotes are the one thing replaced. "&" and "<" pass as they are, so a title already
    // written as "&quot;" is not escaped a second time and gives the same attribute as a plain
    // quote.
    const Case cases[] = {
        {"\"", "&quot;"},
        {"\"\"x\"", "&quot;&quot;x&quot;"},
        {"Tom & Jerry", "Tom & Jerry"},
        {"&quot;", "&quot;"},
        {"it's", "it's"},
        {"<b class=\"x\">Bold</b>", "<b class=&quot;x&quot;>Bold</b>"},
    };
    for (const Case& c : cases)
    {
        CTestGallery g;
        g.m_strLightbox = u"(none)";
        g.AddImage("a.jpg", c.title);
        const CString a = CString::FromUtf8(c.attribute);
        // The text searched for spans both attributes and the closing tags, so a title that broke
        // out of alt or title would leave no match.
        EXPECT_GE(g.GetHtml(u"").Find(u"<img src=\"a.jpg\" alt=\"" + a + u"\" title=\"" + a +
                                      u"\"></a>"),
                  0)
            << c.title;
    }
}

TEST_F(MarkupTest, LightboxesWithoutADefinitionGiveEmptyRelValues)
{
    // "fancybox" is not installed; the others would lead out of the lightbox directory.
    for (const char16_t* name : {u"fancybox", u"../outside", u"..", u".", u"StripJS", u"a\\b"})
    {
        CTestGallery g;
        g.m_strLightbox = name;
        g.AddImage("a.jpg");
        g.AddImage("b.jpg");
        const CString html = g.GetHtml(u"");
        EXPECT_EQ(CountOf(html, u"data-rel=\"\">"), 2) << CString(name).ToUtf8();
        // ESCAPED is the rel value in outside/lightbox.ini, so its presence would prove that a
        // name had led out of the lightbox directory.
        EXPECT_LT(html.Find(u"ESCAPED"), 0);
    }
}

// The definition is read at every call, so an edited lightbox.ini shows in the next markup, in
// every link of it.
TEST_F(MarkupTest, EveryLinkCarriesTheDefinitionAsItIsAtTheCall)
{
    gallery.AddImage("a.jpg");
    gallery.AddImage("b.jpg");
    EXPECT_EQ(CountOf(gallery.GetHtml(u""), u"data-rel=\"$ID$\">"), 2);
    // The new file uses lone CR line ends, with an empty line between the section and the key, so
    // this also shows that the reader accepts both. SetUp writes the original definition again for
    // the next test.
    testing_support::WriteTextFile(GetLightboxIniPath(u"magnificpopup").ToUtf8(),
                                   "[attribute]\r\rrel=changed\r");
    EXPECT_EQ(CountOf(gallery.GetHtml(u""), u"data-rel=\"changed\">"), 2);
}

TEST_F(MarkupTest, PlainLinksUseTheEntryAddressAndTarget)
{
    struct Case
    {
        const char* url;
        const char* target;
        const char* link;
    };
    const Case cases[] = {
        {"page2.html", "_blank", "<a href=\"page2.html\" target=\"_blank\">"},
        {"", "", "<a href=\"\" target=\"\">"},
        {"file:///home/me/doc.pdf", "", "<a href=\"file:///home/me/doc.pdf\" target=\"\">"},
        {"file://C:\\docs\\paper.pdf", "_self", "<a href=\"./files/paper.pdf\" target=\"_self\">"},
        {"file://C:\\docs\\notes.txt", "", "<a href=\"./notes.txt\" target=\"\">"},
        // The folder part runs from the first "file://" to the last backslash.
        {"file://C:\\d\\x.pdf#file://C:\\d\\", "", "<a href=\"./\" target=\"\">"},
        {"C:\\d\\x.pdf", "", "<a href=\"C:\\d\\x.pdf\" target=\"\">"},
        {"a\\b file://c/d.pdf", "", "<a href=\"a\\b file://c/d.pdf\" target=\"\">"},
    };
    for (const Case& c : cases)
    {
        CTestGallery g;
        // With "(none)" a link leads to the entry's own address and carries its target; with a
        // lightbox it would lead to the image.
        g.m_strLightbox = u"(none)";
        g.SetMap({u"pdf|files"});
        g.AddImage("a.jpg", "", "", c.url, c.target);
        const CString html = g.GetHtml(u"");
        // The image must follow the link tag directly, so an extra attribute such as data-rel
        // would be noticed.
        EXPECT_GE(html.Find(CString::FromUtf8(std::string(c.link) + "<img src=\"a.jpg\"")), 0)
            << html.ToUtf8();
    }
}
} // namespace
