#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "sitexml/CXmlDocument.h"
#include "tests/support/TestSupport.h"

namespace
{
// The tree as one line: name{key=value,...}(children...), for whole-tree comparisons.
std::string Shape(CXmlElement& e)
{
    std::string s = e.m_strName.ToUtf8();
    if (e.GetAttributeCount() > 0)
    {
        std::vector<std::string> pairs;
        for (int i = 0; i < e.GetAttributeCount(); ++i)
            pairs.push_back(e.GetAttributeKey(i).ToUtf8() + "=" + e.GetAttributeValue(i).ToUtf8() +
                            ";");
        // Sorting makes the text independent of the order in which the keys were read, so tests
        // about that order use GetAttributeKey instead.
        std::sort(pairs.begin(), pairs.end());
        s += "{";
        for (const std::string& p : pairs)
            s += p;
        s += "}";
    }
    if (CXmlElement* child = e.GetFirstChild())
    {
        s += "(";
        // The walk moves e's own cursor, so it upsets an iteration the caller has under way on e.
        // The recursive call moves the child's cursor, not this one. The comma after a child makes
        // even a nameless one visible, as in r(,).
        for (; child; child = e.GetNextChild())
            s += Shape(*child) + ",";
        s += ")";
    }
    return s;
}

std::string Parsed(const char16_t* xml)
{
    CXmlDocument doc;
    doc.Parse(xml);
    // doc ends with this function, so the tree is handed back as text and not as elements.
    return Shape(doc.m_root);
}
} // namespace

TEST(SiteXml, ScannerRules)
{
    struct Case
    {
        const char16_t* xml;
        const char* shape;
    };
    // A value runs between double quotes, and its key is the trimmed text before the equals sign.
    // In name='single' url="u.html" the single quotes delimit nothing, so name takes the next
    // double-quoted text, u.html, and no url key remains. A space ends a tag name but a tab does
    // not, which leaves the whole attribute in the name. Entities stay undecoded, and a tag cut
    // off by the end of the text is dropped.
    const Case cases[] = {
        {u"", ""},
        {nullptr, ""},
        {u"just text", ""},
        {u"<?xml version=\"1.0\"?>\r\n<!-- a comment -->\r\n<site><page name=\"Home\"/></site>",
         "site(page{name=Home;},)"},
        {u"<site><folder name=\"Docs\"><page name=\"Intro\" url=\"docs/intro.html\"/></folder>"
         u"<page name=\"Home\" url=\"index.html\"></page></site>",
         "site(folder{name=Docs;}(page{name=Intro;url=docs/"
         "intro.html;},),page{name=Home;url=index.html;},)"},
        // End tags are not matched: a wrong name still closes, and at the root nothing happens.
        {u"<a><b></wrong><c/></a></a></a><d/>", "a(b,c,d,)"},
        // Two top-level elements: the second hangs below the first.
        {u"<first/><second/>", "first(second,)"},
        {u"<p name=\"a &amp; b\"/>", "p{name=a &amp; b;}"},
        {u"<r><p name='single' url=\"u.html\"/></r>", "r(p{name=u.html;},)"},
        {u"<r><p name=\"one\" name=\"two\"/></r>", "r(p{name=two;},)"},
        {u"<r><p\tname=\"x\"/></r>", "r(p\tname=\"x\",)"},
        {u"<r><p name=\"open/></r>", "r(p{name=open;},)"},
        {u"<r><p name=\"no close></p></r>", "r(p{name=no close;},)"},
        {u"<r><p stray name = \"v\" /></r>", "r(p{stray name=v;},)"},
        {u"<r><p name=unquoted url=\"u\"/></r>", "r(p{name=u;},)"},
        {u"<r><p name=/></r>", "r(p{name=;},)"},
        {u"<r><p a=\"\"\"x\"/></r>", "r(p{a=;},)"},
        {u"<r><p   name=\"spaced\"   /></r>", "r(p{name=spaced;},)"},
        // A ">" outside any tag opens a nameless element; "<>" too.
        {u"<r>a > b</r>", "r(,)"},
        {u"> <r/>", "r"},
        {u"<><r/>", "r"},
        {u"<r><></r>", "r(,)"},
        // "</>" is an empty-element end tag: it opens a nameless child and closes it at once.
        {u"<r></></r>", "r(,)"},
        // A stray "<" inside a tag is dropped from the content; "<!" after one skips.
        {u"<r><a<b/></r>", "r(ab,)"},
        {u"<r><x <!y>z</r>", "r"},
        // A CDATA section is skipped only up to its first ">"; the "]]>" after it is character data
        // whose ">" opens a nameless element.
        {u"<r><![CDATA[<page name=\"hidden\"/>]]></r>", "r(,)"},
        {u"<r><!DOCTYPE x><?pi ?><p/></r>", "r(p,)"},
        {u"<r><p/ ></r>", "r(p/,)"},
        {u"<r><p name=\"x\"/ ></r>", "r(p{name=x;},)"},
        {u"<r><p/></r><late/>", "r(p,late,)"},
        {u"<Folder NAME=\"x\"/>", "Folder{NAME=x;}"},
        {u"<r", ""},
        {u"<r><p name=\"x\"", "r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsed(c.xml), c.shape) << (c.xml ? CString(c.xml).ToUtf8() : "(null)");
}

TEST(SiteXml, FindElementByName)
{
    CXmlDocument doc;
    doc.Parse(u"<site name=\"RootName\"><folder name=\"Docs\"><page name=\"Intro\" url=\"i.html\"/>"
              u"<other><page name=\"Deep\"/></other></folder><page name=\"Home\"/>"
              u"<page name=\"intro\" url=\"second.html\"/></site>");
    // Names match regardless of case. The nested Intro is found before the later intro because a
    // folder's content is searched before the folder's next sibling.
    CXmlElement* intro = doc.FindElementByName(u"intro");
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->GetAttribute(u"url"), u"i.html") << "the first in document order";
    EXPECT_EQ(doc.FindElementByName(u"INTRO"), intro);
    EXPECT_EQ(doc.FindElementByName(u"site"), nullptr) << "the root's tag name is no name";
    EXPECT_EQ(doc.FindElementByName(u"RootName"), nullptr) << "the root itself is never tested";
    ASSERT_NE(doc.FindElementByName(u"deep"), nullptr);
    EXPECT_EQ(doc.FindElementByName(u"missing"), nullptr);
    CXmlElement* docs = doc.FindElementByName(u"Docs");
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(doc.FindElementByName(u"Docs", docs), nullptr) << "start itself is not tested";
    EXPECT_EQ(doc.FindElementByName(u"Home", docs), nullptr) << "only below start";
    EXPECT_NE(doc.FindElementByName(u"Deep", docs), nullptr);
    // A null start searches the whole document. The folder and its first page have names, so the
    // element other is the first match for the empty name.
    EXPECT_EQ(doc.FindElementByName(u"", nullptr)->m_strName, u"other")
        << "an element without a name attribute has the empty name";
    EXPECT_EQ(intro->GetAttribute(u"URL"), u"") << "keys match exactly";
    EXPECT_EQ(intro->GetAttribute(u"missing"), u"");
}

TEST(SiteXml, AttributesFromOutsideTextsAndManyKeys)
{
    CXmlElement e;
    e.SetAttributeText(u"  name=\"a\" url=\"b\"  ");
    EXPECT_EQ(e.GetAttributeText(), u"name=\"a\" url=\"b\"");
    CString more(u"url=\"c\" extra=\"d\"");
    e.ParseAttributes(more);
    // Overwriting the caller's string shows that the element no longer depends on it once
    // ParseAttributes has returned.
    more = u"changed afterwards";
    EXPECT_EQ(e.GetAttribute(u"name"), u"a");
    EXPECT_EQ(e.GetAttribute(u"url"), u"c");
    EXPECT_EQ(e.GetAttribute(u"extra"), u"d");
    // url was given twice but counts once, so name, url and extra make three.
    EXPECT_EQ(e.GetAttributeCount(), 3);
    // Many keys, each given twice: the later value wins, in linear time.
    std::u16string text;
    // Round 0 sets k0 to v0-0 and round 1 sets it to v0-1, so 40,000 pairs leave 20,000 keys with
    // their second values.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 20000; ++i)
        {
            CString pair;
            pair.Format(u"k%d=\"v%d-%d\" ", i, i, round);
            text += pair.Str();
        }
    CXmlElement many;
    many.SetAttributeText(text);
    EXPECT_EQ(many.GetAttributeCount(), 20000);
    EXPECT_EQ(many.GetAttribute(u"k0"), u"v0-1");
    EXPECT_EQ(many.GetAttribute(u"k19999"), u"v19999-1");
    EXPECT_EQ(many.GetAttribute(u"k20000"), u"");
}

TEST(SiteXml, ChildIterationHasOneCursorPerElement)
{
    CXmlDocument doc;
    doc.Parse(u"<r><a/><b><x/><y/></b><c/></r>");
    CXmlElement& root = doc.m_root;
    CXmlElement* a = root.GetFirstChild();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_strName, u"a");
    EXPECT_EQ(a->GetFirstChild(), nullptr);
    // An element without children gives null from both calls, so a loop needs no separate test for
    // emptiness.
    EXPECT_EQ(a->GetNextChild(), nullptr);
    CXmlElement* b = root.GetNextChild();
    EXPECT_EQ(b->m_strName, u"b");
    EXPECT_EQ(b->GetFirstChild()->m_strName, u"x");
    EXPECT_EQ(root.GetNextChild()->m_strName, u"c") << "b's iteration does not move the root's";
    EXPECT_EQ(b->GetNextChild()->m_strName, u"y");
    EXPECT_EQ(b->GetNextChild(), nullptr);
    EXPECT_EQ(root.GetNextChild(), nullptr);
    // Asking again past the end still gives null and does not start over.
    EXPECT_EQ(root.GetNextChild(), nullptr);
    EXPECT_EQ(root.GetFirstChild(), a) << "GetFirstChild restarts";
    EXPECT_EQ(b->m_pParent, &root);
    EXPECT_EQ(root.m_pParent, nullptr);
}

TEST(SiteXml, ParseReplacesTheWholeTree)
{
    CXmlDocument doc;
    doc.Parse(u"<old key=\"v\"><page name=\"Gone\"/></old>");
    doc.Parse(u"<new><page name=\"Here\"/></new>");
    EXPECT_EQ(Shape(doc.m_root), "new(page{name=Here;},)");
    EXPECT_EQ(doc.m_strXml, u"<new><page name=\"Here\"/></new>");
    EXPECT_EQ(doc.FindElementByName(u"gone"), nullptr);
    // An empty text still replaces the tree, leaving a nameless root without children and
    // m_pCurrent pointing to it.
    doc.Parse(u"");
    EXPECT_EQ(Shape(doc.m_root), "");
    EXPECT_EQ(doc.m_pCurrent, &doc.m_root);
    doc.Parse(u"<a x=\"1\"/>");
    doc.Reset();
    EXPECT_TRUE(doc.m_root.m_strName.IsEmpty());
    EXPECT_TRUE(doc.m_root.GetAttributeText().IsEmpty());
    EXPECT_EQ(doc.m_root.GetAttributeCount(), 0);
    EXPECT_TRUE(doc.m_root.m_children.empty());
}

// A million nested tags: parsing, searching and deleting neither recurse nor go quadratic.
TEST(SiteXml, DeepNestingIsSafe)
{
    constexpr int kDepth = 1000000;
    std::u16string xml = u"<site>";
    // A level takes seven characters, three to open and four to close, so this covers the whole
    // text and the appends need no reallocation.
    xml.reserve(std::size_t(kDepth) * 13 + 64);
    for (int i = 0; i < kDepth; ++i)
        xml += u"<f>";
    xml += u"<page name=\"Bottom\"/>";
    for (int i = 0; i < kDepth; ++i)
        xml += u"</f>";
    xml += u"</site>";
    {
        // The enclosing braces end the document's life within the test, so freeing a million
        // levels is exercised as well as building them.
        CXmlDocument doc;
        doc.Parse(xml.c_str());
        CXmlElement* bottom = doc.FindElementByName(u"bottom");
        ASSERT_NE(bottom, nullptr);
        int depth = 0;
        // The climb stops at the root, which has no parent. The page lies below a million f
        // elements and those lie below site, which makes 1,000,001 steps.
        for (CXmlElement* e = bottom; e->m_pParent; e = e->m_pParent)
            ++depth;
        EXPECT_EQ(depth, kDepth + 1);
        EXPECT_EQ(doc.FindElementByName(u"missing"), nullptr);
    }
    // Unclosed nesting is as safe.
    CXmlDocument open;
    // Six characters for the opening site tag and three for each f keep the opening tags and
    // nothing after them.
    open.Parse(xml.substr(0, 6 + 3 * std::size_t(kDepth)).c_str());
    EXPECT_EQ(open.FindElementByName(u""), open.m_root.m_children.front());
    EXPECT_EQ(open.FindElementByName(u"bottom"), nullptr);
}

// The common pairs and the unusual ones are read along different paths; all must give what the
// scanner's rules say, in the order the keys first appeared.
TEST(SiteXml, AttributeTextsOfEveryShape)
{
    std::u16string many = u"<r><p";
    std::string manyShape = "r(p{";
    std::vector<std::string> pairs;
    for (int i = 0; i < 20; ++i)
    {
        CString pair;
        // Two digits make sorted order equal numeric order; unpadded, k10 would come before k2.
        // For i = 7 the pair k07="v7" is expected as k07=v7;.
        pair.Format(u" k%02d=\"v%d\"", i, i);
        many += pair.Str();
        pairs.push_back("k" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=v" +
                        std::to_string(i) + ";");
    }
    for (const std::string& p : pairs)
        manyShape += p;
    many += u"/></r>";
    manyShape += "},)";
    struct Case
    {
        const char16_t* xml;
        const char* shape;
    };
    // An equals sign inside quotes belongs to the value, and a quote before the equals sign
    // belongs to the key. Pairs need no space between them. The last entry points into many and
    // manyShape, so neither string may change while the table is in use.
    const Case cases[] = {
        {u"<r><p name=\"a=b\" url=\"c\"/></r>", "r(p{name=a=b;url=c;},)"},
        {u"<r><p name=\"x\" url=\"y\" id=\"z\"/></r>", "r(p{id=z;name=x;url=y;},)"},
        {u"<r><p name=\"x\"url=\"y\"/></r>", "r(p{name=x;url=y;},)"},
        {u"<r><p a\"b=\"c\"/></r>", "r(p{a\"b=c;},)"},
        {u"<r><p=x name=\"y\"/></r>", "r(p=x{name=y;},)"},
        {u"<r><p name= \"spaced\" url =\"u\"/></r>", "r(p{name=spaced;url=u;},)"},
        {u"<r><p name=\"\" url=\"\"/></r>", "r(p{name=;url=;},)"},
        {u"<r><p name=\"one\" name=\"two\" url=\"u\"/></r>", "r(p{name=two;url=u;},)"},
        {u"<r x=\"1\"><p name=\"a\"/></r>", "r{x=1;}(p{name=a;},)"},
        {many.c_str(), manyShape.c_str()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsed(c.xml), c.shape) << CString(c.xml).ToUtf8();
    CXmlDocument doc;
    doc.Parse(u"<r><p name=\"x\" url=\"y\" id=\"z\"/></r>");
    CXmlElement* p = doc.m_root.GetFirstChild();
    EXPECT_EQ(p->GetAttributeKey(0), u"name");
    EXPECT_EQ(p->GetAttributeKey(1), u"url");
    EXPECT_EQ(p->GetAttributeKey(2), u"id");
    // The kept text leaves out the tag name before the attributes and the slash after them.
    EXPECT_EQ(p->GetAttributeText(), u"name=\"x\" url=\"y\" id=\"z\"");
}

// An attribute text longer than 65,535 characters is read like a short one, and the thousands
// of ordinary pages after it are read as ever.
TEST(SiteXml, LongTextsAndLongAttributes)
{
    // 70,000 is more than 16 bits can count, so a length or offset kept in 16 bits would go wrong
    // here.
    const std::u16string longValue(70000, u'v');
    std::u16string xml = u"<site><page name=\"" + longValue + u"\" url=\"far.html\"/>";
    for (int i = 0; i < 3000; ++i)
    {
        CString page;
        page.Format(u"<page name=\"P%d\" url=\"p%d.html\"/>", i, i);
        xml += page.Str();
    }
    xml += u"</site>";
    CXmlDocument doc;
    doc.Parse(xml.c_str());
    ASSERT_EQ(doc.m_root.m_children.size(), 3001u);
    CXmlElement* first = doc.m_root.m_children.front();
    EXPECT_EQ(first->GetAttribute(u"name").Str(), longValue);
    EXPECT_EQ(first->GetAttribute(u"url"), u"far.html");
    // The 22 characters around the long value are name=" with six, the closing quote and a space
    // with two, and url="far.html" with fourteen.
    EXPECT_EQ(first->GetAttributeText().GetLength(), int(longValue.size()) + 22);
    for (int i = 0; i < 3000; ++i)
    {
        CString name, url;
        name.Format(u"P%d", i);
        url.Format(u"p%d.html", i);
        // The page with the long value is child 0, so page P0 is child 1.
        const CXmlElement* page = doc.m_root.m_children[std::size_t(i) + 1];
        ASSERT_EQ(page->GetAttribute(u"name"), name) << i;
        ASSERT_EQ(page->GetAttribute(u"url"), url) << i;
    }
    EXPECT_EQ(doc.m_strXml.Str(), xml);
}

// Attributes handed over after the parse join those the parse read, in order, and a later value
// of a key still replaces the earlier one.
TEST(SiteXml, AttributesAddedToAParsedElement)
{
    CXmlDocument doc;
    doc.Parse(u"<r><p name=\"x\" url=\"y\"/><q name=\"n\"/></r>");
    CXmlElement* p = doc.m_root.m_children.front();
    // url exists already, so its value changes from y to z without a new key, and extra is
    // appended at index 2.
    p->ParseAttributes(CString(u"url=\"z\" extra=\"e\""));
    EXPECT_EQ(Shape(*p), "p{extra=e;name=x;url=z;}");
    EXPECT_EQ(p->GetAttributeKey(2), u"extra");
    CXmlElement* q = doc.m_root.m_children.back();
    q->ParseAttributes(CString(u"name=\"m\""));
    EXPECT_EQ(Shape(*q), "q{name=m;}");
    // SetAttributeText replaces where ParseAttributes adds: name is gone afterwards, and the outer
    // spaces are trimmed.
    q->SetAttributeText(u" a=\"1\" b=\"2\" ");
    EXPECT_EQ(Shape(*q), "q{a=1;b=2;}");
    EXPECT_EQ(q->GetAttributeText(), u"a=\"1\" b=\"2\"");
    EXPECT_EQ(doc.FindElementByName(u"x"), p);
    // The name m went with the replaced attributes, so the search goes by an element's present
    // attributes and not by earlier ones.
    EXPECT_EQ(doc.FindElementByName(u"m"), nullptr);
}

// Large texts are copied into the room an earlier parse left, by this document or a deleted one;
// whatever that room held before, and wherever the text ends, each parse reads its own text whole.
TEST(SiteXml, EachParseReadsItsOwnTextWhateverRoomItIsCopiedInto)
{
    // Pages of 32 units, so that a text of n pages ends at a multiple of eight units from its
    // padding on: the ends fall on and beside the copy's stretches and the scan's steps.
    auto site = [](int pages, std::size_t padding)
    {
        std::u16string xml = u"<site>" + std::u16string(padding, u' ');
        for (int i = 0; i < pages; ++i)
        {
            CString page;
            page.Format(u"<page name=\"P%07d\" url=\"u\"/> ", i);
            xml += page.Str();
        }
        return xml + u"</site>";
    };
    auto expectSite = [](CXmlDocument& doc, const std::u16string& xml, int pages)
    {
        // Not printed when they differ: the texts run to megabytes.
        ASSERT_TRUE(doc.m_strXml.Str() == xml);
        ASSERT_EQ(doc.m_root.m_children.size(), std::size_t(pages));
        CString last;
        last.Format(u"P%07d", pages - 1);
        EXPECT_EQ(doc.m_root.m_children.back()->GetAttribute(u"name"), last);
    };
    // 40,000 pages are 2.5 MB of text; the others are shorter and longer by a few units.
    const struct
    {
        int pages;
        std::size_t padding;
    } texts[] = {{40000, 0}, {256, 2}, {40000, 1}, {40000, 8186}, {20000, 3}, {41000, 0}};
    for (const auto& text : texts)
    {
        // Deleted after its parse, so that the next document finds its room.
        const std::u16string xml = site(text.pages, text.padding);
        auto doc = std::make_unique<CXmlDocument>();
        doc->Parse(xml.c_str());
        expectSite(*doc, xml, text.pages);
    }
    CXmlDocument doc;
    const std::u16string xml = site(50000, 5);
    // The text may begin at any unit of memory.
    const std::u16string shifted = u"x" + xml;
    doc.Parse(shifted.c_str() + 1);
    expectSite(doc, xml, 50000);
    doc.Parse(site(3, 0).c_str());
    expectSite(doc, site(3, 0), 3);
    // The document's own text handed back to it.
    doc.Parse(xml.c_str());
    doc.Parse(doc.m_strXml);
    expectSite(doc, xml, 50000);
    doc.Parse(doc.m_strXml.GetString() + 6);
    EXPECT_EQ(doc.m_root.m_strName.ToUtf8(), "page");
    EXPECT_EQ(doc.m_root.m_children.size(), 49999u);
}
