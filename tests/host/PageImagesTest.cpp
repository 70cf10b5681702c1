// What the host's page adds to a gallery's markup about the copies it published: the img tags
// found by the markup's exact text, never by what titles, captions or links hold.
#include <algorithm>
#include <gtest/gtest.h>
#include <regex>

#include "host/site/PageImages.h"

namespace
{
using Entry = SPageGallery::SEntry;

std::size_t CountOf(const std::string& text, const std::string& piece)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != text.npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

std::string Quoted(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '"' ? std::string("&quot;") : std::string(1, c);
    return out;
}

// The markup as the module writes it for a lightbox gallery, with captions or without.
std::string Markup(const SPageGallery& g, const std::vector<std::string>& addresses)
{
    std::string out = "<div id=\"" + g.m_strId + "\">\r\n";
    for (std::size_t i = 0; i < g.m_nShown; ++i)
    {
        const Entry& e = g.m_entries[i];
        out += "<a href=\"" + addresses[i] + "\" data-rel=\"lightbox\"><img src=\"" + addresses[i] +
               "\" alt=\"" + Quoted(e.m_strTitle) + "\"";
        if (!e.m_strTitle.empty())
            out += " title=\"" + Quoted(e.m_strTitle) + "\"";
        out += ">";
        if (g.m_bCaptions)
        {
            out += "<div class=\"caption\">";
            if (!e.m_strTitle.empty())
                out += "<div class=\"title\">" + e.m_strTitle + "</div>";
            std::string d;
            for (char c : e.m_strDescription)
                d += c == '\n'   ? std::string("<br>")
                     : c == '\r' ? std::string()
                                 : std::string(1, c);
            if (!d.empty())
                out += "<div class=\"description\">" + d + "</div>";
            out += "</div>";
        }
        out += "</a>";
    }
    return out + "</div>\r\n";
}

// The markup without what the host adds.
std::string WithoutCopies(const std::string& page)
{
    static const std::regex added(" (class=\"rowquilt\"|data-wide|(srcset|width|height|decoding|"
                                  "loading|fetchpriority)=\"[^\"]*\")|<script>.*</script>\r\n");
    return std::regex_replace(page, added, "");
}

SPageGallery Gallery(std::vector<Entry> entries, bool captions, std::size_t shown)
{
    SPageGallery g;
    g.m_strId = "gallery1";
    g.m_bCaptions = captions;
    g.m_nRowHeight = 200;
    g.m_nWidth = 900;
    g.m_nShown = shown;
    g.m_entries = std::move(entries);
    return g;
}

TEST(PageImagesTest, AnEntryWithCopiesNamesThemAndTheRestOfTheMarkupKeepsItsBytes)
{
    const SPageGallery g = Gallery({{"", "A \"b\"", "one\r\ntwo", 300, 200, false}}, true, 1);
    const std::string out = MarkupWithCopies(Markup(g, {"images/a.jpg"}), g);
    EXPECT_EQ(out,
              "<div id=\"gallery1\" class=\"rowquilt\">\r\n"
              "<a href=\"images/a.jpg\" data-rel=\"lightbox\"><img src=\"images/a.jpg\" "
              "srcset=\"images/a.jpg 1x, images/2x/a.jpg 2x\" width=\"300\" height=\"200\" "
              "decoding=\"async\" fetchpriority=\"high\" alt=\"A &quot;b&quot;\" "
              "title=\"A &quot;b&quot;\"><div class=\"caption\"><div class=\"title\">A \"b\"</div>"
              "<div class=\"description\">one<br>two</div></div></a></div>\r\n");
}

// Titles and captions are markup on purpose: an img they hold is the user's, and one shaped like
// the next entry's is still found in its caption, not taken for the entry's.
TEST(PageImagesTest, ImgTagsInTitlesCaptionsAndLinksAreLeftAlone)
{
    const std::string fake = "<img src=\"images/b.jpg\" alt=\"B\" title=\"B\">";
    for (bool captions : {false, true})
    {
        SPageGallery g = Gallery({{"", fake, "</a><a href=\"x\">" + fake + "</a>", 300, 200, false},
                                  {"", "B", "", 400, 200, false},
                                  {"", "", "", 0, 0, false},
                                  {"", "<img src=\"images/d.jpg\">", "", 200, 200, false}},
                                 captions, 4);
        const std::string markup =
            Markup(g, {"images/a.jpg", "images/b.jpg", "https://x.org/c.jpg", "images/d.jpg"});
        const std::string out = MarkupWithCopies(markup, g);
        SCOPED_TRACE(out);
        EXPECT_EQ(CountOf(out, "srcset="), 3u);
        for (const char* name : {"a", "b", "d"})
            EXPECT_EQ(CountOf(out, std::string("<img src=\"images/") + name + ".jpg\" srcset="), 1u)
                << name;
        // Nothing changed but the entries' own img tags: the second entry's is the fake's twin.
        EXPECT_EQ(CountOf(out, fake), CountOf(markup, fake) - 1);
        EXPECT_EQ(WithoutCopies(out), markup);
    }
}

// Addresses in a srcset end at white space, and lose commas at either end.
TEST(PageImagesTest, AddressesStayWholeInTheSourceSet)
{
    const struct
    {
        std::string address;
        std::string set;
    } cases[] = {
        {"images/Holiday 2023.jpg",
         "images/Holiday%202023.jpg 1x, images/2x/Holiday%202023.jpg 2x"},
        {"images/,a,.jpg,", "images/,a,.jpg%2C 1x, images/2x/,a,.jpg%2C 2x"},
        {",x.jpg", "%2Cx.jpg 1x, 2x/,x.jpg 2x"},
        {"images/fish&amp;chips.jpg",
         "images/fish&amp;chips.jpg 1x, images/2x/fish&amp;chips.jpg 2x"},
        {"images/%C3%9Cber.jpg", "images/%C3%9Cber.jpg 1x, images/2x/%C3%9Cber.jpg 2x"},
    };
    for (const auto& c : cases)
    {
        const SPageGallery g = Gallery({{"", "t", "", 10, 10, false}}, false, 1);
        const std::string out = MarkupWithCopies(Markup(g, {c.address}), g);
        EXPECT_NE(out.find("<img src=\"" + c.address + "\" srcset=\"" + c.set + "\""),
                  std::string::npos)
            << out;
    }
}

TEST(PageImagesTest, PicturesBeyondTheFirstRowLoadLazilyAndTheFirstTwoFirst)
{
    // Rows of 200 in 900 pixels: 300 + 300 + 200 fill 800, the fourth fills the row.
    std::vector<Entry> entries;
    for (int w : {300, 300, 200, 400, 300, 300})
        entries.push_back({"", "t", "", w, 200, false});
    SPageGallery g = Gallery(entries, false, 5);
    EXPECT_EQ(EagerEntries(g), 4u);
    const std::string out =
        MarkupWithCopies(Markup(g, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}), g);
    EXPECT_EQ(CountOf(out, "loading=\"lazy\""), 1u);
    EXPECT_NE(
        out.find("e.jpg 2x\" width=\"300\" height=\"200\" decoding=\"async\" loading=\"lazy\""),
        std::string::npos);
    EXPECT_EQ(CountOf(out, "fetchpriority=\"high\""), 2u);
    EXPECT_NE(out.find("b.jpg 2x\" width=\"300\" height=\"200\" decoding=\"async\" fetchpriority"),
              std::string::npos);

    // Pictures of unknown shape count as squares; a gallery without a width is as wide as 1,920.
    g.m_entries.assign(20, Entry{});
    g.m_nShown = 20;
    EXPECT_EQ(EagerEntries(g), 5u);
    g.m_nWidth = 0;
    EXPECT_EQ(EagerEntries(g), 10u);
    g.m_nShown = 3;
    EXPECT_EQ(EagerEntries(g), 3u);
}

TEST(PageImagesTest, TheWidestPicturesOfAWideScreensFirstRowsLoadAtOnceLazyOnesLast)
{
    // Rows of 200 in 600 pixels: the first row is a, b and c; the panorama f and the wide d
    // stand in the three rows a wide screen shows first, h beyond them, though in the justified
    // rows its box is the largest.
    std::vector<Entry> entries;
    for (int w : {200, 200, 200, 400, 200, 500, 200, 800})
        entries.push_back({"", "t", "", w, 200, false});
    SPageGallery g = Gallery(entries, false, 8);
    g.m_nWidth = 600;
    using F = EFetch;
    EXPECT_EQ(FetchOrder(g), (std::vector<F>{F::First, F::First, F::Soon, F::Soon, F::Lazy, F::Soon,
                                             F::Lazy, F::Wide}));
    const std::string out = MarkupWithCopies(
        Markup(g, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg", "h.jpg"}), g);
    EXPECT_EQ(CountOf(out, "loading=\"lazy\" fetchpriority=\"low\""), 3u);
    EXPECT_EQ(CountOf(out, "fetchpriority=\"low\""), 3u);
    EXPECT_EQ(CountOf(out, "fetchpriority=\"high\""), 2u);
    EXPECT_NE(out.find("f.jpg 2x\" width=\"500\" height=\"200\" decoding=\"async\" alt"),
              std::string::npos);
}

// Entries of the given grid copy sizes (width, height, width, ...), and the addresses the markup
// names them by.
std::vector<Entry> Sized(const std::vector<int>& sizes)
{
    std::vector<Entry> entries;
    for (std::size_t i = 0; i + 1 < sizes.size(); i += 2)
        entries.push_back({"", "t", "", sizes[i], sizes[i + 1], false});
    return entries;
}

std::vector<std::string> Addresses(std::size_t n)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back("p" + std::to_string(i) + ".jpg");
    return out;
}

// Camera shapes in turn (3:2, 4:3, 2:3, 3:4, 16:9, 1:1, 9:16, 5:2) as the publisher's grid
// copies of 250 pixels high come.
std::vector<int> Shapes(std::size_t n)
{
    static const int widths[] = {375, 333, 166, 188, 444, 250, 141, 625};
    std::vector<int> out;
    for (std::size_t i = 0; i < n; ++i)
        out.insert(out.end(), {widths[i % 8], 250});
    return out;
}

SPageGallery Laid(std::vector<Entry> entries, int width, int rowHeight, double cap, int margins,
                  int border)
{
    SPageGallery g = Gallery(std::move(entries), false, 0);
    g.m_nShown = g.m_entries.size();
    g.m_nWidth = width;
    g.m_nRowHeight = rowHeight;
    g.m_dMaxRowHeight = cap;
    g.m_nMargins = margins;
    g.m_nBorder = border;
    return g;
}

// The first count boxes as "left,top widthxheight", rows apart by " | ".
std::string Boxes(const std::vector<SRowBox>& boxes, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < boxes.size() && i < count; ++i)
    {
        const SRowBox& b = boxes[i];
        out += (i == 0 ? "" : (b.m_nTop != boxes[i - 1].m_nTop ? " | " : " ")) +
               std::to_string(b.m_nLeft) + "," + std::to_string(b.m_nTop) + " " +
               std::to_string(b.m_nWidth) + "x" + std::to_string(b.m_nHeight);
    }
    return out;
}

// The boxes are those the plugin's row layout gives for the same sizes and options: its first
// rows where the gallery holds more than its first search.
TEST(PageImagesTest, TheRowsAtFullWidthAreThePlugins)
{
    const struct
    {
        SPageGallery gallery;
        std::size_t count;
        std::string boxes;
    } cases[] = {
        // Rows capped at 250 pixels, the border as wide as the margins.
        {Laid(Sized(Shapes(15)), 1000, 200, 250, 6, -1), 15,
         "6,6 240x160 252,6 213x160 471,6 106x160 583,6 121x160 710,6 284x160 | "
         "6,172 174x174 186,172 99x174 291,172 435x174 732,172 262x174 | "
         "6,352 286x214 298,352 142x214 446,352 161x214 613,352 381x214 | "
         "6,572 200x200 212,572 113x200"},
        // No cap, no margins, a border of its own; the last row short of the width stands at
        // the row height.
        {Laid(Sized({300, 200, 200, 300, 500, 200, 400, 300, 300, 300, 200, 250, 900, 300, 300, 400,
                     400, 300}),
              720, 150, 0, 0, 10),
         9,
         "10,10 175x117 185,10 78x117 263,10 291x117 554,10 156x117 | "
         "10,127 146x146 156,127 117x146 273,127 437x146 | 10,273 113x150 123,273 200x150"},
        // A last row that fills the width is justified like the others.
        {Laid(Sized({300, 200, 300, 200, 300, 200, 300, 200, 300, 200, 300, 200}), 906, 200, 200, 3,
              -1),
         6,
         "3,3 298x199 304,3 298x199 605,3 298x199 | 3,205 298x199 304,205 298x199 605,205 298x199"},
        // 80 entries, far more than the first search holds: its first six rows.
        {Laid(Sized(Shapes(80)), 600, 120, 180, 4, -1), 26,
         "4,4 143x96 151,4 128x96 283,4 63x96 350,4 72x96 426,4 170x96 | "
         "4,104 104x104 112,104 59x104 175,104 261x104 440,104 156x104 | "
         "4,212 139x104 147,212 69x104 220,212 79x104 303,212 185x104 492,212 104x104 | "
         "4,320 55x98 63,320 246x98 313,320 148x98 465,320 131x98 | "
         "4,422 80x121 88,422 91x121 183,422 216x121 403,422 121x121 528,422 68x121 | "
         "4,547 274x110 282,547 164x110 450,547 146x110"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Boxes(FullWidthRows(c.gallery), c.count), c.boxes);

    // No box for an entry of unknown size or those after it; none in a gallery as wide as the
    // screen.
    SPageGallery g = Laid(Sized(Shapes(15)), 1000, 200, 250, 6, -1);
    g.m_entries[7] = Entry{};
    EXPECT_LT(FullWidthRows(g).size(), 7u);
    g.m_nWidth = 0;
    EXPECT_TRUE(FullWidthRows(g).empty());
}

// On a wide screen the 16:9 picture of the third row gets the largest box, which the rows at the
// row height put beyond the first three: it loads at once where the screen is as wide as the
// gallery, and lazily on narrower ones.
TEST(PageImagesTest, TheLargestBoxOfAWideFirstScreenLoadsAtOnceThere)
{
    SPageGallery g = Laid(Sized(Shapes(15)), 1000, 200, 250, 6, -1);
    g.m_strId = "g\"1</script>";
    const std::vector<EFetch> order = FetchOrder(g);
    ASSERT_GT(order.size(), 12u);
    EXPECT_EQ(order[12], EFetch::Wide);
    EXPECT_EQ(std::count(order.begin(), order.end(), EFetch::Wide), 1);
    const std::string markup = Markup(g, Addresses(15));
    const std::string out = MarkupWithCopies(markup, g);
    EXPECT_EQ(CountOf(out, "data-wide"), 2u) << out;
    EXPECT_NE(out.find("p12.jpg 2x\" width=\"444\" height=\"250\" decoding=\"async\" "
                       "loading=\"lazy\" fetchpriority=\"low\" data-wide alt"),
              std::string::npos);
    EXPECT_NE(out.find("matchMedia(\"(min-width: 1000px)\")"), std::string::npos);
    EXPECT_NE(out.find("document.getElementById(\"g\\\"1\\u003c/script\\u003e\")"),
              std::string::npos);
    EXPECT_EQ(out.rfind("</script>\r\n"), out.size() - 11);
    EXPECT_EQ(WithoutCopies(out), markup);

    // The largest box is that of an entry loaded at once anyway, or the gallery has no width.
    for (std::size_t shown : {std::size_t(5), std::size_t(9)})
    {
        g.m_nShown = shown;
        EXPECT_EQ(CountOf(MarkupWithCopies(Markup(g, Addresses(shown)), g), "data-wide"), 0u);
    }
    g.m_nShown = 15;
    g.m_nWidth = 0;
    EXPECT_EQ(CountOf(MarkupWithCopies(markup, g), "data-wide"), 0u);
}

TEST(PageImagesTest, AvifCopiesComeAsASourceBeforeTheJpegOnes)
{
    const SPageGallery g = Gallery({{"", "", "", 30, 20, true}}, false, 1);
    EXPECT_NE(
        MarkupWithCopies(Markup(g, {"images/a b.jpg"}), g)
            .find("\"><picture><source type=\"image/avif\" srcset=\"images/a%20b.jpg.avif 1x, "
                  "images/2x/a%20b.jpg.avif 2x\"><img src=\"images/a b.jpg\" srcset="),
        std::string::npos);
}

TEST(PageImagesTest, MarkupOfAnotherShapeIsLeftAsItIs)
{
    const SPageGallery g = Gallery({{"", "t", "", 10, 10, false}}, false, 1);
    for (const std::string& markup :
         {std::string("<div id=\"other\">\r\n<a href=\"a.jpg\"><img src=\"a.jpg\" alt=\"t\" "
                      "title=\"t\"></a></div>\r\n"),
          std::string("")})
        EXPECT_EQ(MarkupWithCopies(markup, g), markup);
    // A title that differs from the entry's: the img is not the entry's.
    const std::string other = "<div id=\"gallery1\">\r\n<a href=\"a.jpg\"><img src=\"a.jpg\" "
                              "alt=\"u\" title=\"u\"></a></div>\r\n";
    EXPECT_EQ(CountOf(MarkupWithCopies(other, g), "srcset"), 0u);
}

// The line hands its JSON text to JSON.parse in a script string, where an id's quote and
// backslash are escaped once more and nothing can end the script element.
TEST(PageImagesTest, TheCopiesLineGivesEachGallerysSizesByPosition)
{
    SPageGallery a =
        Gallery({{"", "", "", 30, 20, false}, {}, {"", "", "", 120, 80, false}}, false, 3);
    SPageGallery b = Gallery({}, false, 0);
    b.m_strId = "g'\\</script>";
    EXPECT_EQ(
        CopiesLine({a, b}),
        R"(<script>$.fn.rowquilt.defaults.copies = JSON.parse('{"sharp":"2x/","large":"large/",)"
        R"("sizes":{"gallery1":[30,20,0,0,120,80],"g\'\\\\\\u003c/script\\u003e":[]}}');</script>)");
}

// Which entries have AVIF twins, by gallery (entries without copies can have none): the suffix
// is named once any entry has them, and then an entry with copies but without twins has its
// width negative.
TEST(PageImagesTest, TheCopiesLineMarksTheEntriesWithoutAvifTwinsOnlyWhereOthersHaveThem)
{
    const struct
    {
        std::vector<std::vector<bool>> twins;
        std::string line;
    } cases[] = {
        {{{false, false}}, "\"sizes\":{\"gallery1\":[30,20,0,0,30,20]}"},
        {{{true, true}}, "\"avif\":\".avif\",\"sizes\":{\"gallery1\":[30,20,0,0,30,20]}"},
        {{{true, false}}, "\"avif\":\".avif\",\"sizes\":{\"gallery1\":[30,20,0,0,-30,20]}"},
        {{{false, true}, {false, false}},
         "\"avif\":\".avif\",\"sizes\":{\"gallery1\":[-30,20,0,0,30,20],"
         "\"gallery2\":[-30,20,0,0,-30,20]}"},
    };
    for (const auto& c : cases)
    {
        std::vector<SPageGallery> galleries;
        for (const std::vector<bool>& twins : c.twins)
        {
            galleries.push_back(Gallery({{"", "", "", 30, 20, twins[0]},
                                         {"", "", "", 0, 0, true},
                                         {"", "", "", 30, 20, twins[1]}},
                                        false, 3));
            galleries.back().m_strId = "gallery" + std::to_string(galleries.size());
        }
        EXPECT_EQ(CopiesLine(galleries),
                  "<script>$.fn.rowquilt.defaults.copies = JSON.parse('{\"sharp\":\"2x/\","
                  "\"large\":\"large/\"," +
                      c.line + "}');</script>");
    }
}
} // namespace
