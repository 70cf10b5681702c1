// The property sheet: copies in, copies back only on OK, Help on both pages.
#include <gtest/gtest.h>

#include "core/RowquiltModule.h"
#include "editor/CAddImageDlg.h"
#include "editor/CRowquiltPage1.h"
#include "editor/CRowquiltPage2.h"
#include "editor/ImageItemDlgIds.h"
#include "editor/ImagesPageIds.h"
#include "editor/OpenHelpDocument.h"
#include "editor/OptionsPageIds.h"
#include "tests/editor/EditorTestSupport.h"

namespace
{
// A gallery away from the defaults, with values the Options page could not show (last row 7,
// title size 17), so that any write-back through the page's controls would show.
void FillGallery(TestGallery& g)
{
    // The entries differ in which fields are filled: this one has all five, with a line break
    // inside the description, the second has a path and a title, and the third has a target behind
    // two empty fields. A split or join that drops empty fields would shift "_top".
    g.m_arrImages.Add(u"/pics/sea.jpg|Sea|Two\r\nlines|page2.html|_blank");
    g.m_arrImages.Add(u"/pics/sky.jpg|Sky|||");
    g.m_arrImages.Add(u"/pics/hill.jpg|Hill|||_top");
    g.m_nMargins = 5000;
    g.m_nLastRow = 7;
    g.m_nTitleFontSize = 17;
    g.m_strCaptionFont = u"No Such Font";
    g.m_strLightbox = u"notinstalled";
    g.m_strLightboxOptions = u"a:1";
    g.m_clrCaptionText = 0x00123456;
}

// The cast is unchecked, so it holds only while the images page is page 0 of the sheet. A change
// in the page order has to be followed here.
CRowquiltPage1& ImagesPage(CWnd& sheet)
{
    return *static_cast<CRowquiltPage1*>(AsSheet(sheet).GetPage(0));
}
} // namespace

TEST(PropertySheet, ShowsTwoPagesWithHelpAndNoApply)
{
    TestGallery g;
    ModalAnswers answers;
    answers.On(0,
               [](CWnd& wnd)
               {
                   CPropertySheet& sheet = AsSheet(wnd);
                   CString caption;
                   sheet.GetWindowText(caption);
                   EXPECT_EQ(caption, u"Rowquilt Pro");
                   // Comparing the masked value with the mask itself demands both bits. A plain
                   // test for non-zero would pass with one of them missing.
                   EXPECT_EQ(sheet.m_psh.dwFlags & 0x280, 0x280u);
                   // This is an ASSERT because the lines below use GetPage(1), which needs a
                   // second page.
                   ASSERT_EQ(sheet.GetPageCount(), 2);
                   EXPECT_EQ(sheet.GetActiveIndex(), 0);
                   EXPECT_EQ(sheet.GetPage(0)->GetCaption(), u"Images");
                   EXPECT_EQ(sheet.GetPage(1)->GetCaption(), u"Options");
                   EXPECT_TRUE(sheet.GetPage(0)->GetPSP().dwFlags & PSP_HASHELP);
                   EXPECT_TRUE(sheet.GetPage(1)->GetPSP().dwFlags & PSP_HASHELP);
                   CWnd* apply = sheet.GetDlgItem(ID_APPLY_NOW);
                   EXPECT_TRUE(!apply || !apply->IsWindowVisible());
                   ASSERT_NE(sheet.GetDlgItem(IDHELP), nullptr);
                   EXPECT_TRUE(sheet.GetDlgItem(IDHELP)->IsWindowEnabled());
                   SavePicture(sheet, "sheet-images-default");
               });
    g.Properties(nullptr);
    // The checks above sit in a handler, so they would be skipped without a sound if the sheet did
    // not open. The count turns that into a failure.
    EXPECT_EQ(answers.Opened(0), 1);
}

TEST(PropertySheet, CancelLeavesTheGalleryAsItWas)
{
    TestGallery g;
    FillGallery(g);
    const auto before = g.FieldTexts();
    ModalAnswers answers;
    answers.On(0,
               [](CWnd& wnd)
               {
                   CPropertySheet& sheet = AsSheet(wnd);
                   CRowquiltPage1& images = ImagesPage(wnd);
                   // Both pages are changed before Cancel: the list loses an entry here, then the
                   // margin goes from 5000 to 12 and another lightbox is picked. A write to the
                   // gallery at any of these steps would show in the comparison with before.
                   images.m_lstImages.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
                   Click(images, IDC_REMOVE);
                   Click(images, IDC_MOVE_DOWN);
                   ASSERT_TRUE(sheet.SetActivePage(1));
                   CPropertyPage& options = *sheet.GetPage(1);
                   TypeText(options, IDC_MARGIN, "12");
                   PickComboItem(options, IDC_LIGHTBOX, 0);
                   SavePicture(sheet, "sheet-cancel-options");
                   PressSheetButton(sheet, IDCANCEL);
               });
    g.Properties(nullptr);
    EXPECT_EQ(g.FieldTexts(), before);
}

TEST(PropertySheet, OkWithoutOpeningOptionsKeepsEverySetting)
{
    TestGallery g;
    FillGallery(g);
    const auto before = g.FieldTexts();
    ModalAnswers answers;
    // OK is pressed while the Options page has not been made active, so its settings, 7 and 17
    // among them, must come back from the copies taken when the sheet opened.
    answers.On(0, [](CWnd& wnd) { PressSheetButton(wnd, IDOK); });
    g.Properties(nullptr);
    EXPECT_EQ(g.FieldTexts(), before);
}

TEST(PropertySheet, OkAfterVisitingOptionsKeepsValuesTheControlsCannotShow)
{
    TestGallery g;
    FillGallery(g);
    // Last row gets 2 in place of 7 here. The title size 17, the font and the lightbox name keep
    // their odd values, and they must survive the Options page being shown and then confirmed
    // unchanged.
    g.m_nLastRow = 2;
    const auto before = g.FieldTexts();
    ModalAnswers answers;
    answers.On(0,
               [](CWnd& wnd)
               {
                   ASSERT_TRUE(AsSheet(wnd).SetActivePage(1));
                   PressSheetButton(wnd, IDOK);
               });
    g.Properties(nullptr);
    EXPECT_EQ(g.FieldTexts(), before);
}

TEST(PropertySheet, ShortEntriesComeBackWithAllFiveFields)
{
    TestGallery g;
    g.m_arrImages.Add(u"a.jpg");
    g.m_arrImages.Add(u"b.jpg|B");
    ModalAnswers answers;
    answers.On(0,
               [](CWnd& wnd)
               {
                   CRowquiltPage1& images = ImagesPage(wnd);
                   EXPECT_EQ(images.m_lstImages.GetItemText(0, 0), u"a.jpg");
                   // The missing fields of "a.jpg" must read as empty texts in columns 1 to 4.
                   for (int column = 1; column < 5; ++column)
                       EXPECT_EQ(images.m_lstImages.GetItemText(0, column), u"");
                   EXPECT_EQ(images.m_lstImages.GetItemText(1, 1), u"B");
                   PressSheetButton(wnd, IDOK);
               });
    g.Properties(nullptr);
    ASSERT_EQ(g.m_arrImages.GetSize(), 2);
    // A full entry has four separators. "a.jpg" has none and gains four; "b.jpg|B" has one and
    // gains three.
    EXPECT_EQ(g.m_arrImages[0], u"a.jpg||||");
    EXPECT_EQ(g.m_arrImages[1], u"b.jpg|B|||");
}

TEST(PropertySheet, ReorderingAndRemovingAllReachTheGallery)
{
    TestGallery g;
    FillGallery(g);
    ModalAnswers answers;
    answers.On(0,
               [](CWnd& wnd)
               {
                   CRowquiltPage1& images = ImagesPage(wnd);
                   // Row 2 is the hill entry. One step up puts it at index 1 and pushes sky to
                   // index 2, while sea stays at 0.
                   images.m_lstImages.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
                   Click(images, IDC_MOVE_UP);
                   PressSheetButton(wnd, IDOK);
               });
    g.Properties(nullptr);
    ASSERT_EQ(g.m_arrImages.GetSize(), 3);
    EXPECT_EQ(g.m_arrImages[1], u"/pics/hill.jpg|Hill|||_top");
    EXPECT_EQ(g.m_arrImages[2], u"/pics/sky.jpg|Sky|||");

    // A second handler for the same id: the next call of Properties has to run this one. It starts
    // from the three entries the first round left behind.
    answers.On(0,
               [](CWnd& wnd)
               {
                   Click(ImagesPage(wnd), IDC_REMOVE_ALL);
                   PressSheetButton(wnd, IDOK);
               });
    g.Properties(nullptr);
    EXPECT_EQ(g.m_arrImages.GetSize(), 0);
}

TEST(PropertySheet, TitleCaseAloneMakesTheListsDiffer)
{
    TestGallery g;
    g.m_arrImages.Add(u"/pics/sky.jpg|Sky|||");
    ModalAnswers answers;
    // This handler runs inside the sheet's own: the click on IDC_EDIT opens the dialog, which is
    // answered here before the sheet is confirmed. Both must be registered before Properties is
    // called.
    answers.On(CAddImageDlg::IDD,
               [](CWnd& dlg)
               {
                   // "Sky" and "SKY" are equal when case is ignored. A comparison of that kind
                   // would take the list for unchanged and lose the edit.
                   TypeText(dlg, IDC_TITLE, "SKY");
                   Click(dlg, IDOK);
               });
    answers.On(0,
               [](CWnd& wnd)
               {
                   CRowquiltPage1& images = ImagesPage(wnd);
                   images.m_lstImages.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
                   Click(images, IDC_EDIT);
                   PressSheetButton(wnd, IDOK);
               });
    g.Properties(nullptr);
    ASSERT_EQ(g.m_arrImages.GetSize(), 1);
    EXPECT_EQ(g.m_arrImages[0], u"/pics/sky.jpg|SKY|||");
}

TEST(PropertySheet, EmptyGalleryStaysEmptyAndOptionsShowTheDefaults)
{
    TestGallery g;
    const auto before = g.FieldTexts();
    ModalAnswers answers;
    answers.On(0,
               [](CWnd& wnd)
               {
                   CPropertySheet& sheet = AsSheet(wnd);
                   EXPECT_EQ(ImagesPage(wnd).m_lstImages.GetItemCount(), 0);
                   ASSERT_TRUE(sheet.SetActivePage(1));
                   CPropertyPage& options = *sheet.GetPage(1);
                   // Opening the page puts the defaults into controls as text, and OK follows. The
                   // values 120, -1 and "false" must therefore come through the trip to text and
                   // back unchanged, as the comparison with before demands.
                   EXPECT_EQ(ItemText(options, IDC_ROW_HEIGHT), u"120");
                   EXPECT_EQ(ItemText(options, IDC_BORDER), u"-1");
                   EXPECT_EQ(ItemText(options, IDC_MAX_ROW_HEIGHT), u"false");
                   EXPECT_EQ(ItemText(options, IDC_LOAD_MORE_LABEL), u"Load More...");
                   PressSheetButton(wnd, IDOK);
               });
    g.Properties(nullptr);
    EXPECT_EQ(g.FieldTexts(), before);
}

TEST(PropertySheet, HelpOnEitherPageOpensTheGuideAndKeepsTheSheetOpen)
{
    TestGallery g;
    // The recorder must exist before Help is pressed. It keeps a pair of verb and file for each
    // request to open something.
    ShellOpenRecorder shell;
    ModalAnswers answers;
    answers.On(0,
               [](CWnd& wnd)
               {
                   CPropertySheet& sheet = AsSheet(wnd);
                   PressSheetButton(sheet, IDHELP);
                   ASSERT_TRUE(sheet.SetActivePage(1));
                   PressSheetButton(sheet, IDHELP);
                   // The result is still -1 after two Help presses, which tells that Help did not
                   // end the modal loop. The sheet is then closed by OK.
                   EXPECT_EQ(sheet.GetModalResult(), -1);
                   EXPECT_TRUE(sheet.IsWindowVisible());
                   PressSheetButton(sheet, IDOK);
               });
    g.Properties(nullptr);
    ASSERT_EQ(shell.opened.size(), 2u);
    for (const auto& [verb, file] : shell.opened)
    {
        EXPECT_EQ(verb, u"open");
        EXPECT_EQ(file, GetHelpDocumentPath());
    }
}

TEST(HelpDocument, IsThePdfBesideTheModuleNamedLikeIt)
{
    const CString path = GetHelpDocumentPath();
    EXPECT_EQ(path.Right(4), u".pdf");
    const CString module = AfxGetModuleFileName(RowquiltModule());
    // Taking slash + 1 characters keeps the separator: for "/a/b" the slash is at 2 and Left(3)
    // gives "/a/". Both paths are cut at the module's slash, so a document in another folder would
    // differ.
    const int slash = module.ReverseFind(u'/');
    EXPECT_EQ(path.Left(slash + 1), module.Left(slash + 1));
}
