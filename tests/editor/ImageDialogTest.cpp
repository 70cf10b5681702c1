// The image dialog: the link type worked out from the URL, the page picker, browse and OK.
#include <QApplication>
#include <QComboBox>
#include <gtest/gtest.h>

#include "editor/CAddImageDlg.h"
#include "editor/CSelectPageDlg.h"
#include "editor/ImageItemDlgIds.h"
#include "platform/ui/QtAccess.h"
#include "platform/ui/controls/CComboBox.h"
#include "sitexml/CXmlDocument.h"
#include "tests/editor/EditorTestSupport.h"

namespace
{
// The order matters: a test walks to Home as the root's third child, after Docs and About-Us. The
// leading ./ matters too, since a link case looks for exactly that URL.
const char16_t kSite[] =
    u"<site><folder name=\"Docs\"><page name=\"Intro\" url=\"intro.html\"/></folder>"
    u"<page name=\"About-Us\" url=\"./about-us.html\"/><page name=\"Home\" "
    u"url=\"index.html\"/></site>";

// The address row as the dialog first shows it, read before the body acts, together with what
// DoModal returned at the end.
struct DialogRun
{
    INT_PTR result = 0;
    bool pageMode = false;
    CString label;
    CString pageField;
    CString address;
    // Neither an item index nor the -1 of an empty selection, so a dialog whose answer did not run
    // cannot pass for one that did.
    int linkType = -2;
};

// Opens the dialog for an entry, looks at its address row, lets body act, and reports.
DialogRun RunDialog(CAddImageDlg& dlg, std::function<void(CAddImageDlg&)> body,
                    const char* picture = nullptr)
{
    DialogRun run;
    // Lives for this one run. The cast in the answer holds because the answer is registered under
    // the template id of CAddImageDlg itself.
    ModalAnswers answers;
    answers.On(CAddImageDlg::IDD,
               [&](CWnd& wnd)
               {
                   auto& d = static_cast<CAddImageDlg&>(wnd);
                   run.pageMode = d.GetDlgItem(IDC_PAGE)->IsWindowVisible();
                   // Two sets of controls share the address row: the page field with its Select
                   // button, or the URL combo box. These two checks make sure that exactly one set
                   // is visible, in whichever mode the dialog opens.
                   EXPECT_EQ(run.pageMode, bool(d.GetDlgItem(IDC_SELECT)->IsWindowVisible()));
                   EXPECT_NE(run.pageMode, bool(d.GetDlgItem(IDC_URL)->IsWindowVisible()));
                   run.label = ItemText(d, IDC_ADDRESS_LABEL);
                   run.pageField = ItemText(d, IDC_PAGE);
                   run.address = ItemText(d, IDC_URL);
                   run.linkType = static_cast<CComboBox*>(d.GetDlgItem(IDC_LINK_TO))->GetCurSel();
                   if (picture)
                       SavePicture(d, picture);
                   body(d);
               });
    run.result = dlg.DoModal();
    return run;
}

// Counts the remembered addresses through a dialog of its own, as the address list shows them. OK
// is not pressed, so the counting confirms no address.
int HistoryCount()
{
    int count = -1;
    CAddImageDlg dlg;
    RunDialog(dlg, [&count](CAddImageDlg& d)
              { count = static_cast<CComboBox*>(d.GetDlgItem(IDC_URL))->GetCount(); });
    return count;
}
} // namespace

// An empty URL counts as a link to a page, type 1. The prompt in the page field is display text
// and must not come back as the URL.
TEST(ImageDialog, NewImageOpensInPageModeAndStoresAnEmptyUrl)
{
    CXmlDocument site;
    site.Parse(kSite);
    CAddImageDlg dlg;
    dlg.m_pSiteStructure = &site;
    const DialogRun run = RunDialog(
        dlg,
        [](CAddImageDlg& d)
        {
            EXPECT_EQ(CWnd::GetFocus(), d.GetDlgItem(IDC_IMAGE));
            Click(d, IDOK);
        },
        "add-image-new");
    EXPECT_EQ(run.result, IDOK);
    EXPECT_TRUE(run.pageMode);
    EXPECT_EQ(run.label, u"&Page:");
    EXPECT_EQ(run.pageField, u"Click 'Select' to choose a page");
    EXPECT_EQ(run.linkType, 1);
    EXPECT_EQ(dlg.m_strURL, u"");
}

TEST(ImageDialog, SwitchingToAWebAddressOffersTheSchemeWhichIsNotRemembered)
{
    // Remembered addresses outlast a dialog, so earlier tests may have left some; the test
    // compares two counts instead of expecting a fixed number.
    const int before = HistoryCount();
    CAddImageDlg dlg;
    RunDialog(dlg,
              [](CAddImageDlg& d)
              {
                  PickComboItem(d, IDC_LINK_TO, 0);
                  EXPECT_EQ(ItemText(d, IDC_URL), u"http://");
                  EXPECT_EQ(ItemText(d, IDC_ADDRESS_LABEL), u"&URL:");
                  EXPECT_TRUE(d.GetDlgItem(IDC_URL)->IsWindowVisible());
                  EXPECT_FALSE(d.GetDlgItem(IDC_PAGE)->IsWindowVisible());
                  Click(d, IDOK);
              });
    // The bare scheme is stored as the entry's URL although it is kept out of the remembered list.
    EXPECT_EQ(dlg.m_strURL, u"http://");
    EXPECT_EQ(HistoryCount(), before);
}

TEST(ImageDialog, TypedWebAddressIsRememberedAndOfferedNextTime)
{
    CAddImageDlg dlg;
    dlg.m_strURL = u"https://example.org/one";
    RunDialog(dlg,
              [](CAddImageDlg& d)
              {
                  TypeText(d, IDC_URL, "https://example.org/two");
                  Click(d, IDOK);
              });
    EXPECT_EQ(dlg.m_strURL, u"https://example.org/two");
    // A second dialog object with no URL of its own, so the address can reach its list only by
    // having been remembered.
    CAddImageDlg next;
    bool offered = false;
    RunDialog(next,
              [&offered](CAddImageDlg& d)
              {
                  // The search from -1 covers the whole list and gives a negative result when
                  // there is no exact match.
                  offered = static_cast<CComboBox*>(d.GetDlgItem(IDC_URL))
                                ->FindStringExact(-1, u"https://example.org/two") >= 0;
              });
    EXPECT_TRUE(offered);
}

// One URL and the address row it must produce. The label tells three states apart: &Page: for a
// page of the site, &URL: for a web address, and URL: without a mnemonic for a file the site does
// not list. In that last state the link type is still 1, though the address field is shown.
struct LinkCase
{
    const char* name;
    const char16_t* url;
    bool pageMode;
    const char16_t* label;
    int linkType;
    const char16_t* shown; // the page field in page mode, the address otherwise
};

class ImageDialogLinks : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(ImageDialogLinks, LinkTypeComesFromTheUrl)
{
    const LinkCase& c = GetParam();
    CXmlDocument site;
    site.Parse(kSite);
    CAddImageDlg dlg;
    dlg.m_pSiteStructure = &site;
    dlg.m_strURL = c.url;
    // The temporary picture name lives until the end of this full expression, which is long enough
    // because the picture is saved inside the call.
    const DialogRun run = RunDialog(
        dlg, [](CAddImageDlg& d) { Click(d, IDOK); }, (std::string("add-image-") + c.name).c_str());
    EXPECT_EQ(run.pageMode, c.pageMode);
    EXPECT_EQ(run.label, c.label);
    EXPECT_EQ(run.linkType, c.linkType);
    EXPECT_EQ(c.pageMode ? run.pageField : run.address, c.shown);
    // OK without any edit must give back the URL exactly as it came in. For ./about-us.html the
    // field shows about-us, yet the ./ and the extension have to survive.
    EXPECT_EQ(dlg.m_strURL, c.url);
}

// The case names become part of the test names, where gtest takes only letters, digits and
// underscores and needs them to be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageDialogLinks,
    ::testing::Values(
        LinkCase{"web", u"http://example.org/a.html", false, u"&URL:", 0,
                 u"http://example.org/a.html"},
        LinkCase{"pageOfTheSite", u"./about-us.html", true, u"&Page:", 1, u"about-us"},
        LinkCase{"pageNotInTheSite", u"./gone.html", false, u"URL:", 1, u"./gone.html"},
        LinkCase{"plainFileName", u"news.html", false, u"URL:", 1, u"news.html"}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(ImageDialog, PickingAPageKeepsTheTypedTitle)
{
    CXmlDocument site;
    site.Parse(kSite);
    CAddImageDlg dlg;
    dlg.m_pSiteStructure = &site;
    dlg.m_strTitle = u"Old";
    ModalAnswers answers;
    // Both answers sit in one object because the dialogs nest: the picker opens and ends within
    // the click on Select, while the image dialog's answer is still running.
    answers.On(CSelectPageDlg::IDD,
               [](CWnd& wnd)
               {
                   auto& picker = static_cast<CSelectPageDlg&>(wnd);
                   EXPECT_EQ(picker.m_strPage, u"Click 'Select' to choose a page");
                   HTREEITEM root = picker.m_treePages.GetRootItem();
                   // From the root's first child, Docs, two steps along the siblings lead past
                   // About-Us to Home.
                   HTREEITEM home =
                       picker.m_treePages.GetNextSiblingItem(picker.m_treePages.GetNextSiblingItem(
                           picker.m_treePages.GetChildItem(root)));
                   ASSERT_EQ(picker.m_treePages.GetItemText(home), u"Home");
                   picker.m_treePages.SelectItem(home);
                   Click(picker, IDOK);
               });
    answers.On(CAddImageDlg::IDD,
               [](CWnd& d)
               {
                   // Typed before the page is picked, so that a picker overwriting the title with
                   // the page's name would be noticed.
                   TypeText(d, IDC_TITLE, "Typed");
                   Click(d, IDC_SELECT);
                   EXPECT_EQ(ItemText(d, IDC_PAGE), u"Home");
                   EXPECT_EQ(ItemText(d, IDC_TITLE), u"Typed");
                   SavePicture(d, "add-image-page-chosen");
                   Click(d, IDOK);
               });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(answers.Opened(CSelectPageDlg::IDD), 1);
    EXPECT_EQ(dlg.m_strTitle, u"Typed");
    // The field shows the page's name, Home, but what is stored is that page's url from the site.
    EXPECT_EQ(dlg.m_strURL, u"index.html");
}

TEST(ImageDialog, BrowseReplacesThePathAndLeavesTheTitle)
{
    FileDialogAnswer files({u"/pics/chosen.png"});
    CAddImageDlg dlg;
    dlg.m_strImage = u"/pics/old.png";
    RunDialog(dlg,
              [](CAddImageDlg& d)
              {
                  Click(d, IDC_BROWSE);
                  EXPECT_EQ(ItemText(d, IDC_IMAGE), u"/pics/chosen.png");
                  Click(d, IDOK);
              });
    ASSERT_EQ(files.requests.size(), 1u);
    // Browse fills a single path field, so it asks for one file, unlike adding with Shift on the
    // Images page.
    EXPECT_FALSE(files.requests[0].multiSelect);
    EXPECT_EQ(files.requests[0].filters.size(), 5u);
    EXPECT_EQ(dlg.m_strImage, u"/pics/chosen.png");
    // The title was empty and stays so: browsing derives none from chosen.png.
    EXPECT_EQ(dlg.m_strTitle, u"");
}

TEST(ImageDialog, DescriptionKeepsItsLineBreaksAndCancelChangesNothing)
{
    CAddImageDlg dlg;
    // The text passes through a Qt edit control on its way, and must come back with \r\n rather
    // than a lone \n.
    dlg.m_strDescription = u"one\r\ntwo";
    dlg.m_strTarget = u"_parent";
    RunDialog(dlg,
              [](CAddImageDlg& d)
              {
                  EXPECT_EQ(static_cast<CComboBox*>(d.GetDlgItem(IDC_TARGET))->GetCurSel(), 2);
                  Click(d, IDOK);
              });
    EXPECT_EQ(dlg.m_strDescription, u"one\r\ntwo");
    EXPECT_EQ(dlg.m_strTarget, u"_parent");

    CAddImageDlg cancelled;
    cancelled.m_strTitle = u"Kept";
    const DialogRun run = RunDialog(cancelled,
                                    [](CAddImageDlg& d)
                                    {
                                        // The typed title is in the control when Cancel is
                                        // pressed; the dialog's member must keep its old value.
                                        TypeText(d, IDC_TITLE, "Lost");
                                        Click(d, IDCANCEL);
                                    });
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_EQ(cancelled.m_strTitle, u"Kept");
}

namespace
{
// The widget that has the focus after Alt and the key, pressed from the Title field.
QWidget* FocusAfterAlt(CAddImageDlg& d, Qt::Key key)
{
    QWidget* window = AfxWidgetFromHandle(d.m_hWnd)->window();
    // Qt delivers mnemonics and reports a focus widget only for the active window, so the dialog's
    // window is made active before any key is sent.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QWidget* title = AfxWidgetFromHandle(d.GetDlgItem(IDC_TITLE)->m_hWnd);
    // Starting from a field outside the address row makes sure that a focus found there was moved
    // by the key.
    title->setFocus();
    QTest::keyClick(title, key, Qt::AltModifier);
    return QApplication::focusWidget();
}
} // namespace

// The address row's label gets its mnemonic only when the dialog sets its text; it still moves
// the focus to the field it labels, the shown one of the two that share the row.
TEST(ImageDialog, TheAddressLabelsMnemonicMovesTheFocus)
{
    CXmlDocument site;
    site.Parse(kSite);
    // One case per mode: the empty URL gives the page field and Alt+P, the web address gives the
    // URL box and Alt+U.
    const struct
    {
        const char16_t* url;
        Qt::Key key;
        const char16_t* label;
        int field;
    } cases[] = {{u"", Qt::Key_P, u"&Page:", IDC_PAGE},
                 {u"https://example.org/", Qt::Key_U, u"&URL:", IDC_URL}};
    for (const auto& c : cases)
    {
        CAddImageDlg dlg;
        dlg.m_pSiteStructure = &site;
        dlg.m_strURL = c.url;
        const DialogRun run = RunDialog(
            dlg,
            [&](CAddImageDlg& d)
            {
                QWidget* field = AfxWidgetFromHandle(d.GetDlgItem(c.field)->m_hWnd);
                QWidget* focused = FocusAfterAlt(d, c.key);
                // A combo box hands its focus to its edit field.
                EXPECT_TRUE(focused && (focused == field || focused->parentWidget() == field))
                    << "Alt+" << char(c.key) << " went to "
                    << (focused ? focused->metaObject()->className() : "nothing");
            });
        EXPECT_EQ(run.label, c.label);
    }
}
