/*
 * Checks what a gallery object holds and answers right after creation, and how calls from the host
 * change it. Most tests use CExtensionProbe, which gives access to members such as m_arrImages and
 * prints the record fields as text; the test of the unused slots goes through
 * CreateExtensionObject and DeleteExtensionObject instead. Each test builds its own objects, so no
 * state passes between tests. The last tests cover the image entries, texts whose fields are
 * separated by "|", which the asset methods read and rewrite by index.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "platform/CException.h"
#include "tests/support/ExtensionProbe.h"

namespace
{
// The 27 settings of a new gallery as users meet them in the Options page, in the order they are
// documented, each with the value's text as the record probe prints it (colours as numbers).
const std::pair<const char*, const char*> kDocumentedDefaults[] = {
    {"m_nMargins", "6"},
    {"m_nLastRow", "1"},
    {"m_strMaxRowHeight", "\"false\""},
    {"m_bRandomize", "0"},
    {"m_nRowHeight", "120"},
    {"m_nBorder", "-1"},
    {"m_strLightbox", "\"magnificpopup\""},
    {"m_strLightboxOptions",
     "\"delegate:'a', type:'image', gallery: {enabled: true, navigateByImgClick: true}\""},
    {"m_nCaptionDisplay", "0"},
    {"m_clrCaptionText", "#16777215"},
    {"m_clrCaptionBackground", "#0"},
    {"m_nCaptionPadding", "10"},
    {"m_nCaptionAlpha", "128"},
    {"m_strCaptionFont", "\"Arial\""},
    {"m_nTitleFontSize", "12"},
    {"m_nDescriptionFontSize", "10"},
    {"m_nCaptionHAlign", "1"},
    {"m_nCaptionVAlign", "1"},
    {"m_clrLoadMoreBackground", "#0"},
    {"m_clrLoadMoreText", "#16777215"},
    {"m_nLoadMoreFontSize", "10"},
    {"m_nLoadMoreMargin", "10"},
    {"m_nImagesPerPage", "10"},
    {"m_strLoadMoreLabel", "\"Load More...\""},
    {"m_nLoadMorePaddingX", "10"},
    {"m_nLoadMorePaddingY", "6"},
    {"m_nFilter", "0"},
};
} // namespace

TEST(ExtensionObject, NewObjectHoldsTheDocumentedDefaultsAndNothingElse)
{
    CExtensionProbe x;
    std::map<std::string, std::string> actual;
    const std::vector<std::string> texts = x.FieldTexts();
    // FieldTexts has no names of its own: text i belongs to kSettingsRecordFields[i], so both must
    // keep the same order. Keying by name frees the documented table from that order.
    for (std::size_t i = 0; i < texts.size(); ++i)
        actual[kSettingsRecordFields[i].name] = texts[i];
    // The image list is a record field but not one of the documented settings. Erasing it must
    // remove exactly one entry, which proves that it is there; the comparison of whole maps then
    // fails on a missing field as well as on an extra one.
    EXPECT_EQ(actual.erase("m_arrImages"), 1u);
    EXPECT_EQ(actual, (std::map<std::string, std::string>(std::begin(kDocumentedDefaults),
                                                          std::end(kDocumentedDefaults))));

    // No images, no folders, no site and no place on a page until the host hands them over.
    EXPECT_EQ(x.GetAssetCount(), 0);
    EXPECT_TRUE(x.m_arrPublishFolders.IsEmpty());
    EXPECT_TRUE(x.m_strRootFolder.IsEmpty());
    EXPECT_TRUE(x.m_strSharedFolder.IsEmpty());
    EXPECT_TRUE(x.m_xmlSiteStructure.m_root.m_strName.IsEmpty());
    // The OR of the four sides is 0 only if each side is 0. A sum would not do, since -5 and 5
    // cancel out.
    EXPECT_EQ(x.m_rcObject.left | x.m_rcObject.top | x.m_rcObject.right | x.m_rcObject.bottom, 0);
}

// Every slot the gallery does not use answers the same whatever it is given, through the table.
TEST(ExtensionObject, UnusedSlotsAnswerNothing)
{
    // Held by the base type, so that each call below is dispatched as the host's calls are.
    CSitewrightExtension* x = CreateExtensionObject();
    EXPECT_EQ(x->GetVersion(), 9);
    EXPECT_EQ(x->UseDIV(), 1);
    EXPECT_EQ(x->GetDisplayMode(), 1);
    EXPECT_EQ(x->GetURLCount(), 0);
    EXPECT_EQ(x->IncludePngFix(), 0);
    // GetURL is tried with 0 and -7 because the index must not matter: there are no URLs, and even
    // a negative index gives an empty text rather than an error.
    for (const CString& text :
         {x->GetBeginOfBodyHTML(), x->GetBkColor(), x->GetBkImage(), x->GetEndOfBodyHTML(),
          x->GetStartofPageHTML(), x->GetTheme(), x->GetUniqueName(), x->GetURL(0), x->GetURL(-7)})
        EXPECT_TRUE(text.IsEmpty());
    CStringArray fonts;
    fonts.Add(u"Verdana");
    x->IncludeFonts(fonts);
    // One font went in and one remains, so IncludeFonts neither adds to nor clears the caller's
    // list.
    EXPECT_EQ(fonts.GetSize(), 1);
    // The setters accept their values without keeping them: the unique name still reads as empty
    // and the URL count stays 0 afterwards.
    x->SetID(42);
    x->SetStyleSheet(u"body{}");
    x->SetURL(0, u"http://example.invalid/");
    x->SetUniqueName(u"gallery1");
    EXPECT_TRUE(x->GetUniqueName().IsEmpty());
    EXPECT_EQ(x->GetURLCount(), 0);
    // Starting from 0 shows that the 10 by 10 is written by the call.
    int cx = 0, cy = 0;
    x->GetMinimumSize(cx, cy);
    EXPECT_EQ(cx, 10);
    EXPECT_EQ(cy, 10);
    // Objects from CreateExtensionObject are given back here. The checks above are EXPECT, not
    // ASSERT, so a failed check still gets to this line.
    DeleteExtensionObject(x);
}

TEST(ExtensionObject, MoveKeepsTheRectangle)
{
    CExtensionProbe x;
    // Four different values, one of them negative, reveal swapped or clamped sides. Had Move
    // stored a width instead of the right side, 305 would appear in place of 300.
    const RECT rc{-5, 7, 300, 200};
    x.Move(&rc);
    EXPECT_EQ(x.m_rcObject.left, -5);
    EXPECT_EQ(x.m_rcObject.top, 7);
    EXPECT_EQ(x.m_rcObject.right, 300);
    EXPECT_EQ(x.m_rcObject.bottom, 200);
}

TEST(ExtensionObject, TwoObjectsShareNothing)
{
    CExtensionProbe a;
    CExtensionProbe b;
    a.m_nMargins = 99;
    a.m_strLightbox = u"(none)";
    a.m_arrImages.Add(u"a.jpg||||");
    a.SetRootFolder(u"/site/");
    a.SetSharedFolder(u"../");
    CStringArray map;
    map.Add(u"jpg|images");
    a.SetPublishFolders(map);
    a.SetSiteStructure(u"<site><page name=\"Home\"/></site>");
    // FieldTexts covers the record fields only, so folders and site structure, which are not part
    // of the record, are checked one by one below.
    EXPECT_EQ(b.FieldTexts(), CExtensionProbe().FieldTexts());
    EXPECT_TRUE(b.m_strRootFolder.IsEmpty());
    EXPECT_TRUE(b.m_strSharedFolder.IsEmpty());
    EXPECT_TRUE(b.m_arrPublishFolders.IsEmpty());
    EXPECT_EQ(b.m_xmlSiteStructure.FindElementByName(u"home"), nullptr);
    // Finding the page in a, where "Home" answers to "home", shows that the search works. Without
    // this, the null result for b would prove nothing.
    EXPECT_NE(a.m_xmlSiteStructure.FindElementByName(u"home"), nullptr);
}

TEST(ExtensionObject, HostTextsAreCopied)
{
    CExtensionProbe x;
    CStringArray map;
    map.Add(u"png|pictures");
    // A buffer the test can change after the call. If the object kept the pointer instead of the
    // text, the X written below would show up in m_strRootFolder.
    std::u16string folder = u"/root/";
    x.SetPublishFolders(map);
    x.SetRootFolder(folder.c_str());
    map.SetAt(0, u"png|other");
    folder[1] = u'X';
    EXPECT_EQ(x.m_arrPublishFolders[0], u"png|pictures");
    EXPECT_EQ(x.m_strRootFolder, u"/root/");
    // Setting the map again replaces it; an empty map empties it.
    map.RemoveAll();
    x.SetPublishFolders(map);
    EXPECT_TRUE(x.m_arrPublishFolders.IsEmpty());
}

TEST(ExtensionObject, AssetFileNames)
{
    CExtensionProbe x;
    // A full entry has five fields with the file name first. The others test a lone name, an empty
    // entry and one with two fields; the file name is whatever stands before the first "|".
    x.m_arrImages.Add(u"C:\\pics\\sea.jpg|Sea|first line\r\nsecond line|page2.html|_blank");
    x.m_arrImages.Add(u"a.jpg");
    x.m_arrImages.Add(u"");
    x.m_arrImages.Add(u"https://example.invalid/x.png|T");
    ASSERT_EQ(x.GetAssetCount(), 4);
    EXPECT_EQ(x.GetAssetFileName(0), u"C:\\pics\\sea.jpg");
    EXPECT_EQ(x.GetAssetFileName(1), u"a.jpg");
    EXPECT_EQ(x.GetAssetFileName(2), u"");
    EXPECT_EQ(x.GetAssetFileName(3), u"https://example.invalid/x.png");

    // Only the first field is replaced; the other four stay as they are, line break included.
    x.SetAssetFileName(0, u"D:\\site\\images\\sea.jpg");
    EXPECT_EQ(x.m_arrImages[0],
              u"D:\\site\\images\\sea.jpg|Sea|first line\r\nsecond line|page2.html|_blank");
    // A rewrite brings a short entry to five fields: "a.jpg" has no separator, the result
    // "b.jpg||||" has four.
    x.SetAssetFileName(1, u"b.jpg");
    EXPECT_EQ(x.m_arrImages[1], u"b.jpg||||");
    x.SetAssetFileName(2, u"");
    EXPECT_EQ(x.m_arrImages[2], u"||||");
    // Fields beyond the fifth are dropped by the rewrite.
    x.m_arrImages.SetAt(3, u"f|1|2|3|4|5|6");
    x.SetAssetFileName(3, u"g");
    EXPECT_EQ(x.m_arrImages[3], u"g|1|2|3|4");
}

TEST(ExtensionObject, AssetIndexOutOfRangeRaisesInvalidArgument)
{
    CExtensionProbe x;
    // With an empty list even index 0 is out of range.
    EXPECT_THROW(x.GetAssetFileName(0), CInvalidArgException);
    x.m_arrImages.Add(u"a.jpg||||");
    x.m_arrImages.Add(u"b.jpg||||");
    const CStringArray before = x.m_arrImages;
    // Two images make 0 and 1 valid. -1 and 2 lie just outside, and the extremes would expose a
    // bounds check that overflows.
    for (int index : {-1, 2, 3, INT32_MIN, INT32_MAX})
    {
        SCOPED_TRACE(index);
        EXPECT_THROW(x.GetAssetFileName(index), CInvalidArgException);
        EXPECT_THROW(x.SetAssetFileName(index, u"c.jpg"), CInvalidArgException);
    }
    // A refused SetAssetFileName must leave the list as it was, with nothing added or altered.
    EXPECT_EQ(x.m_arrImages, before);
    // Caught as the framework's base kind, as a host would.
    try
    {
        x.GetAssetFileName(-1);
        // Reached only if no exception came, since GetAssetFileName(-1) must leave the block by
        // throwing.
        FAIL();
    }
    catch (const CException& e)
    {
        EXPECT_FALSE(e.GetErrorMessage().IsEmpty());
    }
}
