// The Options page: what each control shows, what comes back, the lightbox pick and the fonts.
#include <QComboBox>
#include <gtest/gtest.h>

#include "core/GallerySettings.h"
#include "editor/CRowquiltPage2.h"
#include "editor/OptionsPageIds.h"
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
    // Writes the lightbox definitions before the app folder is pointed at them, so a page opened
    // by a test finds them complete. The font source is replaced as well, which keeps the expected
    // lists independent of the fonts on the machine.
    void SetUp() override
    {
        // The paths below are joined without a separator, so the folder name has to end in one.
        const std::string app = MakeTempDir("app");
        WriteTextFile(app + "lightbox/prettyPhoto/lightbox.ini", "[init]\nsettings=theme:'dark'\n");
        // The outer quotes are not part of the value: picking this lightbox puts delegate:'a' in
        // the options box. The prettyPhoto line covers the unquoted form.
        WriteTextFile(app + "lightbox/magnificpopup/lightbox.ini",
                      "[init]\nsettings=\"delegate:'a'\"\n");
        // Cycle has a definition file like the other two, yet the page must leave it out of its
        // list. Without this folder the check for its absence would prove nothing.
        WriteTextFile(app + "lightbox/Cycle/lightbox.ini", "[init]\nsettings=x\n");
        SetAppFolder(app);
        // The faces are out of alphabetical order, so the sorted list a test expects cannot come
        // from the order here. Dingbats and Fixed each differ from the accepted faces in one flag,
        // so each is dropped for its own reason.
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
    // Puts back the source saved by SetUp, even when a test has installed another one since. No
    // earlier app folder was saved, so that one goes to a fixed path under the temp root.
    void TearDown() override
    {
        SetFontEnumerationSource(m_previousFonts);
        SetAppFolder(TempRoot() + "app/");
    }

    // Opens the sheet on the Options page, runs body there, then presses OK.
    void OnOptionsPage(TestGallery& g, std::function<void(CPropertySheet&, CRowquiltPage2&)> body)
    {
        // The handler has to be registered before Properties is called, because body runs while
        // that call is still open.
        ModalAnswers answers;
        answers.On(0,
                   [body](CWnd& wnd)
                   {
                       CPropertySheet& sheet = AsSheet(wnd);
                       // A failed ASSERT returns from this lambda alone, so neither body nor OK
                       // would run on the wrong page.
                       ASSERT_TRUE(sheet.SetActivePage(1));
                       // An ASSERT that fails inside body leaves body alone; OK is still pressed
                       // afterwards. The cast relies on the Options page being the second page of
                       // the sheet, index 1.
                       body(sheet, *static_cast<CRowquiltPage2*>(sheet.GetPage(1)));
                       PressSheetButton(sheet, IDOK);
                   });
        // Fields of g are worth checking once this has returned, since OK is what carries the
        // typed values into the gallery.
        g.Properties(nullptr);
    }

    // Gives -1 when nothing is selected, which tests use to tell a value the list does not offer
    // from its first item, 0.
    static int Selection(const CWnd& page, int id)
    {
        return static_cast<CComboBox*>(page.GetDlgItem(id))->GetCurSel();
    }
    // Gives the text of the chosen item, or an empty string when there is none. An item with an
    // empty text would look the same, so use Selection where that matters.
    static CString SelectedText(const CWnd& page, int id)
    {
        auto* combo = static_cast<CComboBox*>(page.GetDlgItem(id));
        CString text;
        // With no selection the index is -1, which is not a position that GetLBText can read.
        if (combo->GetCurSel() >= 0)
            combo->GetLBText(combo->GetCurSel(), text);
        return text;
    }

    // Holds the source that was active before SetUp, for TearDown to restore.
    std::function<std::vector<FontFace>()> m_previousFonts;
};
} // namespace

// Four fields are set here to positions in their lists: filter 3 shows as "blur", caption display
// 2 as "hover" and vertical alignment 2 as "bottom". The other expectations rest on the values a
// fresh TestGallery holds, so changing those changes this test.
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
            EXPECT_EQ(ItemText(page, IDC_ROW_HEIGHT), u"120");
            EXPECT_EQ(ItemText(page, IDC_MARGIN), u"6");
            EXPECT_EQ(ItemText(page, IDC_BORDER), u"-1");
            EXPECT_EQ(ItemText(page, IDC_MAX_ROW_HEIGHT), u"false");
            EXPECT_EQ(Selection(page, IDC_LAST_ROW), 1);
            EXPECT_EQ(static_cast<CButton*>(page.GetDlgItem(IDC_RANDOMIZE))->GetCheck(),
                      BST_CHECKED);
            EXPECT_EQ(SelectedText(page, IDC_FILTER), u"blur");
            EXPECT_EQ(SelectedText(page, IDC_LIGHTBOX), u"magnificpopup");
            // This is the text stored in the gallery. Opening the page must not swap it for the
            // shorter delegate:'a' of the definition file, although that lightbox is the one
            // selected.
            EXPECT_EQ(
                ItemText(page, IDC_LIGHTBOX_OPTIONS),
                u"delegate:'a', type:'image', gallery: {enabled: true, navigateByImgClick: true}");
            EXPECT_EQ(SelectedText(page, IDC_CAPTION_DISPLAY), u"hover");
            EXPECT_EQ(SelectedText(page, IDC_CAPTION_HORIZONTAL_ALIGNMENT), u"center");
            EXPECT_EQ(SelectedText(page, IDC_CAPTION_VERTICAL_ALIGNMENT), u"bottom");
            EXPECT_EQ(SelectedText(page, IDC_CAPTION_FONT_FAMILY), u"Arial");
            EXPECT_EQ(SelectedText(page, IDC_CAPTION_TITLE_SIZE), u"12");
            EXPECT_EQ(SelectedText(page, IDC_CAPTION_DESCRIPTION_SIZE), u"10");
            EXPECT_EQ(SelectedText(page, IDC_LOAD_MORE_FONT_SIZE), u"10");
            EXPECT_EQ(ItemText(page, IDC_CAPTION_ALPHA), u"128");
            EXPECT_EQ(ItemText(page, IDC_IMAGES_PER_PAGE), u"10");
            EXPECT_EQ(ItemText(page, IDC_LOAD_MORE_LABEL), u"Load More...");
            EXPECT_EQ(ItemText(page, IDC_LOAD_MORE_PADDING_X), u"10");
            EXPECT_EQ(ItemText(page, IDC_LOAD_MORE_PADDING_Y), u"6");
            EXPECT_EQ(ItemText(page, IDC_LOAD_MORE_MARGIN), u"10");
            auto* sizes = static_cast<CComboBox*>(page.GetDlgItem(IDC_CAPTION_TITLE_SIZE));
            // The count is asserted first because the next read uses index 25, the last of 26
            // items.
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
            // The names are collected first so that count, first item and absence can each be
            // checked on the whole list.
            std::vector<CString> boxes;
            for (int i = 0; i < page.m_cbLightbox.GetCount(); ++i)
            {
                CString name;
                page.m_cbLightbox.GetLBText(i, name);
                boxes.push_back(name);
            }
            // Guards the access to boxes[0] below.
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes[0], u"(none)");
            // Three entries are "(none)", prettyPhoto and magnificpopup. The order of the last two
            // is left open.
            EXPECT_EQ(boxes.size(), 3u);
            EXPECT_EQ(std::count(boxes.begin(), boxes.end(), CString(u"Cycle")), 0);
            std::vector<CString> fonts;
            for (int i = 0; i < page.m_cbCaptionFont.GetCount(); ++i)
            {
                CString name;
                page.m_cbCaptionFont.GetLBText(i, name);
                fonts.push_back(name);
            }
            // Comparing whole vectors checks the order too: the fonts come sorted by name, and
            // Dingbats and Fixed are gone.
            EXPECT_EQ(fonts, (std::vector<CString>{u"Arial", u"Arial Black", u"DejaVu Sans"}));
        });
}

// The range swhost set allows for a choice is the settings table's; the items are the
// template's. They must name the same positions, or the host could store a choice the page
// cannot show.
TEST_F(OptionsPage, ListsOfferExactlyTheSettingsTablesChoices)
{
    TestGallery g;
    OnOptionsPage(
        g,
        [](CPropertySheet&, CRowquiltPage2& page)
        {
            // The pairs refer to the entries of the settings table instead of copying them, so the
            // limits compared are the ones in use.
            const std::pair<int, const GallerySetting&> lists[] = {
                {IDC_LAST_ROW, setting::m_nLastRow},
                {IDC_FILTER, setting::m_nFilter},
                {IDC_CAPTION_DISPLAY, setting::m_nCaptionDisplay},
                {IDC_CAPTION_HORIZONTAL_ALIGNMENT, setting::m_nCaptionHAlign},
                {IDC_CAPTION_VERTICAL_ALIGNMENT, setting::m_nCaptionVAlign}};
            for (const auto& [id, s] : lists)
            {
                EXPECT_EQ(s.kind, SettingKind::Choice) << s.name;
                EXPECT_EQ(s.low, 0) << s.name;
                // Positions count from 0, so a highest value of 2 needs three items. One item more
                // or fewer fails, and the setting's name in the message tells which list it was.
                EXPECT_EQ(static_cast<CComboBox*>(page.GetDlgItem(id))->GetCount(), s.high + 1)
                    << s.name;
            }
        });
}

// A spin control's id with the lowest and highest value it may reach, both included.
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
            // The border is the one case that starts below zero, as -1 is a value it can hold.
            const SpinCase cases[] = {{IDC_ROW_HEIGHT_SPIN, 0, 9999},
                                      {IDC_MARGIN_SPIN, 0, 999},
                                      {IDC_BORDER_SPIN, -1, 999},
                                      {IDC_CAPTION_ALPHA_SPIN, 0, 255},
                                      {IDC_CAPTION_PADDING_SPIN, 0, 99},
                                      {IDC_IMAGES_PER_PAGE_SPIN, 0, 99},
                                      {IDC_LOAD_MORE_PADDING_X_SPIN, 0, 99},
                                      {IDC_LOAD_MORE_PADDING_Y_SPIN, 0, 99},
                                      {IDC_LOAD_MORE_MARGIN_SPIN, 0, 99}};
            for (const SpinCase& c : cases)
            {
                int lower = 0, upper = 0;
                static_cast<CSpinButtonCtrl*>(page.GetDlgItem(c.spin))->GetRange32(lower, upper);
                EXPECT_EQ(lower, c.lower) << c.spin;
                EXPECT_EQ(upper, c.upper) << c.spin;
            }
            // The border shows -1 and its spin goes no lower.
            EXPECT_EQ(ItemText(page, IDC_BORDER), u"-1");
            // The key goes to the edit box, not to the spin, so this also covers the link between
            // the two. A Down at the limit must not be saved up: the next Up has to give 0, not
            // -1.
            QTest::keyClick(Widget(page, IDC_BORDER), Qt::Key_Down);
            EXPECT_EQ(ItemText(page, IDC_BORDER), u"-1");
            QTest::keyClick(Widget(page, IDC_BORDER), Qt::Key_Up);
            EXPECT_EQ(ItemText(page, IDC_BORDER), u"0");
        });
    // OK stored the 0 that the last key press left in the box.
    EXPECT_EQ(g.m_nBorder, 0);
}

// The ranges limit the spin buttons, not typing: 5000 is above the margin's 999 and 300 above the
// alpha's 255, and both are stored. The spaces around 300 are dropped. The maximum row height is
// kept as text, so "80%" passes unchanged.
TEST_F(OptionsPage, NumbersOutsideTheRangesAreStoredAsTyped)
{
    TestGallery g;
    OnOptionsPage(g,
                  [](CPropertySheet&, CRowquiltPage2& page)
                  {
                      TypeText(page, IDC_MARGIN, "5000");
                      TypeText(page, IDC_CAPTION_ALPHA, " 300 ");
                      TypeText(page, IDC_MAX_ROW_HEIGHT, "80%");
                  });
    EXPECT_EQ(g.m_nMargins, 5000);
    EXPECT_EQ(g.m_nCaptionAlpha, 300);
    EXPECT_EQ(g.m_strMaxRowHeight, u"80%");
}

TEST_F(OptionsPage, AWordInANumberFieldKeepsTheSheetOpen)
{
    TestGallery g;
    // A snapshot of the fields, to show after Cancel that the refused OK stored nothing, not even
    // in part.
    const auto before = g.FieldTexts();
    MessageBoxRecorder boxes;
    ModalAnswers answers;
    // OnOptionsPage does not fit here because it ends with OK, and this sheet has to be left by
    // Cancel after an OK that is refused.
    answers.On(0,
               [&boxes](CWnd& wnd)
               {
                   CPropertySheet& sheet = AsSheet(wnd);
                   ASSERT_TRUE(sheet.SetActivePage(1));
                   CPropertyPage& page = *sheet.GetPage(1);
                   // Two fields are bad, but one message is expected: the exchange stops at the
                   // first failure and does not go on to the next field.
                   TypeText(page, IDC_ROW_HEIGHT, "12a");
                   TypeText(page, IDC_MARGIN, "x");
                   PressSheetButton(sheet, IDOK);
                   // The modal result stays -1 as long as the sheet is open, so this tells a
                   // refused OK from a closing one.
                   EXPECT_EQ(sheet.GetModalResult(), -1);
                   ASSERT_EQ(boxes.shown.size(), 1u);
                   EXPECT_EQ(boxes.shown[0].text, u"Please enter an integer.");
                   // The margin comes first in the exchange, so the focus is there.
                   EXPECT_EQ(Widget(page, IDC_MARGIN)->window()->focusWidget(),
                             Widget(page, IDC_MARGIN));
                   SavePicture(sheet, "options-integer-message");
                   // Leaving the tab is refused too.
                   EXPECT_FALSE(sheet.SetActivePage(0));
                   // Cancel ends the sheet although both bad numbers are still in their boxes;
                   // otherwise there would be no way out without correcting them.
                   PressSheetButton(sheet, IDCANCEL);
               });
    g.Properties(nullptr);
    EXPECT_EQ(g.FieldTexts(), before);
}

// One sheet holds both cases: 7, 17 and "Not Installed" are missing from their lists, while 96 is
// present and shows that the size lookup itself works.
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
                      EXPECT_EQ(Selection(page, IDC_LAST_ROW), -1);
                      EXPECT_EQ(Selection(page, IDC_CAPTION_TITLE_SIZE), -1);
                      EXPECT_EQ(SelectedText(page, IDC_LOAD_MORE_FONT_SIZE), u"96");
                      // The fallback search for "Arial" starts after the first item and wraps
                      // around.
                      EXPECT_EQ(SelectedText(page, IDC_CAPTION_FONT_FAMILY), u"Arial Black");
                  });
    // The last row is stored as the list position, so having no selection is written back as -1
    // and the 7 is lost.
    EXPECT_EQ(g.m_nLastRow, -1);
    // A size is stored as the number in the chosen item, not its position. Without a chosen item
    // there is nothing to store, and 17 survives.
    EXPECT_EQ(g.m_nTitleFontSize, 17);
    EXPECT_EQ(g.m_nLoadMoreFontSize, 96);
    // The box showed "Arial Black", but that was a fallback for display. Without a pick the stored
    // family stays.
    EXPECT_EQ(g.m_strCaptionFont, u"Not Installed");
}

// On a system without the stored family and without Arial the box shows the stored family, and
// only a pick changes the setting.
TEST_F(OptionsPage, AStoredFamilyThatIsNotInstalledIsShownAndKept)
{
    // Replaces the source set by the fixture. The result is ignored because TearDown restores the
    // one saved before SetUp.
    SetFontEnumerationSource(
        [] { return std::vector<FontFace>{{u"DejaVu Sans", true, false}, {u"Noto Serif", true, false}}; });
    // Each pass uses a gallery and a sheet of its own, so the pick in the second cannot be
    // explained by the first.
    for (const bool pick : {false, true})
    {
        TestGallery g;
        g.m_strCaptionFont = u"Verdana";
        OnOptionsPage(g,
                      [pick](CPropertySheet&, CRowquiltPage2& page)
                      {
                          EXPECT_EQ(SelectedText(page, IDC_CAPTION_FONT_FAMILY), u"Verdana");
                          EXPECT_EQ(page.m_cbCaptionFont.GetCount(), 3) << "the two fonts and it";
                          // The position is looked up by name, because the stored family has been
                          // added to the list and may have shifted the others.
                          if (pick)
                              PickComboItem(page, IDC_CAPTION_FONT_FAMILY,
                                            page.m_cbCaptionFont.FindStringExact(-1, u"Noto Serif"));
                      });
        EXPECT_EQ(g.m_strCaptionFont, pick ? u"Noto Serif" : u"Verdana");
    }
}

TEST_F(OptionsPage, PickingFontsAndSizesStoresTheItems)
{
    TestGallery g;
    // Differs from the installed name in case and is just its beginning, yet "DejaVu Sans" has to
    // be selected.
    g.m_strCaptionFont = u"dejavu";
    OnOptionsPage(g,
                  [](CPropertySheet&, CRowquiltPage2& page)
                  {
                      EXPECT_EQ(SelectedText(page, IDC_CAPTION_FONT_FAMILY), u"DejaVu Sans");
                      // Position 0 is "Arial", the first name after sorting.
                      PickComboItem(page, IDC_CAPTION_FONT_FAMILY, 0);
                      // The arguments are positions, not sizes: 12 is the item 20, 0 is 6 and 25
                      // is 96. Storing the position by mistake would therefore show in the checks
                      // below.
                      PickComboItem(page, IDC_CAPTION_TITLE_SIZE, 12);
                      PickComboItem(page, IDC_CAPTION_DESCRIPTION_SIZE, 0);
                      PickComboItem(page, IDC_LOAD_MORE_FONT_SIZE, 25);
                  });
    EXPECT_EQ(g.m_strCaptionFont, u"Arial");
    EXPECT_EQ(g.m_nTitleFontSize, 20);
    EXPECT_EQ(g.m_nDescriptionFontSize, 6);
    EXPECT_EQ(g.m_nLoadMoreFontSize, 96);
}

TEST_F(OptionsPage, StoredLightboxNameIsFoundIgnoringCaseAndKept)
{
    TestGallery g;
    // Differs from the folder name prettyPhoto in case alone. The list shows its own spelling, but
    // OK without a pick must leave the stored one.
    g.m_strLightbox = u"prettyphoto";
    g.m_strLightboxOptions = u"mine";
    OnOptionsPage(g,
                  [](CPropertySheet&, CRowquiltPage2& page)
                  {
                      EXPECT_EQ(SelectedText(page, IDC_LIGHTBOX), u"prettyPhoto");
                      EXPECT_EQ(ItemText(page, IDC_LIGHTBOX_OPTIONS), u"mine");
                  });
    EXPECT_EQ(g.m_strLightbox, u"prettyphoto");
    EXPECT_EQ(g.m_strLightboxOptions, u"mine");

    // The same gallery is opened again with a name that has no definition. The box falls back to
    // "(none)", and OK must not write that back.
    g.m_strLightbox = u"gone";
    OnOptionsPage(g, [](CPropertySheet&, CRowquiltPage2& page)
                  { EXPECT_EQ(SelectedText(page, IDC_LIGHTBOX), u"(none)"); });
    EXPECT_EQ(g.m_strLightbox, u"gone");
}

TEST_F(OptionsPage, PickingALightboxReplacesOnlyTheOptionsText)
{
    TestGallery g;
    g.m_strLightboxOptions = u"typed before";
    OnOptionsPage(g,
                  [](CPropertySheet&, CRowquiltPage2& page)
                  {
                      // Both texts are typed before the pick. If picking a lightbox filled the
                      // page again from the gallery, they would be lost.
                      TypeText(page, IDC_MARGIN, "33");
                      TypeText(page, IDC_LOAD_MORE_LABEL, "More");
                      const int pretty = page.m_cbLightbox.FindStringExact(-1, u"prettyPhoto");
                      const int magnific = page.m_cbLightbox.FindStringExact(-1, u"magnificpopup");
                      // The first pick replaces "typed before" with the text from the definition
                      // file; margin and label must keep what was typed.
                      PickComboItem(page, IDC_LIGHTBOX, pretty);
                      EXPECT_EQ(ItemText(page, IDC_LIGHTBOX_OPTIONS), u"theme:'dark'");
                      EXPECT_EQ(ItemText(page, IDC_MARGIN), u"33");
                      EXPECT_EQ(ItemText(page, IDC_LOAD_MORE_LABEL), u"More");
                      PickComboItem(page, IDC_LIGHTBOX, magnific);
                      EXPECT_EQ(ItemText(page, IDC_LIGHTBOX_OPTIONS), u"delegate:'a'");
                      // Position 0 is "(none)", which has no definition, so the options box is
                      // emptied.
                      PickComboItem(page, IDC_LIGHTBOX, 0);
                      EXPECT_EQ(ItemText(page, IDC_LIGHTBOX_OPTIONS), u"");
                      // Serves as a marker. The signal sent next names position 0 again; if it
                      // were handled as a new choice, the box would be emptied as above.
                      TypeText(page, IDC_LIGHTBOX_OPTIONS, "kept");
                      // Choosing the item that is already chosen changes nothing.
                      emit qobject_cast<QComboBox*>(Widget(page, IDC_LIGHTBOX))->activated(0);
                      EXPECT_EQ(ItemText(page, IDC_LIGHTBOX_OPTIONS), u"kept");
                  });
    EXPECT_EQ(g.m_strLightbox, u"(none)");
    // The text typed after the last pick is what counts on OK, not the empty text the pick had
    // set.
    EXPECT_EQ(g.m_strLightboxOptions, u"kept");
    EXPECT_EQ(g.m_nMargins, 33);
    EXPECT_EQ(g.m_strLoadMoreLabel, u"More");
}

TEST_F(OptionsPage, PickingALightboxWhileANumberIsBadKeepsWhatWasTyped)
{
    TestGallery g;
    MessageBoxRecorder boxes;
    ModalAnswers answers;
    answers.On(0,
               [](CWnd& wnd)
               {
                   CPropertySheet& sheet = AsSheet(wnd);
                   ASSERT_TRUE(sheet.SetActivePage(1));
                   CPropertyPage& page = *sheet.GetPage(1);
                   // Makes the pick below run into a number that cannot be read.
                   TypeText(page, IDC_ROW_HEIGHT, "12a");
                   TypeText(page, IDC_LOAD_MORE_LABEL, "Typed label");
                   // The pick has to go through although the row height is bad: the new options
                   // appear, and "12a" and the label stay as typed.
                   PickComboItem(page, IDC_LIGHTBOX,
                                 static_cast<CComboBox*>(page.GetDlgItem(IDC_LIGHTBOX))
                                     ->FindStringExact(-1, u"prettyPhoto"));
                   EXPECT_EQ(ItemText(page, IDC_ROW_HEIGHT), u"12a");
                   EXPECT_EQ(ItemText(page, IDC_LOAD_MORE_LABEL), u"Typed label");
                   EXPECT_EQ(ItemText(page, IDC_LIGHTBOX_OPTIONS), u"theme:'dark'");
                   // Corrects the number so that OK is accepted.
                   TypeText(page, IDC_ROW_HEIGHT, "90");
                   PressSheetButton(sheet, IDOK);
               });
    g.Properties(nullptr);
    // The single message comes from the pick, since the row height was already 90 when OK was
    // pressed.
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
                   PickComboItem(*sheet.GetPage(1), IDC_LIGHTBOX, 0);
                   // Leaving a tab is a point where its values are checked, as the test with a bad
                   // number shows. The change to the first tab succeeds here, and Cancel must
                   // still discard the picked lightbox.
                   ASSERT_TRUE(sheet.SetActivePage(0));
                   PressSheetButton(sheet, IDCANCEL);
               });
    g.Properties(nullptr);
    // All field texts are compared, so a change to the options text would be noticed as well as
    // one to the name.
    EXPECT_EQ(g.FieldTexts(), before);
}
