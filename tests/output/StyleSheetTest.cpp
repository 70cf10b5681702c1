/*
 * Checks the style sheet a gallery builds from its settings, and the helpers that format colours
 * and point sizes for it. The sheet is joined from blocks in a fixed order: layout, optional
 * filter, entry states, then optional caption or load-more rules. Some tests rebuild that order
 * from shared constants and compare the whole text, while others search for single declarations.
 * Galleries are local to their test, so no settings carry over. Expected text uses bare newlines
 * and goes through Crlf, because GetCSS ends its lines with carriage return and line feed.
 */
#include <gtest/gtest.h>

#include "output/CssValues.h"
#include "tests/output/GalleryFixture.h"

namespace
{
// The comparison is exact, so the blanks after some selector commas and the missing one in "a
// >img" count. Images start at opacity 0 with their top left corner at the centre of the entry;
// the entry rules make them visible later.
const std::string kLayoutRules = ".rowquilt\n"
                                 "{\n"
                                 "   width: 100%;\n"
                                 "   position: relative;\n"
                                 "   overflow: hidden;\n"
                                 "}\n"
                                 ".rowquilt > a, \n"
                                 ".rowquilt > div, \n"
                                 ".rowquilt > figure\n"
                                 "{\n"
                                 "   position: absolute;\n"
                                 "   display: inline-block;\n"
                                 "   overflow: hidden;\n"
                                 "   opacity: 1;\n"
                                 "   margin: 0;\n"
                                 "   padding: 0;\n"
                                 "}\n"
                                 ".rowquilt > a > img, \n"
                                 ".rowquilt > div > img, \n"
                                 ".rowquilt > figure > img, \n"
                                 ".rowquilt > a > a > img, \n"
                                 ".rowquilt > div > a >img, \n"
                                 ".rowquilt > figure > a > img\n"
                                 "{\n"
                                 "   position: absolute;\n"
                                 "   top: 50%;\n"
                                 "   left: 50%;\n"
                                 "   margin: 0;\n"
                                 "   padding: 0;\n"
                                 "   border: 0;\n"
                                 "   opacity: 0;\n"
                                 "}\n";

// These rules beat the layout block by specificity, not just by coming later: .rowquilt >
// .rq-entry-visible > img has two classes against one in .rowquilt > a > img. An image therefore
// goes from opacity 0 to 1 over 500ms once its entry gets the visible class.
const std::string kEntryRules = ".rowquilt > .rq-entry-visible\n"
                                "{\n"
                                "   opacity: 1;\n"
                                "   background: 0 0;\n"
                                "}\n"
                                ".rowquilt > .rq-entry-visible > img,\n"
                                ".rowquilt > .rq-entry-visible > a > img\n"
                                "{\n"
                                "   opacity: 1;\n"
                                "   transition: opacity 500ms ease-in;\n"
                                "}\n"
                                ".rowquilt > .rq-filtered\n"
                                "{\n"
                                "   display: none;\n"
                                "}\n"
                                ".rowquilt > .spinner\n"
                                "{\n"
                                "   position: absolute;\n"
                                "   bottom: 0;\n"
                                "   margin-left: -24px;\n"
                                "   padding: 10px 0;\n"
                                "   left: 50%;\n"
                                "   opacity: 1;\n"
                                "   overflow: initial;\n"
                                "}\n"
                                ".rowquilt > .spinner > span\n"
                                "{\n"
                                "   display: inline-block;\n"
                                "   opacity: 0;\n"
                                "   width: 8px;\n"
                                "   height: 8px;\n"
                                "   margin: 0 4px;\n"
                                "   background-color: #000;\n"
                                "   border-radius: 6px;\n"
                                "}\n";

// Holds the values a gallery has before any setting is changed. The $ID$ marker stays in the text
// that GetCSS returns, so it is expected here as well. The container starts with display: none, so
// these rules alone do not show the button.
const std::string kLoadMoreRules = "#$ID$-loadmore\n"
                                   "{\n"
                                   "   display: none;\n"
                                   "   float: left;\n"
                                   "   margin: 10px;\n"
                                   "   text-align: center;\n"
                                   "   width: 100%;\n"
                                   "}\n"
                                   "#$ID$-loadmore button\n"
                                   "{\n"
                                   "   background: #000000;\n"
                                   "   border-width: 0;\n"
                                   "   color: #FFFFFF;\n"
                                   "   cursor: pointer;\n"
                                   "   display: inline-block;\n"
                                   "   outline: none;\n"
                                   "   padding: 6px 10px;\n"
                                   "   font-size: 13px;\n"
                                   "}\n";

TEST(StyleSheetTest, DefaultSheet)
{
    CTestGallery gallery;
    EXPECT_EQ(gallery.GetCSS(), Crlf(kLayoutRules + kEntryRules + kLoadMoreRules));
    // Zero images per page drops the load-more block and leaves the rest as it was. Other tests
    // set it too, to keep that block out of an exact comparison.
    gallery.m_nImagesPerPage = 0;
    EXPECT_EQ(gallery.GetCSS(), Crlf(kLayoutRules + kEntryRules));
}

TEST(StyleSheetTest, FilterRules)
{
    // The id in this selector outranks the class in .rowquilt > a, so the filter is lifted under
    // the pointer whatever the order of the rules. Being a std::string, it can be joined to the
    // literals below with +.
    const std::string hoverRule = "#$ID$ a:hover\n{\n   filter: none;\n}\n";
    struct Case
    {
        int filter;
        std::string rules;
    };
    // Filter 0 writes nothing, whereas 6 and -1 have no effect of their own but still write an
    // empty block and the hover rule. Filter 5 leaves the block empty too, then lays a half opaque
    // black layer over the link in a:after and fades it to 0 on hover, so it has no use for the
    // common hover rule.
    const Case cases[] = {
        {0, ""},
        {1, ".rowquilt > a\n{\n   filter: saturate(40%) sepia(30%) hue-rotate(5deg);\n}\n" +
                hoverRule},
        {2, ".rowquilt > a\n{\n   filter: grayscale(1);\n}\n" + hoverRule},
        {3, ".rowquilt > a\n{\n   filter: blur(4px);\n}\n" + hoverRule},
        {4, ".rowquilt > a\n{\n   filter: opacity(50%);\n}\n" + hoverRule},
        {5, ".rowquilt > a\n{\n}\n"
            "#$ID$ a:after\n{\n   background-color: black;\n   content: \"\";\n   height: 100%;\n"
            "   left: 0;\n   opacity: 0.5;\n   position: absolute;\n   top: 0;\n"
            "   transition: all 0.2s ease;\n   width: 100%;\n}\n"
            "#$ID$ a:hover:after\n{\n   opacity: 0;\n}\n"},
        {6, ".rowquilt > a\n{\n}\n" + hoverRule},
        {-1, ".rowquilt > a\n{\n}\n" + hoverRule},
    };
    for (const Case& c : cases)
    {
        CTestGallery gallery;
        gallery.m_nImagesPerPage = 0;
        gallery.m_nFilter = c.filter;
        // Filter rules belong between the layout and entry blocks; the empty string of case 0
        // leaves those two adjacent. The streamed number tells which case failed.
        EXPECT_EQ(gallery.GetCSS(), Crlf(kLayoutRules + c.rules + kEntryRules)) << c.filter;
    }
}

TEST(StyleSheetTest, CaptionRules)
{
    CTestGallery gallery;
    gallery.m_nImagesPerPage = 0;
    // Mode 2 shows the caption on hover: it starts at opacity 0 and the a:hover rule raises it to
    // 1.
    gallery.m_nCaptionDisplay = 2;
    gallery.m_strCaptionFont = u"Times New Roman";
    // RGB keeps red in the low byte, so this value is 0x000080FF, while CSS wants red first, hence
    // #FF8000. Title and description share the colour.
    gallery.m_clrCaptionText = RGB(255, 128, 0);
    // Settings left alone show up here as well: top: 0 together with bottom: 0 stretches the
    // caption over the full height, and the flex rules centre its text. The sizes 16px and 13px
    // match what PointSizeToPixels gives for 12 and 10 points. Of the two display lines, CSS
    // applies the later one, flex.
    EXPECT_EQ(gallery.GetCSS(), Crlf(kLayoutRules + kEntryRules +
                                     "#$ID$ .caption \n"
                                     "{\n"
                                     "   display: block;\n"
                                     "   background-color: rgba(0,0,0,0.50);\n"
                                     "   opacity: 0;\n"
                                     "   transition: opacity 0.5s ease-in-out;\n"
                                     "   position: absolute;\n"
                                     "   bottom: 0;\n"
                                     "   top: 0;\n"
                                     "   display: flex;\n"
                                     "   flex-direction: column;\n"
                                     "   justify-content: center;\n"
                                     "   left: 0;\n"
                                     "   right: 0;\n"
                                     "   padding: 10px;\n"
                                     "}\n"
                                     "#$ID$ .caption .title \n"
                                     "{\n"
                                     "   font-family: Times New Roman;\n"
                                     "   font-size: 16px;\n"
                                     "   color: #FF8000;\n"
                                     "   font-weight: bold;\n"
                                     "   text-align: center;\n"
                                     "   margin: 0;\n"
                                     "   padding: 0;\n"
                                     "}\n"
                                     "#$ID$ .caption .description \n"
                                     "{\n"
                                     "   color: #FF8000;\n"
                                     "   margin: 0;\n"
                                     "   padding: 0;\n"
                                     "   font-family: Times New Roman;\n"
                                     "   font-size: 13px;\n"
                                     "   text-align: center;\n"
                                     "}\n"
                                     "#$ID$ a:hover .caption\n"
                                     "{\n"
                                     "   opacity: 1;\n"
                                     "}\n"));

    gallery.m_nCaptionDisplay = 1;
    const CString always = gallery.GetCSS();
    // A negative index means the text is absent. The search ties opacity: 0 to the transition line
    // because opacity: 0 alone also occurs in the layout and entry rules and would be found
    // without any caption.
    EXPECT_LT(always.Find(u"opacity: 0;\r\n   transition: opacity 0.5s"), 0);
    EXPECT_LT(always.Find(u"a:hover .caption"), 0);
    // Without this check, a sheet that had lost its caption rules altogether would satisfy the two
    // searches above.
    EXPECT_GE(always.Find(u"#$ID$ .caption .description \r\n"), 0);
}

TEST(StyleSheetTest, CaptionPlacementAndAlignment)
{
    struct Case
    {
        int vAlign;
        const char* position;
    };
    // 0 holds the caption at the top and 2 at the bottom, with auto releasing the opposite edge. 7
    // matches no placement, so neither edge is written.
    for (const Case& c : {Case{0, "   bottom: auto;\n   top: 0;\n"},
                          Case{2, "   bottom: 0;\n   top: auto;\n"}, Case{7, ""}})
    {
        CTestGallery gallery;
        // An unchanged gallery writes no caption rules, so a mode has to be set before an
        // alignment can appear in the sheet.
        gallery.m_nCaptionDisplay = 1;
        gallery.m_nCaptionVAlign = c.vAlign;
        // The lines before and after the edges are part of the search text. For 7 they must be
        // direct neighbours, which proves that nothing was written between them.
        EXPECT_GE(gallery.GetCSS().Find(
                      Crlf(std::string("   position: absolute;\n") + c.position + "   left: 0;\n")),
                  0)
            << c.vAlign;
    }
    // 3 and -4 give the same word, so justify also serves a number that has no alignment of its
    // own.
    const std::pair<int, const char*> words[] = {
        {0, "left"}, {1, "center"}, {2, "right"}, {3, "justify"}, {-4, "justify"}};
    for (const auto& [align, word] : words)
    {
        CTestGallery gallery;
        gallery.m_nCaptionDisplay = 1;
        gallery.m_nCaptionHAlign = align;
        const CString line = Crlf(std::string("   text-align: ") + word + ";\n");
        const CString css = gallery.GetCSS();
        const int first = css.Find(line);
        EXPECT_GE(first, 0) << align;
        // Title and description each carry an alignment line, so it must occur again. Starting one
        // past the first hit keeps the search from returning that hit twice.
        EXPECT_GE(css.Find(line, first + 1), 0) << align;
    }
}

TEST(StyleSheetTest, LoadMoreRuleValues)
{
    CTestGallery gallery;
    // Numbers pass through as given: a negative margin is not raised to zero, and a padding of 0
    // still gets its px unit.
    gallery.m_nLoadMoreMargin = -3;
    gallery.m_nLoadMorePaddingY = 0;
    // The CSS shorthand puts vertical padding first, so Y = 0 and X = 99 come out as 0px 99px.
    gallery.m_nLoadMorePaddingX = 99;
    // Read from the low byte up, red is 0x56, green 0x34 and blue 0x12, which gives #563412. The
    // top byte 0xFF is dropped.
    gallery.m_clrLoadMoreBackground = 0xFF123456;
    gallery.m_nLoadMoreFontSize = 7;
    const CString css = gallery.GetCSS();
    // The indent and line end are included so that a whole declaration has to match, not just the
    // start of a longer value.
    for (const char16_t* line : {u"   margin: -3px;\r\n", u"   background: #563412;\r\n",
                                 u"   padding: 0px 99px;\r\n", u"   font-size: 9.3px;\r\n"})
        EXPECT_GE(css.Find(line), 0) << CString(line).ToUtf8();
}

TEST(StyleSheetTest, ColourForms)
{
    EXPECT_EQ(FormatCssColor(0x00FFFFFF), u"#FFFFFF");
    EXPECT_EQ(FormatCssColor(RGB(255, 128, 0)), u"#FF8000");
    // Components below 16 keep their leading zero, so 0x0C, 0x0B and 0x0A fill six digits; the top
    // byte 0xAB has no effect.
    EXPECT_EQ(FormatCssColor(0xAB0A0B0C), u"#0C0B0A");
    // Alpha is divided by 255 and written with two decimals: 128 / 255 is about 0.502, hence 0.50.
    EXPECT_EQ(FormatCssRgba(0, 128), u"rgba(0,0,0,0.50)");
    EXPECT_EQ(FormatCssRgba(RGB(1, 2, 3), 255), u"rgba(1,2,3,1.00)");
    EXPECT_EQ(FormatCssRgba(0xFFFFFFFF, 0), u"rgba(255,255,255,0.00)");
    EXPECT_EQ(FormatCssRgba(0, 64), u"rgba(0,0,0,0.25)");
    // 1 / 255 is about 0.004, so the smallest nonzero alpha is written as fully transparent.
    EXPECT_EQ(FormatCssRgba(0, 1), u"rgba(0,0,0,0.00)");
    // Alpha is not clamped: 510 / 255 gives 2.00. A caller that wants a result from 0 to 1 has to
    // stay within 0 to 255.
    EXPECT_EQ(FormatCssRgba(0, 510), u"rgba(0,0,0,2.00)");
}

TEST(StyleSheetTest, PointSizes)
{
    // Results follow 4 pixels to 3 points, rounded to whole pixels except at 7, where 9.33 becomes
    // 9.3. A size that falls in a gap takes the next larger step: 17 gives 24 like 18, and 81
    // gives 128 like 96. Sizes below 7 stay at 8, but above 96 the result drops to 12 instead of
    // growing.
    const std::pair<int, const char16_t*> sizes[] = {
        {-5, u"8"},   {6, u"8"},   {7, u"9.3"}, {8, u"11"},  {9, u"12"},   {10, u"13"},
        {11, u"15"},  {12, u"16"}, {13, u"17"}, {14, u"19"}, {15, u"20"},  {16, u"21"},
        {17, u"24"},  {18, u"24"}, {19, u"27"}, {20, u"27"}, {22, u"29"},  {24, u"32"},
        {26, u"35"},  {28, u"37"}, {29, u"43"}, {32, u"43"}, {36, u"48"},  {40, u"53"},
        {48, u"64"},  {56, u"75"}, {64, u"85"}, {72, u"96"}, {80, u"107"}, {81, u"128"},
        {96, u"128"}, {97, u"12"}, {100, u"12"}};
    for (const auto& [points, pixels] : sizes)
        EXPECT_EQ(PointSizeToPixels(points), pixels) << points;
}
} // namespace
