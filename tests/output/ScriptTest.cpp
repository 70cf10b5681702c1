#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "output/PageText.h"
#include "tests/output/GalleryFixture.h"
#include "tests/support/TestSupport.h"

using namespace testing_support;

namespace
{
// The block that a gallery with untouched layout settings writes. Several tests use it as the
// start of their expected text, so a change of one default shows up in all of them.
const std::string kDefaultOptions = "   var justifiedOptions_$ID$ =\n"
                                    "   {\n"
                                    "      rowHeight: 120,\n"
                                    "      maxRowHeight: false,\n"
                                    "      lastRow: 'nojustify',\n"
                                    "      margins: 6,\n"
                                    "      border: -1,\n"
                                    "      captions: false,\n"
                                    "      randomize: false\n"
                                    "   };\n"
                                    "   $('#$ID$').rowquilt(justifiedOptions_$ID$);\n";

class ScriptTest : public ::testing::Test
{
protected:
    // The definitions are looked up in the application folder, so it must be in place before a
    // test asks for a script. The member `gallery` is already constructed by then, which means
    // that its construction cannot rely on this folder.
    void SetUp() override { MakeLightboxAppFolder(); }
    CTestGallery gallery;
};

TEST_F(ScriptTest, DefaultsWithThreeImages)
{
    // Three images fit on the first page, so neither a list nor a load-more handler is expected,
    // just the options and the lightbox part.
    for (int i = 0; i < 3; ++i)
        gallery.AddImage("p" + std::to_string(i) + ".jpg", "T");
    EXPECT_EQ(gallery.GetDocumentReadyScript(),
              Crlf(kDefaultOptions + "   $(\"a[data-rel='$ID$']\").attr('rel', '$ID$');\n"
                                     "   $('#$ID$').magnificPopup({delegate:'a', type:'image', "
                                     "gallery: {enabled: true, navigateByImgClick: true}});\n"));
}

// "key: value" lines of an object literal between the line holding `start` and the next line
// that closes it, the values as written without a trailing comma.
std::map<std::string, std::string> LiteralLines(const std::string& text, const std::string& start)
{
    // Stays empty when `start` is not found, which the caller has to rule out, or a comparison
    // over the result would pass without comparing anything.
    std::map<std::string, std::string> out;
    std::size_t at = text.find(start);
    if (at == std::string::npos)
        return out;
    // The rest of the opening line is skipped. It may hold the opening brace, as in the plugin, or
    // the brace may stand on the next line, as in the generated script, where it is passed over
    // for having no colon.
    at = text.find('\n', at) + 1;
    while (at < text.size())
    {
        const std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        // A last line without a line end makes `end` npos. The text is then taken up to its end,
        // and setting `at` to the size stops the loop.
        at = end == std::string::npos ? text.size() : end + 1;
        // The generated script has CR LF line ends. A CR left in place would hide the trailing
        // comma from the test below and make equal values differ.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A closing brace ends the literal only on a line without a colon, so an option whose
        // value is written as `{}` does not cut the reading short.
        const std::size_t colon = line.find(':');
        if (line.find('}') != std::string::npos && colon == std::string::npos)
            break;
        const std::size_t key = line.find_first_not_of(' ');
        if (colon == std::string::npos || key == std::string::npos)
            continue;
        // The value must start on the same line as its colon. For example, `      rowHeight: 120,`
        // gives the key `rowHeight` and the value `120`.
        std::string value = line.substr(line.find_first_not_of(' ', colon + 1));
        if (!value.empty() && value.back() == ',')
            value.pop_back();
        out[line.substr(key, colon - key)] = value;
    }
    return out;
}

// The options a new gallery starts the plugin with, against the plugin's own defaults: a
// default changed on one side only would make galleries and hand-written pages differ without
// anyone deciding it.
TEST_F(ScriptTest, NewGalleryPassesThePluginsOwnDefaults)
{
    // Taken from the plugin's source in the tree, so the test follows the plugin without a second
    // copy of its defaults.
    const auto plugin =
        LiteralLines(ReadText(SourceDir() + "web/rowquilt/src/jquery.rowquilt.js"), "BUILT_IN = {");
    const auto passed =
        LiteralLines(gallery.GetDocumentReadyScript().ToUtf8(), "var justifiedOptions_$ID$");
    ASSERT_FALSE(plugin.empty());
    // The exact count keeps the loop below from passing on a literal that was read in part. A new
    // option written by the gallery has to be counted here too.
    ASSERT_EQ(passed.size(), 7u);
    for (const auto& [key, value] : passed)
    {
        // This has to be an assertion that ends the test, because `plugin.at(key)` below throws
        // for a missing key. Options that the plugin has and the gallery does not pass are not
        // looked at.
        ASSERT_EQ(plugin.count(key), 1u) << key << " is no option of the plugin";
        // The plugin's margins of 1 pixel are its documented default for pages of their own;
        // a gallery has always had 6 and always passes them.
        if (key == "margins")
            EXPECT_EQ(value + "/" + plugin.at(key), "6/1");
        else
            EXPECT_EQ(value, plugin.at(key)) << key;
    }
}

// Twelve images at the default page size of 10 leave the images 10 and 11 for the list.
// `current_$ID$` counts within the list, not within the gallery, so it starts at 0: the first
// click runs from 0 to min(0 + 10, 2) = 2, and then 2 >= 2 hides the button.
TEST_F(ScriptTest, LoadMoreListAndHandler)
{
    gallery.m_strLightbox = u"(none)";
    gallery.m_nCaptionDisplay = 1;
    // With this entry and the shared folder, `C:\p\10.jpg` becomes `../images/10.jpg`: the local
    // folder is dropped and the mapped one is put in front of the name.
    gallery.SetMap({u"jpg|images"});
    gallery.SetSharedFolder(u"../");
    // The description's CR LF must arrive as a single `<br>`, and the backslashes of the link must
    // be doubled inside the string literal.
    for (int i = 0; i < 12; ++i)
        gallery.AddImage("C:\\p\\" + std::to_string(i) + ".jpg", "T" + std::to_string(i), "a\r\nb",
                         "file://C:\\d\\x.pdf");
    EXPECT_EQ(
        gallery.GetDocumentReadyScript(),
        Crlf(
            "   var current_$ID$ = 0;\n" + kDefaultOptions +
            "   var arrRowquilt_$ID$ = [\n"
            "      { \"src\" : \"../images/10.jpg\", \"href\" : \"file://C:\\\\d\\\\x.pdf\", "
            "\"title\" : \"T10\", \"description\" : \"a<br>b\"},\n"
            "      { \"src\" : \"../images/11.jpg\", \"href\" : \"file://C:\\\\d\\\\x.pdf\", "
            "\"title\" : \"T11\", \"description\" : \"a<br>b\"}   ];\n"
            "   $('#$ID$-loadmore').show().find('button').bind('click', function()\n"
            "   {\n"
            "      var newimgs = '';\n"
            "      var start = current_$ID$;\n"
            "      var end = Math.min(current_$ID$+10, arrRowquilt_$ID$.length);\n"
            "      for (var i = start; i < end; i++)\n"
            "      {\n"
            "         var title = arrRowquilt_$ID$[i].title.replace(/\"/g, '&quot;');\n"
            "         newimgs += '<a href=\"' + arrRowquilt_$ID$[i].href + '\"><img src=\"' + "
            "arrRowquilt_$ID$[i].src + '\" alt=\"' + title + '\"' + (title ? ' title=\"' + title + "
            "'\"' : '') + '/><div class=\"caption\"><div class=\"title\">' + "
            "arrRowquilt_$ID$[i].title + '</div><div class=\"description\">' + "
            "arrRowquilt_$ID$[i].description + '</div></div></a>';\n"
            "         current_$ID$++;\n"
            "      }\n"
            "      if (current_$ID$ >= arrRowquilt_$ID$.length)\n"
            "      {\n"
            "         $('#$ID$-loadmore').hide();\n"
            "      }\n"
            "      $('#$ID$').append(newimgs).rowquilt('norewind');\n"
            "   });\n"));
}

TEST_F(ScriptTest, PagingOnlyWithMoreImagesThanAPage)
{
    struct Case
    {
        int entries;
        int perPage;
        bool paging;
    };
    // Paging needs a page size other than 0 and more images than that size: 10 images at 10 per
    // page have none, 11 have it, and 0 turns it off even for 25. With -1, two images are already
    // more than a page.
    for (const Case c : {Case{10, 10, false}, Case{11, 10, true}, Case{25, 0, false},
                         Case{0, 10, false}, Case{2, -1, true}})
    {
        CTestGallery g;
        g.m_strLightbox = u"(none)";
        for (int i = 0; i < c.entries; ++i)
            g.AddImage("i" + std::to_string(i) + ".jpg");
        g.m_nImagesPerPage = c.perPage;
        const CString paged = g.GetDocumentReadyScript();
        // The counter and the list belong together, so both must be there or both be absent.
        EXPECT_EQ(paged.Find(u"current_$ID$ = 0") >= 0, c.paging) << c.entries << "/" << c.perPage;
        EXPECT_EQ(paged.Find(u"arrRowquilt_$ID$") >= 0, c.paging);
        if (!c.paging)
        {
            // Without a lightbox and without paging, nothing may follow the options block.
            EXPECT_EQ(paged, Crlf(kDefaultOptions));
        }
    }
    // A negative page size shows nothing in the markup, so the list holds every image.
    CTestGallery g;
    g.m_strLightbox = u"(none)";
    g.m_nImagesPerPage = -1;
    g.AddImage("a.jpg");
    g.AddImage("b.jpg");
    const CString script = g.GetDocumentReadyScript();
    // Entries are separated by a comma and a line end, while the last one is followed by the
    // closing bracket on its own line of text, with no comma.
    EXPECT_GE(script.Find(u"{ \"src\" : \"a.jpg\", \"href\" : \"\", \"title\" : \"\"},\r\n"), 0);
    EXPECT_GE(script.Find(u"{ \"src\" : \"b.jpg\", \"href\" : \"\", \"title\" : \"\"}   ];\r\n"),
              0);
    // The page size goes into the expression as it stands, so -1 gives `+-1`, which still parses
    // as an addition.
    EXPECT_GE(script.Find(u"Math.min(current_$ID$+-1, arrRowquilt_$ID$.length)"), 0);
}

// The host places every gallery's script in the page's one document-ready function, so a name
// declared there without the gallery's id would be shared with the next gallery on the page,
// whose list and options would then replace this one's.
TEST_F(ScriptTest, EveryNameTheScriptDeclaresCarriesTheId)
{
    // Two images at one per page make the script declare all the names it can: the counter, the
    // options and the list.
    for (const char16_t* lightbox : {u"magnificpopup", u"stripjs", u"(none)"})
    {
        CTestGallery g;
        g.m_strLightbox = lightbox;
        g.m_nImagesPerPage = 1;
        g.m_nCaptionDisplay = 2;
        g.AddImage("a.jpg", "A");
        g.AddImage("b.jpg", "B");
        const std::string script = g.GetDocumentReadyScript().ToUtf8();
        int declared = 0;
        // Three spaces before `var` pick out the declarations of the outer level. Those inside the
        // click handler are indented further and are local to it, so they need no id.
        for (std::size_t at = script.find("\n   var "); at != std::string::npos;
             at = script.find("\n   var ", at + 1), ++declared)
        {
            // Skips the line feed, the three spaces and `var `, which are 1 + 3 + 4 = 8
            // characters. The name then runs up to the next space or equals sign.
            const std::size_t name = at + 8;
            const std::string declaration =
                script.substr(name, script.find_first_of(" =", name) - name);
            EXPECT_NE(declaration.find("$ID$"), std::string::npos)
                << declaration << " with " << CString(lightbox).ToUtf8();
        }
        // The script's first line has no line feed before it, so the search above misses a
        // declaration there. It is added here: two found by the loop and one at the very start
        // make three.
        EXPECT_EQ(declared + (script.rfind("   var ", 0) == 0), 3);
    }
}

TEST_F(ScriptTest, OptionValues)
{
    struct Case
    {
        const char16_t* maxRowHeight;
        int lastRow;
        int randomize;
        const char* lines;
    };
    // An empty height and exactly `false` are written as the bare word; other texts, `False` among
    // them, become a quoted string. Row values from 0 to 4 have names, and those outside give an
    // empty string. Quotes and backslashes are escaped, and `<` before `/script>` is written
    // `\x3C`, so that the text cannot close the script element around it.
    const Case cases[] = {
        {u"false", 0, 0, "      maxRowHeight: false,\n      lastRow: 'justify',\n"},
        {u"", 1, 0, "      maxRowHeight: false,\n      lastRow: 'nojustify',\n"},
        {u"False", 2, 0, "      maxRowHeight: 'False',\n      lastRow: 'center',\n"},
        {u"200%", 3, 0, "      maxRowHeight: '200%',\n      lastRow: 'right',\n"},
        {u"300", 4, 1, "      maxRowHeight: '300',\n      lastRow: 'hide',\n"},
        {u"300", 5, 7, "      maxRowHeight: '300',\n      lastRow: '',\n"},
        {u"300", -1, -1, "      maxRowHeight: '300',\n      lastRow: '',\n"},
        {u"30'0", 0, 0, "      maxRowHeight: '30\\'0',\n      lastRow: 'justify',\n"},
        {u"a\\b</script>", 0, 0,
         "      maxRowHeight: 'a\\\\b\\x3C/script>',\n      lastRow: 'justify',\n"},
    };
    for (const Case& c : cases)
    {
        CTestGallery g;
        g.m_strLightbox = u"(none)";
        g.m_strMaxRowHeight = c.maxRowHeight;
        g.m_nLastRow = c.lastRow;
        // Any value other than 0 counts as true, which the cases with 7 and -1 hold to.
        g.m_bRandomize = c.randomize;
        // Numbers are passed on without being limited: 0 stays 0 and 999 stays 999.
        g.m_nRowHeight = 0;
        g.m_nMargins = 999;
        g.m_nBorder = 0;
        EXPECT_EQ(g.GetDocumentReadyScript(),
                  Crlf(std::string("   var justifiedOptions_$ID$ =\n   {\n      rowHeight: 0,\n") +
                       c.lines +
                       "      margins: 999,\n      border: 0,\n      captions: false,\n"
                       "      randomize: " +
                       (c.randomize ? "true" : "false") +
                       "\n   };\n   $('#$ID$').rowquilt(justifiedOptions_$ID$);\n"));
    }
}

TEST_F(ScriptTest, LightboxPart)
{
    struct Case
    {
        const char16_t* name;
        const char* part;
    };
    // What must follow the options block when there is no paging. Definitions that start their
    // plugin through links first get a line copying `data-rel` to `rel`, while stripjs has none. A
    // name without a usable definition keeps that line but has an empty start line, three spaces
    // long. A name that leads out of the lightbox directory is treated like one that is not
    // installed, although a lightbox.ini lies there.
    const Case cases[] = {
        {u"stripjs", "Strip.setDefaults({opts});\n"},
        {u"prettyPhoto", "   $(\"a[data-rel='prettyPhoto_$ID$[$ID$]']\").attr('rel', "
                         "'prettyPhoto_$ID$[$ID$]');\n"
                         "   $(\"a[rel^='prettyPhoto']\").prettyPhoto({opts});\n"},
        // The rewrite line ignores letter case; the values still come from the folder of that
        // exact name, which is not installed.
        {u"PRETTYPHOTO", "   $(\"a[data-rel='prettyPhoto_$ID$[$ID$]']\").attr('rel', "
                         "'prettyPhoto_$ID$[$ID$]');\n   \n"},
        {u"fancybox", "   $(\"a[data-rel='$ID$']\").attr('rel', '$ID$');\n   \n"},
        {u"../outside", "   $(\"a[data-rel='$ID$']\").attr('rel', '$ID$');\n   \n"},
        {u"(none)", ""},
    };
    for (const Case& c : cases)
    {
        CTestGallery g;
        g.m_strLightbox = c.name;
        // Options that are not empty are used as given, so the settings of the definition do not
        // appear in the expected text.
        g.m_strLightboxOptions = u"opts";
        EXPECT_EQ(g.GetDocumentReadyScript(), Crlf(kDefaultOptions + c.part))
            << CString(c.name).ToUtf8();
    }
}

TEST_F(ScriptTest, EmptyLightboxOptionsAreFilledFromTheDefinition)
{
    // Generating the script changes the gallery here: empty options are replaced by the
    // definition's settings and stay in the member afterwards.
    gallery.m_strLightboxOptions = u"";
    const CString first = gallery.GetDocumentReadyScript();
    EXPECT_GE(first.Find(u"magnificPopup({delegate:'a', type:'image'});\r\n"), 0);
    EXPECT_EQ(gallery.m_strLightboxOptions, u"delegate:'a', type:'image'");
    // The second call starts from the filled member and must give the same script, so asking twice
    // is harmless.
    EXPECT_EQ(gallery.GetDocumentReadyScript(), first);

    // A definition without settings leaves nothing to fill in, so the options stay empty and the
    // plugin is started with an empty object.
    CTestGallery plain;
    plain.m_strLightbox = u"nosettings";
    plain.m_strLightboxOptions = u"";
    EXPECT_GE(plain.GetDocumentReadyScript().Find(u"   start({});\r\n"), 0);
    EXPECT_TRUE(plain.m_strLightboxOptions.IsEmpty());

    // The path leads out of the lightbox directory, so nothing from there may reach the script or
    // the stored options.
    CTestGallery escaping;
    escaping.m_strLightbox = u"../outside";
    escaping.m_strLightboxOptions = u"";
    EXPECT_LT(escaping.GetDocumentReadyScript().Find(u"escaped"), 0);
    EXPECT_TRUE(escaping.m_strLightboxOptions.IsEmpty());
}

TEST_F(ScriptTest, LightboxLinksOfTheHandler)
{
    // Every appended image carries its title as the markup's images do; a strip link also as
    // its caption.
    const std::string image =
        "<img src=\"' + arrRowquilt_$ID$[i].src + '\" alt=\"' + title + '\"' + "
        "(title ? ' title=\"' + title + '\"' : '') + '/></a>';\r\n";
    struct Case
    {
        const char16_t* name;
        const char* link;
    };
    // With a lightbox name the link opens the picture itself and takes `src`; with `(none)` it
    // goes to the address given for the image. A lightbox that is not installed still links to the
    // picture but has no rel value.
    const Case cases[] = {
        {u"magnificpopup",
         "newimgs += '<a href=\"' + arrRowquilt_$ID$[i].src + '\" data-rel=\"$ID$\">"},
        {u"stripjs",
         "newimgs += '<a href=\"' + arrRowquilt_$ID$[i].src + '\" data-strip-group=\"$ID$\" "
         "data-strip-caption=\"' + title + '\" class=\"strip\">"},
        {u"fancybox", "newimgs += '<a href=\"' + arrRowquilt_$ID$[i].src + '\" data-rel=\"\">"},
        {u"(none)", "newimgs += '<a href=\"' + arrRowquilt_$ID$[i].href + '\">"},
    };
    for (const Case& c : cases)
    {
        CTestGallery g;
        g.m_strLightbox = c.name;
        g.m_nImagesPerPage = 1;
        // The address `u` differs from the file name, so a mix-up of `src` and `href` would show.
        g.AddImage("a.jpg", "A", "D", "u");
        g.AddImage("b.jpg", "B", "D", "u");
        const CString script = g.GetDocumentReadyScript();
        EXPECT_GE(script.Find(CString::FromUtf8(c.link + image)), 0) << script.ToUtf8();
        EXPECT_GE(script.Find(u"         var title = arrRowquilt_$ID$[i].title.replace(/\"/g, "
                              u"'&quot;');\r\n         newimgs += "),
                  0);
        // Captions off: the list objects hold the two addresses and the title.
        EXPECT_GE(script.Find(u"{ \"src\" : \"b.jpg\", \"href\" : \"u\", \"title\" : \"B\"}   ];"),
                  0);
    }
}

TEST(ScriptStringTest, ValuesBecomeStringLiteralContent)
{
    // A slash is escaped only right after `<`, as in `</b>`, and the one in `a/b` stays.
    // Apostrophes are left alone because the list's strings stand in double quotes.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u""},
        {u"plain text", u"plain text"},
        {u"12\" record", u"12\\\" record"},
        {u"C:\\pics\\a.jpg", u"C:\\\\pics\\\\a.jpg"},
        {u"one\r\ntwo", u"one\\r\\ntwo"},
        {u"a\u2028b\u2029c", u"a\\u2028b\\u2029c"},
        {u"</script><b>x</b>", u"<\\/script><b>x<\\/b>"},
        {u"a/b <i>it's</i>", u"a/b <i>it's<\\/i>"},
        {u"\\\"", u"\\\\\\\""},
    };
    for (const auto& [text, literal] : cases)
    {
        // Starting with a text that is not empty shows that the function appends and does not
        // overwrite.
        std::u16string out = u"[";
        AppendScriptStringContent(out, text);
        EXPECT_EQ(out, u"[" + literal) << CString(text).ToUtf8();
    }
}

TEST(ScriptStringTest, ACaptionInAStringIsTheEscapedCaption)
{
    // The list writes a description's caption and its escaping in one step; it must equal the
    // two steps one after the other, also where dropping a CR makes "</".
    const std::u16string descriptions[] = {u"",
                                           u"\r",
                                           u"plain",
                                           u"line\r\nbreak",
                                           u"a<\r/b",
                                           u"<\r\r/x",
                                           u"<\n/x",
                                           u"12\" \\ \u2028\u2029",
                                           u"</script>\r\n</b><",
                                           u"ends with <"};
    for (const std::u16string& description : descriptions)
    {
        // The reference is built the plain way, in two steps. From `a<\r/b` the caption is `a</b`,
        // escaped to `a<\/b`. From `<\n/x` it is `<<br>/x`, where the slash now follows `>` and is
        // not escaped.
        std::u16string caption;
        for (const char16_t ch : description)
            if (ch == u'\n')
                caption += u"<br>";
            else if (ch != u'\r')
                caption += ch;
        std::u16string appended;
        AppendCaptionDescription(appended, description);
        EXPECT_EQ(appended, caption);
        std::u16string expected;
        AppendScriptStringContent(expected, caption);
        // The same function runs twice, once to count and once to write. The buffer has exactly
        // the counted length, so both runs must agree unit for unit. The `#` filling makes visible
        // any place that the second run leaves unwritten.
        CTextLength length;
        PutScriptCaption(length, description);
        std::u16string written(length.Length(), u'#');
        CTextCursor cursor(written.data());
        PutScriptCaption(cursor, description);
        EXPECT_EQ(written, expected) << CString(description).ToUtf8();
    }
}

// Runs node with the arguments and the file; returns its exit status and what it printed.
int RunNode(const std::string& arguments, const std::string& file, std::string& output)
{
    output.clear();
    // Error output is joined to normal output, so a failing test can show node's message. The path
    // stands in single quotes for the shell and therefore must not contain one.
    FILE* pipe = ::popen(("node " + arguments + " '" + file + "' 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    std::array<char, 4096> buffer{};
    // Reads until node closes its end, so that a long output neither blocks it nor gets cut off
    // before the pipe is closed.
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    // The value is the wait status, not the bare exit code: on Linux an exit code of 1 arrives as
    // 256. Callers should compare it with 0 and nothing else.
    return ::pclose(pipe);
}

std::string PageScript(const CString& script)
{
    // Works on a copy and leaves the caller's script as it is. The fixed id gives names such as
    // `arrRowquilt_gallery7`, which the node tests use in the code they add.
    CString page(script);
    page.Replace(u"$ID$", u"gallery7");
    return page.ToUtf8();
}

// Fills a gallery with texts that could break a string literal or the script element. One image
// per page leaves the first on the page and puts the two difficult ones into the list.
CTestGallery& Tricky(CTestGallery& g)
{
    g.m_nImagesPerPage = 1;
    g.m_nCaptionDisplay = 1;
    g.AddImage("first.jpg");
    g.AddImage("C:\\pics\\12\" single.jpg", "A 12\" record \\ \"quoted\"", "line\r\nbreak \u2028",
               "http://example.com/a\\b?q=\"x\"</script>", "_blank");
    g.AddImage("third.jpg", "</script><script>alert(1)</script>", "it's", "page.html");
    return g;
}

TEST_F(ScriptTest, GeneratedScriptsAreValidScript)
{
    struct Case
    {
        const char16_t* lightbox;
        int perPage;
        int captions;
        const char16_t* maxRowHeight;
        int lastRow;
    };
    // Together the cases cover scripts with and without paging, captions on and off, installed and
    // missing definitions, and row values outside the known range.
    const Case cases[] = {
        {u"magnificpopup", 10, 0, u"false", 1},
        {u"magnificpopup", 1, 1, u"200%", 0},
        {u"(none)", 1, 2, u"", 9},
        {u"(none)", 0, 1, u"300", 4},
        {u"stripjs", 1, 1, u"false", 2},
        {u"prettyPhoto", 1, 0, u"", 3},
        {u"PrettyPhoto", 2, 1, u"false", 1},
        {u"fancybox", 1, 1, u"false", 1},
        {u"../outside", 1, 1, u"", 1},
        {u"nosettings", 1, 0, u"false", -1},
    };
    const std::string dir = MakeTempDir("node-check");
    int index = 0;
    for (const Case& c : cases)
    {
        CTestGallery g;
        // Has to come before the settings of the case, because it sets the page size and the
        // caption mode itself and would overwrite them.
        Tricky(g);
        g.m_strLightbox = c.lightbox;
        g.m_nImagesPerPage = c.perPage;
        g.m_nCaptionDisplay = c.captions;
        g.m_strMaxRowHeight = c.maxRowHeight;
        g.m_nLastRow = c.lastRow;
        g.m_strLightboxOptions = u"";
        // The host runs the script inside its document-ready handler.
        const std::string file = dir + "ready" + std::to_string(++index) + ".js";
        WriteTextFile(file,
                      "jQuery(function($)\n{\n" + PageScript(g.GetDocumentReadyScript()) + "});\n");
        std::string output;
        // With `--check` node parses the file without running it, so `jQuery` need not exist.
        EXPECT_EQ(RunNode("--check", file, output), 0)
            << CString(c.lightbox).ToUtf8() << " " << c.perPage << "\n"
            << output << "\n"
            << ReadText(file);
    }
}

std::string Hex(std::u16string_view text)
{
    // Four digits per UTF-16 unit keep line breaks and characters outside ASCII out of the printed
    // text, so the comparison does not depend on any encoding. `a` and a line feed give
    // `0061000a`.
    std::string hex;
    char unit[8];
    for (const char16_t c : text)
    {
        std::snprintf(unit, sizeof unit, "%04x", unsigned(c));
        hex += unit;
    }
    return hex;
}

TEST_F(ScriptTest, TheScriptSeesTheListValuesUnchanged)
{
    CTestGallery g;
    Tricky(g);
    g.m_strLightbox = u"(none)";
    const std::string file = MakeTempDir("node-run") + "run.js";
    // Any property read from `chain` is a function that returns `chain` again, so jQuery calls of
    // any length run and do nothing. The click handler is accepted but not run. The printing code
    // stands in the same function as the script, since the list is a local variable there.
    WriteTextFile(file, "var chain = new Proxy(function () {}, { get: function () { return "
                        "function () { return chain; }; } });\n"
                        "var $ = function () { return chain; };\n"
                        "(function () {\n" +
                            PageScript(g.GetDocumentReadyScript()) +
                            "   var hex = function (s) { return s.split('').map(function (c) {\n"
                            "      return ('000' + c.charCodeAt(0).toString(16)).slice(-4);\n"
                            "   }).join(''); };\n"
                            "   arrRowquilt_gallery7.forEach(function (o) {\n"
                            "      console.log([o.src, o.href, o.title, o.description]"
                            ".map(hex).join(' '));\n"
                            "   });\n"
                            "})();\n");
    std::string output;
    ASSERT_EQ(RunNode("", file, output), 0) << output;
    std::string expected;
    // The first image is on the page, so the list starts with entry 1.
    for (int i = 1; i < 3; ++i)
    {
        const CString& entry = g.m_arrImages[i];
        CString fields[4];
        for (int k = 0; k < 4; ++k)
            AfxExtractSubString(fields[k], entry, k, u'|');
        CString src = fields[0];
        // Without a backslash `ReverseFind` gives -1, and the text is taken from 0, whole, as for
        // `third.jpg`.
        src = src.Mid(src.ReverseFind(u'\\') + 1);
        // The address of the file, as the handler puts it into an attribute.
        src.Replace(u"\"", u"%22");
        CString description = fields[2];
        description.Replace(u"\n", u"<br>");
        description.Remove(u'\r');
        // The order must be that of the `console.log` call: address, link, title, description.
        expected += Hex(src.View()) + " " + Hex(fields[3].View()) + " " + Hex(fields[1].View()) +
                    " " + Hex(description.View()) + "\n";
    }
    EXPECT_EQ(output, expected);
}
} // namespace

namespace
{
TEST_F(ScriptTest, MaxRowHeightAndRelReachTheScriptAsWritten)
{
    // A definition whose rel value holds what would end the handler's string.
    WriteTextFile(MakeLightboxAppFolder() + "lightbox/quoting/lightbox.ini",
                  "[attribute]\nrel=it's <b>\\</b>\n[init]\nscript=$(this).start();\n");
    // None of these is empty or `false`, so each is written as a string, which the `hex` function
    // in the script needs for its `split`.
    const std::u16string texts[] = {u"200%",           u"30'0",
                                    u"a\\b",           u"</script><script>broken()</script>",
                                    u"it's \\' \\\\'", u"two\r\nlines\u2028"};
    const std::string dir = MakeTempDir("node-options");
    int index = 0;
    for (const std::u16string& text : texts)
    {
        SCOPED_TRACE(CString(text).ToUtf8());
        CTestGallery g;
        g.m_strLightbox = u"quoting";
        g.m_nImagesPerPage = 1;
        g.AddImage("a.jpg");
        g.AddImage("b.jpg");
        g.m_strMaxRowHeight = text;
        // The stand-in for jQuery runs the load-more handler at once and prints what it appends.
        const std::string file = dir + "run" + std::to_string(++index) + ".js";
        // Code is added after the generated script to print the height that the script engine
        // really holds, once the literal's escapes are resolved.
        WriteTextFile(file,
                      "var hex = function (s) { return s.split('').map(function (c) {\n"
                      "   return ('000' + c.charCodeAt(0).toString(16)).slice(-4);\n"
                      "}).join(''); };\n"
                      "var chain = new Proxy(function () {}, { get: function (t, name) {\n"
                      "   if (name === 'bind') return function (e, f) { f(); return chain; };\n"
                      "   if (name === 'append') return function (html) {\n"
                      "      console.log(hex(html)); return chain; };\n"
                      "   return function () { return chain; }; } });\n"
                      "var $ = function () { return chain; };\n"
                      "(function () {\n" +
                          PageScript(g.GetDocumentReadyScript()) +
                          "   console.log(hex(justifiedOptions_gallery7.maxRowHeight));\n"
                          "})();\n");
        std::string output;
        ASSERT_EQ(RunNode("", file, output), 0) << output << ReadText(file);
        // The handler runs while the script is still being set up, so its HTML is printed first
        // and the height second. Just `b.jpg` is appended, and without a title it has an empty
        // `alt` and no `title` attribute.
        EXPECT_EQ(output, Hex(u"<a href=\"b.jpg\" data-rel=\"it's <b>\\</b>\"><img src=\"b.jpg\" "
                              u"alt=\"\"/></a>") +
                              "\n" + Hex(text) + "\n");
    }
}
} // namespace

namespace
{
TEST_F(ScriptTest, TitlesOfAppendedImagesKeepTheirAttributesWhole)
{
    // The stand-in for jQuery runs the load-more handler at once and prints what it appends.
    struct Case
    {
        const char* title;
        const char* attribute;
    };
    // In the attribute only the double quote is replaced, as it alone would end the value.
    // Ampersands, apostrophes and angle brackets stay as they are.
    const Case cases[] = {
        {"The \"Blue\" Door", "The &quot;Blue&quot; Door"},
        {"\"", "&quot;"},
        {"Tom & Jerry", "Tom & Jerry"},
        {"it's", "it's"},
        {"<b>Bold</b> <i class=\"x\">it</i>", "<b>Bold</b> <i class=&quot;x&quot;>it</i>"},
        {"", ""},
    };
    const std::string dir = MakeTempDir("node-titles");
    int index = 0;
    // stripjs repeats the title in an attribute of the link, while `(none)` has it on the image
    // alone, so both places are covered.
    for (const Case& c : cases)
        for (const char16_t* lightbox : {u"stripjs", u"(none)"})
        {
            SCOPED_TRACE(std::string(c.title) + " " + CString(lightbox).ToUtf8());
            CTestGallery g;
            g.m_strLightbox = lightbox;
            g.m_nImagesPerPage = 1;
            g.m_nCaptionDisplay = 2;
            g.AddImage("a.jpg");
            g.AddImage("b.jpg", c.title, "", "p.html");
            const std::string file = dir + "run" + std::to_string(++index) + ".js";
            WriteTextFile(file,
                          "var chain = new Proxy(function () {}, { get: function (t, name) {\n"
                          "   if (name === 'bind') return function (e, f) { f(); return chain; };\n"
                          "   if (name === 'append') return function (html) {\n"
                          "      console.log(html); return chain; };\n"
                          "   return function () { return chain; }; } });\n"
                          "var $ = function () { return chain; }, Strip = chain;\n"
                          "(function () {\n" +
                              PageScript(g.GetDocumentReadyScript()) + "})();\n");
            std::string output;
            ASSERT_EQ(RunNode("", file, output), 0) << output << ReadText(file);
            const std::string a = c.attribute;
            const std::string titled = a.empty() ? "" : " title=\"" + a + "\"";
            const std::string link =
                CString(lightbox) == u"stripjs"
                    ? "<a href=\"b.jpg\" data-strip-group=\"gallery7\" data-strip-caption=\"" + a +
                          "\" class=\"strip\">"
                    : std::string("<a href=\"p.html\">");
            // The same title appears in two forms: with `&quot;` in the attributes, and unchanged
            // in the caption, where its markup is meant to take effect.
            EXPECT_EQ(output, link + "<img src=\"b.jpg\" alt=\"" + a + "\"" + titled +
                                  "/><div class=\"caption\"><div class=\"title\">" + c.title +
                                  "</div><div class=\"description\"></div></div></a>\n");
        }
}
} // namespace
