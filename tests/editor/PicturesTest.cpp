// Pictures of the sheet's two pages and the image dialog at two screen resolutions, for people
// to look at (labels whole, nothing overlapping) and for the user guide.
#include <gtest/gtest.h>

#include "editor/CAddImageDlg.h"
#include "editor/CRowquiltPage1.h"
#include "tests/editor/EditorTestSupport.h"

namespace
{
// Each name becomes an entry of five fields split by "|". "harbour" gives
// "/home/user/pictures/harbour.jpg|harbour|||", so title and file name agree and the last three
// fields stay empty.
void FillDemo(TestGallery& g)
{
    const char16_t* names[] = {u"harbour", u"lighthouse", u"dunes",
                               u"market",  u"old-town",   u"pier"};
    for (const char16_t* name : names)
        g.m_arrImages.Add(CString(u"/home/user/pictures/") + name + u".jpg|" + name + u"|||");
}
} // namespace

class Pictures : public ::testing::TestWithParam<int>
{
};

TEST_P(Pictures, PagesAndImageDialog)
{
    const int dpi = GetParam();
    ScreenDpi screen(dpi);
    const std::string app = testing_support::MakeTempDir("pictures-app");
    testing_support::WriteTextFile(app + "lightbox/magnificpopup/lightbox.ini",
                                   "[init]\nsettings=x\n");
    testing_support::WriteTextFile(app + "lightbox/glightbox/lightbox.ini", "[init]\nsettings=x\n");
    testing_support::SetAppFolder(app);
    // The call returns the source it replaces, kept in fonts and put back at the end. With a fixed
    // list the pictures do not depend on the fonts installed on the machine.
    const auto fonts = SetFontEnumerationSource(
        [] {
            return std::vector<FontFace>{{u"Arial"}, {u"Georgia"}, {u"Verdana"}, {u"DejaVu Sans"}};
        });
    const std::string suffix = "-" + std::to_string(dpi) + "dpi";
    TestGallery g;
    FillDemo(g);
    ModalAnswers answers;
    answers.On(CAddImageDlg::IDD, [&suffix](CWnd& dlg) { SavePicture(dlg, "add-image" + suffix); });
    answers.On(0,
               [&suffix](CWnd& wnd)
               {
                   CPropertySheet& sheet = AsSheet(wnd);
                   auto& images = *static_cast<CRowquiltPage1*>(sheet.GetPage(0));
                   // Row 1 is the entry that the SetAt below fills in all five fields, so the
                   // dialog opened from it has something to show everywhere.
                   images.m_lstImages.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED,
                                                   LVIS_SELECTED | LVIS_FOCUSED);
                   SavePicture(sheet, "page-images" + suffix);
                   Click(images, 5013);
                   ASSERT_TRUE(sheet.SetActivePage(1));
                   SavePicture(sheet, "page-options" + suffix);
                   PressSheetButton(sheet, IDCANCEL);
               });
    g.m_arrImages.SetAt(
        1, u"/home/user/pictures/lighthouse.jpg|Lighthouse|The old lighthouse at dusk.|"
           u"https://example.org/lighthouse|_blank");
    g.Properties(nullptr);
    // The font source and the application folder outlive the test, so both are set back before the
    // next resolution or another test runs. A failed ASSERT in a handler leaves just that handler,
    // so these lines are still reached.
    SetFontEnumerationSource(fonts);
    testing_support::SetAppFolder(testing_support::TempRoot() + "app/");
    EXPECT_EQ(answers.Opened(CAddImageDlg::IDD), 1);
}

// The value ends up in the file names, as in "add-image-96dpi" and "add-image-144dpi", so the
// second run does not overwrite the first one's pictures.
INSTANTIATE_TEST_SUITE_P(Dpi, Pictures, ::testing::Values(96, 144));
