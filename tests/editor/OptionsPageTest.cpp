// The Options page: what each control shows, what comes back, the lightbox pick and the fonts.
#include <QComboBox>
#include <gtest/gtest.h>

#include "editor/CRowquiltPage2.h"
#include "platform/ui/controls/CComboBox.h"
#include "platform/ui/controls/CSpinButtonCtrl.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace testing_support;

namespace
{
// Lightbox definitions and installed fonts the page is shown with.
class OptionsPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string app = MakeTempDir("app");
        WriteTextFile(app + "lightbox/prettyPhoto/lightbox.ini", "[init]\nsettings=theme:'dark'\n");
        WriteTextFile(app + "lightbox/magnificpopup/lightbox.ini",
                      "[init]\nsettings=\"delegate:'a'\"\n");
        WriteTextFile(app + "lightbox/Cycle/lightbox.ini", "[init]\nsettings=x\n");
        SetAppFolder(app);
        m_previousFonts = SetFontEnumerationSource(
            []
            {
                return std::vector<FontFace>{{u"DejaVu Sans", true, false},
                                             {u"Arial Black", true, false},
                                             {u"Arial", true, false},
                                             {u"Dingbats", true, true},
                                             {u"Fixed", false, false}};
            });
    }
    void TearDown() override
    {
        SetFontEnumerationSource(m_previousFonts);
        SetAppFolder(TempRoot() + "app/");
    }

    // Opens the sheet on the Options page, runs body there, then presses OK.
    void OnOptionsPage(TestGallery& g, std::function<void(CPropertySheet&, CRowquiltPage2&)> body)
    {
        ModalAnswers answers;
        answers.On(0,
                   [body](CWnd& wnd)
                   {
                       CPropertySheet& sheet = AsSheet(wnd);
                       ASSERT_TRUE(sheet.SetActivePage(1));
                       body(sheet, *static_cast<CRowquiltPage2*>(sheet.GetPage(1)));
                       PressSheetButton(sheet, IDOK);
                   });
        g.Properties(nullptr);
    }

    static int Selection(const CWnd& page, int id)
    {
        return static_cast<CComboBox*>(page.GetDlgItem(id))->GetCurSel();
    }
    static CString SelectedText(const CWnd& page, int id)
    {
        auto* combo = static_cast<CComboBox*>(page.GetDlgItem(id));
        CString text;
        if (combo->GetCurSel() >= 0)
            combo->GetLBText(combo->GetCurSel(), text);
        return text;
    }

    std::function<std::vector<FontFace>()> m_previousFonts;
};
} // namespace

TEST_F(OptionsPage, ShowsEverySettingInItsControl)
{
    TestGallery g;
    g.m_nFilter = 3;
    g.m_bRandomize = 1;
    g.m_nCaptionDisplay = 2;
    g.m_nCaptionVAlign = 2;
    OnOptionsPage(
        g,
        [](CPropertySheet& sheet, CRowquiltPage2& page)
        {
            EXPECT_EQ(ItemText(page, 146), u"120");
            EXPECT_EQ(ItemText(page, 147), u"6");
            EXPECT_EQ(ItemText(page, 148), u"-1");
            EXPECT_EQ(ItemText(page, 145), u"false");
            EXPECT_EQ(Selection(page, 5020), 1);
            EXPECT_EQ(static_cast<CButton*>(page.GetDlgItem(5022))->GetCheck(), BST_CHECKED);
            EXPECT_EQ(SelectedText(page, 5023), u"blur");
            EXPECT_EQ(SelectedText(page, 927), u"magnificpopup");
            EXPECT_EQ(
                ItemText(page, 5016),
                u"delegate:'a', type:'image', gallery: {enabled: true, navigateByImgClick: true}");
            EXPECT_EQ(SelectedText(page, 5106), u"hover");
            EXPECT_EQ(SelectedText(page, 278), u"center");
            EXPECT_EQ(SelectedText(page, 279), u"bottom");
            EXPECT_EQ(SelectedText(page, 281), u"Arial");
            EXPECT_EQ(SelectedText(page, 282), u"12");
            EXPECT_EQ(SelectedText(page, 284), u"10");
            EXPECT_EQ(SelectedText(page, 283), u"10");
            EXPECT_EQ(ItemText(page, 1073), u"128");
            EXPECT_EQ(ItemText(page, 157), u"10");
            EXPECT_EQ(ItemText(page, 5107), u"Load More...");
            EXPECT_EQ(ItemText(page, 153), u"10");
            EXPECT_EQ(ItemText(page, 154), u"6");
            EXPECT_EQ(ItemText(page, 160), u"10");
            auto* sizes = static_cast<CComboBox*>(page.GetDlgItem(282));
            ASSERT_EQ(sizes->GetCount(), 26);
            CString last;
            sizes->GetLBText(25, last);
            EXPECT_EQ(last, u"96");
            SavePicture(sheet, "options-page");
        });
}

TEST_F(OptionsPage, ListsOnlyLightboxesAndInstalledOutlineFonts)
{
    TestGallery g;
    OnOptionsPage(
        g,
        [](CPropertySheet&, CRowquiltPage2& page)
        {
            std::vector<CString> boxes;
            for (int i = 0; i < page.m_cbLightbox.GetCount(); ++i)
            {
                CString name;
                page.m_cbLightbox.GetLBText(i, name);
                boxes.push_back(name);
            }
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes[0], u"(none)");
            EXPECT_EQ(boxes.size(), 3u);
            EXPECT_EQ(std::count(boxes.begin(), boxes.end(), CString(u"Cycle")), 0);
            std::vector<CString> fonts;
            for (int i = 0; i < page.m_cbCaptionFont.GetCount(); ++i)
            {
                CString name;
                page.m_cbCaptionFont.GetLBText(i, name);
                fonts.push_back(name);
            }
            EXPECT_EQ(fonts, (std::vector<CString>{u"Arial", u"Arial Black", u"DejaVu Sans"}));
        });
}

struct SpinCase
{
    int spin;
    int lower;
    int upper;
};

TEST_F(OptionsPage, SpinRanges)
{
    TestGallery g;
    OnOptionsPage(
        g,
        [](CPropertySheet&, CRowquiltPage2& page)
        {
            const SpinCase cases[] = {{5093, 0, 9999}, {5094, 0, 999}, {5095, -1, 999},
                                      {5075, 0, 255},  {5098, 0, 99},  {5101, 0, 99},
                                      {5099, 0, 99},   {5100, 0, 99},  {5102, 0, 99}};
            for (const SpinCase& c : cases)
            {
                int lower = 0, upper = 0;
                static_cast<CSpinButtonCtrl*>(page.GetDlgItem(c.spin))->GetRange32(lower, upper);
                EXPECT_EQ(lower, c.lower) << c.spin;
                EXPECT_EQ(upper, c.upper) << c.spin;
            }
            // The border shows -1 and its spin goes no lower.
            EXPECT_EQ(ItemText(page, 148), u"-1");
            QTest::keyClick(Widget(page, 148), Qt::Key_Down);
            EXPECT_EQ(ItemText(page, 148), u"-1");
            QTest::keyClick(Widget(page, 148), Qt::Key_Up);
            EXPECT_EQ(ItemText(page, 148), u"0");
        });
    EXPECT_EQ(g.m_nBorder, 0);
}

TEST_F(OptionsPage, NumbersOutsideTheRangesAreStoredAsTyped)
{
    TestGallery g;
    OnOptionsPage(g,
                  [](CPropertySheet&, CRowquiltPage2& page)
                  {
                      TypeText(page, 147, "5000");
                      TypeText(page, 1073, " 300 ");
                      TypeText(page, 145, "80%");
                  });
    EXPECT_EQ(g.m_nMargins, 5000);
    EXPECT_EQ(g.m_nCaptionAlpha, 300);
    EXPECT_EQ(g.m_strMaxRowHeight, u"80%");
}

TEST_F(OptionsPage, AWordInANumberFieldKeepsTheSheetOpen)
{
    TestGallery g;
    const auto before = g.FieldTexts();
    MessageBoxRecorder boxes;
    ModalAnswers answers;
    answers.On(0,
               [&boxes](CWnd& wnd)
               {
                   CPropertySheet& sheet = AsSheet(wnd);
                   ASSERT_TRUE(sheet.SetActivePage(1));
                   CPropertyPage& page = *sheet.GetPage(1);
                   TypeText(page, 146, "12a");
                   TypeText(page, 147, "x");
                   PressSheetButton(sheet, IDOK);
                   EXPECT_EQ(sheet.GetModalResult(), -1);
                   ASSERT_EQ(boxes.shown.size(), 1u);
                   EXPECT_EQ(boxes.shown[0].text, u"Please enter an integer.");
                   // The margin comes first in the exchange, so the focus is there.
                   EXPECT_EQ(Widget(page, 147)->window()->focusWidget(), Widget(page, 147));
                   SavePicture(sheet, "options-integer-message");
                   // Leaving the tab is refused too.
                   EXPECT_FALSE(sheet.SetActivePage(0));
                   PressSheetButton(sheet, IDCANCEL);
               });
    g.Properties(nullptr);
    EXPECT_EQ(g.FieldTexts(), before);
}

TEST_F(OptionsPage, ValuesTheListsDoNotOfferShowNoSelection)
{
    TestGallery g;
    g.m_nLastRow = 7;
    g.m_nTitleFontSize = 17;
    g.m_nLoadMoreFontSize = 96;
    g.m_strCaptionFont = u"Not Installed";
    OnOptionsPage(g,
                  [](CPropertySheet&, CRowquiltPage2& page)
                  {
                      EXPECT_EQ(Selection(page, 5020), -1);
                      EXPECT_EQ(Selection(page, 282), -1);
                      EXPECT_EQ(SelectedText(page, 283), u"96");
                      // The fallback search for "Arial" starts after the first item and wraps
                      // around.
                      EXPECT_EQ(SelectedText(page, 281), u"Arial Black");
                  });
    EXPECT_EQ(g.m_nLastRow, -1);
    EXPECT_EQ(g.m_nTitleFontSize, 17);
    EXPECT_EQ(g.m_nLoadMoreFontSize, 96);
    EXPECT_EQ(g.m_strCaptionFont, u"Not Installed");
}

TEST_F(OptionsPage, PickingFontsAndSizesStoresTheItems)
{
    TestGallery g;
    g.m_strCaptionFont = u"dejavu";
    OnOptionsPage(g,
                  [](CPropertySheet&, CRowquiltPage2& page)
                  {
                      EXPECT_EQ(SelectedText(page, 281), u"DejaVu Sans");
                      PickComboItem(page, 281, 0);
                      PickComboItem(page, 282, 12);
                      PickComboItem(page, 284, 0);
                      PickComboItem(page, 283, 25);
                  });
    EXPECT_EQ(g.m_strCaptionFont, u"Arial");
    EXPECT_EQ(g.m_nTitleFontSize, 20);
    EXPECT_EQ(g.m_nDescriptionFontSize, 6);
    EXPECT_EQ(g.m_nLoadMoreFontSize, 96);
}

TEST_F(OptionsPage, StoredLightboxNameIsFoundIgnoringCaseAndKept)
{
    TestGallery g;
    g.m_strLightbox = u"prettyphoto";
    g.m_strLightboxOptions = u"mine";
    OnOptionsPage(g,
                  [](CPropertySheet&, CRowquiltPage2& page)
                  {
                      EXPECT_EQ(SelectedText(page, 927), u"prettyPhoto");
                      EXPECT_EQ(ItemText(page, 5016), u"mine");
                  });
    EXPECT_EQ(g.m_strLightbox, u"prettyphoto");
    EXPECT_EQ(g.m_strLightboxOptions, u"mine");

    g.m_strLightbox = u"gone";
    OnOptionsPage(g, [](CPropertySheet&, CRowquiltPage2& page)
                  { EXPECT_EQ(SelectedText(page, 927), u"(none)"); });
    EXPECT_EQ(g.m_strLightbox, u"gone");
}

TEST_F(OptionsPage, PickingALightboxReplacesOnlyTheOptionsText)
{
    TestGallery g;
    g.m_strLightboxOptions = u"typed before";
    OnOptionsPage(g,
                  [](CPropertySheet&, CRowquiltPage2& page)
                  {
                      TypeText(page, 147, "33");
                      TypeText(page, 5107, "More");
                      const int pretty = page.m_cbLightbox.FindStringExact(-1, u"prettyPhoto");
                      const int magnific = page.m_cbLightbox.FindStringExact(-1, u"magnificpopup");
                      PickComboItem(page, 927, pretty);
                      EXPECT_EQ(ItemText(page, 5016), u"theme:'dark'");
                      EXPECT_EQ(ItemText(page, 147), u"33");
                      EXPECT_EQ(ItemText(page, 5107), u"More");
                      PickComboItem(page, 927, magnific);
                      EXPECT_EQ(ItemText(page, 5016), u"delegate:'a'");
                      PickComboItem(page, 927, 0);
                      EXPECT_EQ(ItemText(page, 5016), u"");
                      TypeText(page, 5016, "kept");
                      // Choosing the item that is already chosen changes nothing.
                      emit qobject_cast<QComboBox*>(Widget(page, 927))->activated(0);
                      EXPECT_EQ(ItemText(page, 5016), u"kept");
                  });
    EXPECT_EQ(g.m_strLightbox, u"(none)");
    EXPECT_EQ(g.m_strLightboxOptions, u"kept");
    EXPECT_EQ(g.m_nMargins, 33);
    EXPECT_EQ(g.m_strLoadMoreLabel, u"More");
}

TEST_F(OptionsPage, PickingALightboxWhileANumberIsBadKeepsWhatWasTyped)
{
    TestGallery g;
    MessageBoxRecorder boxes;
    ModalAnswers answers;
    answers.On(
        0,
        [](CWnd& wnd)
        {
            CPropertySheet& sheet = AsSheet(wnd);
            ASSERT_TRUE(sheet.SetActivePage(1));
            CPropertyPage& page = *sheet.GetPage(1);
            TypeText(page, 146, "12a");
            TypeText(page, 5107, "Typed label");
            PickComboItem(
                page, 927,
                static_cast<CComboBox*>(page.GetDlgItem(927))->FindStringExact(-1, u"prettyPhoto"));
            EXPECT_EQ(ItemText(page, 146), u"12a");
            EXPECT_EQ(ItemText(page, 5107), u"Typed label");
            EXPECT_EQ(ItemText(page, 5016), u"theme:'dark'");
            TypeText(page, 146, "90");
            PressSheetButton(sheet, IDOK);
        });
    g.Properties(nullptr);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(g.m_strLightbox, u"prettyPhoto");
    EXPECT_EQ(g.m_strLightboxOptions, u"theme:'dark'");
    EXPECT_EQ(g.m_nRowHeight, 90);
    EXPECT_EQ(g.m_strLoadMoreLabel, u"Typed label");
}

TEST_F(OptionsPage, CancelAfterPickingALightboxChangesNothing)
{
    TestGallery g;
    const auto before = g.FieldTexts();
    ModalAnswers answers;
    answers.On(0,
               [](CWnd& wnd)
               {
                   CPropertySheet& sheet = AsSheet(wnd);
                   ASSERT_TRUE(sheet.SetActivePage(1));
                   PickComboItem(*sheet.GetPage(1), 927, 0);
                   ASSERT_TRUE(sheet.SetActivePage(0));
                   PressSheetButton(sheet, IDCANCEL);
               });
    g.Properties(nullptr);
    EXPECT_EQ(g.FieldTexts(), before);
}
