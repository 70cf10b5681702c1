/*
 * Runs a two-page property sheet modally and checks when its pages are created, validated,
 * confirmed and cancelled. Each test hands Run a function that acts as the user: Run builds the
 * sheet, installs the function as the modal loop's handler and calls DoModal, which returns the id
 * of the button that closed the sheet. The pages are members of the fixture, so their counters and
 * values can still be read after the sheet is gone.
 */
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "platform/ui/dialogs/CDataExchange.h"
#include "platform/ui/dialogs/CPropertySheet.h"
#include "tests/ui/UiTestSupport.h"

namespace
{
using namespace ui_test;

// These ids tie each page to its template below; a page whose id has no template there could not
// be built from this fixture.
constexpr int kFirst = 9101;
constexpr int kSecond = 9102;

// Counts the calls a sheet makes on its page. One class serves both templates, so nothing in it
// may assume that the edit field exists.
class CCountingPage : public CPropertyPage
{
public:
    explicit CCountingPage(UINT id) : CPropertyPage(id) {}
    int m_nValue = 7;
    int m_nInit = 0;
    int m_nOK = 0;
    int m_nCancel = 0;
    int m_nHelp = 0;

    void DoDataExchange(CDataExchange* dx) override
    {
        // Only the second template has field 201. Without this test the exchange on the first page
        // would look for a control that is not there.
        if (GetDlgItem(201))
            DDX_Text(dx, 201, m_nValue);
    }
    BOOL OnInitDialog() override
    {
        ++m_nInit;
        return CPropertyPage::OnInitDialog();
    }
    // This override and the next one only count. They move no data, so a test that finds a new
    // m_nValue knows that it was stored by DoDataExchange and not by the OK step.
    void OnOK() override { ++m_nOK; }
    void OnCancel() override { ++m_nCancel; }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (reinterpret_cast<NMHDR*>(lParam)->code == PSN_HELP)
            ++m_nHelp;
        // The base class still gets the notification, so counting help requests does not change
        // how the page answers them.
        return CPropertyPage::OnNotify(wParam, lParam, result);
    }
};

class PropertySheetTest : public UiTest
{
protected:
    // Declared before the pages, so the templates are registered before the pages are constructed
    // and go away after them.
    TemplateModule m_templates{
        {{kFirst, "DIALOGEX 0,0,200,100\nSTYLE WS_CHILD | WS_CAPTION\nCAPTION \"Images\"\n"
                  "BEGIN\n LTEXT \"first\", -1, 7, 7, 50, 8\nEND\n"},
         {kSecond, "DIALOGEX 0,0,220,140\nSTYLE WS_CHILD | WS_CAPTION\nCAPTION \"Options\"\n"
                   "BEGIN\n EDITTEXT 201, 7, 7, 50, 12\nEND\n"}}};
    CCountingPage m_first{kFirst};
    CCountingPage m_second{kSecond};
    int m_nMessages = 0;

    void SetUp() override
    {
        // Answers the message box at once, so a validation message cannot hold up the test, and
        // counts it instead.
        SetMessageBoxHandler(
            [this](HWND, const CString&, const CString&, UINT)
            {
                ++m_nMessages;
                return IDOK;
            });
    }

    static void Click(CWnd& sheet, int id)
    {
        CWnd* button = sheet.GetDlgItem(id);
        // ASSERT leaves only this function: when the button is missing, the caller goes on with
        // its next statement.
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(static_cast<QPushButton*>(Widget(button->m_hWnd)), Qt::LeftButton);
    }

    INT_PTR Run(DWORD sheetFlags, std::function<void(CPropertySheet&)> act)
    {
        CPropertySheet sheet(u"Rowquilt Pro", nullptr, 0);
        sheet.m_psh.dwFlags |= sheetFlags;
        // Only the first page offers help, which lets the tests see the Help button follow the
        // active page.
        m_first.GetPSP().dwFlags |= PSP_HASHELP;
        sheet.AddPage(&m_first);
        sheet.AddPage(&m_second);
        // The window given to the handler is the sheet that DoModal runs, which is what makes the
        // cast valid. Both the flags and the pages have to be in place before DoModal.
        SetModalLoopHandler([&](CWnd& w) { act(static_cast<CPropertySheet&>(w)); });
        return sheet.DoModal();
    }
};

TEST_F(PropertySheetTest, ButtonsFollowTheFlagsAndPagesAreBuiltWhenFirstShown)
{
    const INT_PTR result = Run(PSH_NOAPPLYNOW | PSH_HASHELP,
                               [this](CPropertySheet& sheet)
                               {
                                   EXPECT_EQ(sheet.GetDlgItem(ID_APPLY_NOW), nullptr);
                                   ASSERT_NE(sheet.GetDlgItem(IDHELP), nullptr);
                                   EXPECT_TRUE(sheet.GetDlgItem(IDHELP)->IsWindowEnabled())
                                       << "the first page has help";
                                   EXPECT_EQ(m_first.m_nInit, 1);
                                   // A page gets its window when it is first shown. The title of
                                   // the second tab is nevertheless known already, as the check of
                                   // its text shows.
                                   EXPECT_EQ(m_second.m_hWnd, nullptr);
                                   auto* tabs = Widget(sheet.m_hWnd)->findChild<QTabWidget*>();
                                   ASSERT_NE(tabs, nullptr);
                                   EXPECT_EQ(tabs->tabText(0), "Images");
                                   EXPECT_EQ(tabs->tabText(1), "Options");
                                   tabs->setCurrentIndex(1);
                                   EXPECT_EQ(m_second.m_nInit, 1);
                                   EXPECT_FALSE(sheet.GetDlgItem(IDHELP)->IsWindowEnabled())
                                       << "the second page has none";
                                   Snapshot(Widget(sheet.m_hWnd), "property_sheet");
                                   Click(sheet, IDOK);
                               });
    EXPECT_EQ(result, IDOK);
    // Both pages have been shown by now, so both take part in OK, although only the second is
    // active.
    EXPECT_EQ(m_first.m_nOK, 1);
    EXPECT_EQ(m_second.m_nOK, 1);
    EXPECT_EQ(m_first.m_hWnd, nullptr);
}

TEST_F(PropertySheetTest, OkRunsTheOkStepOfCreatedPagesOnly)
{
    EXPECT_EQ(Run(0, [](CPropertySheet& sheet) { Click(sheet, IDOK); }), IDOK);
    EXPECT_EQ(m_first.m_nOK, 1);
    // The second page was never shown, so OK passes over it and its value keeps the initial 7.
    EXPECT_EQ(m_second.m_nOK, 0);
    EXPECT_EQ(m_second.m_nValue, 7);
}

TEST_F(PropertySheetTest, ABadFieldKeepsTheSheetOnItsPage)
{
    const INT_PTR result = Run(0,
                               [this](CPropertySheet& sheet)
                               {
                                   // Activating the page creates its window, which has to happen
                                   // before text can be put into field 201.
                                   ASSERT_TRUE(sheet.SetActivePage(1));
                                   m_second.SetDlgItemText(201, u"12a");
                                   auto* tabs = Widget(sheet.m_hWnd)->findChild<QTabWidget*>();
                                   // "12a" is not a whole number, so leaving the page fails with
                                   // the first message and the tab goes back to 1.
                                   tabs->setCurrentIndex(0);
                                   EXPECT_EQ(sheet.GetActiveIndex(), 1)
                                       << "leaving the page failed";
                                   EXPECT_EQ(tabs->currentIndex(), 1);
                                   Click(sheet, IDOK);
                                   // -1 means that the loop has not been ended. The failed OK
                                   // showed the second message, hence the count of 2.
                                   EXPECT_EQ(sheet.GetModalResult(), -1);
                                   EXPECT_EQ(m_nMessages, 2);
                                   m_second.SetDlgItemText(201, u"42");
                                   Click(sheet, IDOK);
                               });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_second.m_nValue, 42);
}

TEST_F(PropertySheetTest, CancelAndHelpReachThePages)
{
    const INT_PTR result = Run(PSH_HASHELP | PSH_NOAPPLYNOW,
                               [this](CPropertySheet& sheet)
                               {
                                   Click(sheet, IDHELP);
                                   EXPECT_EQ(m_first.m_nHelp, 1);
                                   // Help must not end the modal loop, or the click on Cancel
                                   // after it would come too late to give the result.
                                   EXPECT_EQ(sheet.GetModalResult(), -1)
                                       << "help keeps the sheet open";
                                   Click(sheet, IDCANCEL);
                               });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(m_first.m_nCancel, 1);
    EXPECT_EQ(m_first.m_nOK, 0);
}
} // namespace
