/*
 * Checks dialogs from creation to closing: controls built from a template, the exchange of values
 * between members and controls, and the result of a modal run. CExchangeDlg binds one member to
 * each kind of control, and the fixture registers its template and collects message box texts
 * instead of showing them. Modal tests mostly install a handler that acts on the open dialog in
 * place of the event loop; one runs the real loop with a timer. Values go from members to controls
 * when the dialog opens and come back through UpdateData or OK.
 */
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "platform/ui/controls/CButton.h"
#include "platform/ui/controls/CComboBox.h"
#include "platform/ui/controls/CEdit.h"
#include "platform/ui/controls/CStatic.h"
#include "platform/ui/dialogs/CDataExchange.h"
#include "platform/ui/dialogs/CDialog.h"
#include "tests/ui/UiTestSupport.h"

namespace
{
using namespace ui_test;

constexpr int kDialog = 9001;
const char* kTemplate = R"(DIALOGEX 0, 0, 200, 120
STYLE DS_SHELLFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Exchange"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT           "&Count:", IDC_STATIC, 7, 9, 40, 8
    EDITTEXT        101, 50, 7, 60, 12, ES_AUTOHSCROLL
    EDITTEXT        102, 50, 23, 60, 12, ES_AUTOHSCROLL
    COMBOBOX        103, 50, 39, 60, 60, CBS_DROPDOWNLIST | WS_VSCROLL
    COMBOBOX        104, 50, 55, 60, 60, CBS_DROPDOWN
    AUTOCHECKBOX    "&Randomize", 105, 120, 7, 60, 10
    EDITTEXT        106, 120, 23, 70, 30, ES_MULTILINE | ES_WANTRETURN
    PUSHBUTTON      "Hidden", 107, 120, 60, 50, 14, NOT WS_VISIBLE
    DEFPUSHBUTTON   "OK", IDOK, 87, 99, 50, 14
    PUSHBUTTON      "Cancel", IDCANCEL, 143, 99, 50, 14
    LISTITEMS       103, "justify", "left", "center"
    LISTITEMS       104, "_blank", "_self", "_parent", "_top"
END
)";

// The starting values differ from what the tests enter, so an unchanged member shows that no value
// was taken over.
class CExchangeDlg : public CDialog
{
public:
    CExchangeDlg() : CDialog(kDialog) {}
    int m_nCount = 12;
    CString m_strName = u"name";
    int m_nIndex = 1;
    // Matches "_self" in the list only as a beginning and without regard to case, which is how the
    // exchange picks the item to show.
    CString m_strTarget = u"_SE";
    int m_bFlag = 1;
    CString m_strNotes = u"a\r\nb";
    int m_nInitCalls = 0;

    // One function serves both directions, with dx deciding which. The order matters: a failure at
    // 101 ends the exchange before the later members are touched.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 101, m_nCount);
        DDX_Text(dx, 102, m_strName);
        DDX_CBIndex(dx, 103, m_nIndex);
        DDX_CBString(dx, 104, m_strTarget);
        DDX_Check(dx, 105, m_bFlag);
        DDX_Text(dx, 106, m_strNotes);
    }
    BOOL OnInitDialog() override
    {
        ++m_nInitCalls;
        return CDialog::OnInitDialog();
    }
};

class DialogTest : public UiTest
{
protected:
    TemplateModule m_templates{{{kDialog, kTemplate}}};
    std::vector<CString> m_messages;

    void SetUp() override
    {
        // Recording the text and answering IDOK at once keeps a message box from waiting for a
        // user who is not there.
        SetMessageBoxHandler(
            [this](HWND, const CString& text, const CString&, UINT)
            {
                m_messages.push_back(text);
                return IDOK;
            });
    }
};

TEST_F(DialogTest, ControlsAreFoundByIdAsTheirOwnClassesAtTheirTemplateRectangles)
{
    CExchangeDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    EXPECT_EQ(dlg.m_nInitCalls, 1);
    EXPECT_NE(dynamic_cast<CEdit*>(dlg.GetDlgItem(101)), nullptr);
    EXPECT_NE(dynamic_cast<CComboBox*>(dlg.GetDlgItem(103)), nullptr);
    EXPECT_NE(dynamic_cast<CButton*>(dlg.GetDlgItem(105)), nullptr);
    EXPECT_NE(dynamic_cast<CButton*>(dlg.GetDlgItem(IDOK)), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(4242), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(101)->GetDlgCtrlID(), 101);
    EXPECT_EQ(dlg.GetDlgItem(101)->GetParent(), &dlg);

    // The template places 101 at 50, 7 with size 60 by 12, so right is 50 + 60 = 110 and bottom 7
    // + 12 = 19. These are dialog units, which MapDialogRect turns into pixels.
    RECT expected{50, 7, 110, 19};
    dlg.MapDialogRect(&expected);
    CRect actual;
    dlg.GetDlgItem(101)->GetWindowRect(&actual);
    // GetWindowRect answers in screen coordinates, so the rectangle is moved into the dialog's own
    // before the comparison.
    dlg.ScreenToClient(&actual);
    EXPECT_EQ(actual, CRect(expected));
    // The size in the template is that of the client area, without caption and frame.
    RECT client{0, 0, 200, 120};
    dlg.MapDialogRect(&client);
    CRect got;
    dlg.GetClientRect(&got);
    EXPECT_EQ(got, CRect(client));

    EXPECT_FALSE(dlg.GetDlgItem(107)->IsWindowVisible());
    dlg.GetDlgItem(107)->ShowWindow(SW_SHOW);
    EXPECT_TRUE(dlg.GetDlgItem(107)->IsWindowVisible());
    CString label;
    // IDC_STATIC is -1, so this asks for the label.
    dlg.GetDlgItemText(-1, label);
    EXPECT_EQ(label, u"&Count:") << "texts keep their mnemonic mark";
    Snapshot(Widget(dlg.m_hWnd), "exchange_dialog");
}

TEST_F(DialogTest, DataExchangeShowsAndTakesBackEveryKind)
{
    CExchangeDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    CString text;
    dlg.GetDlgItemText(101, text);
    EXPECT_EQ(text, u"12");
    EXPECT_EQ(static_cast<CComboBox*>(dlg.GetDlgItem(103))->GetCurSel(), 1);
    dlg.GetDlgItemText(104, text);
    EXPECT_EQ(text, u"_self") << "the first item that begins with the text, ignoring case";
    EXPECT_EQ(static_cast<CButton*>(dlg.GetDlgItem(105))->GetCheck(), BST_CHECKED);
    // The member separates lines with "\r\n" and the Qt widget with "\n"; the exchange converts on
    // the way in and, as checked below, on the way back.
    EXPECT_EQ(static_cast<QPlainTextEdit*>(Widget(dlg.GetDlgItem(106)->m_hWnd))->toPlainText(),
              "a\nb");

    // Blanks around a number are dropped, whereas the text field below must keep its own.
    dlg.SetDlgItemText(101, u"  -40 ");
    dlg.SetDlgItemText(102, u" spaced ");
    // No selection is a valid state and comes back as -1, not as an error.
    static_cast<CComboBox*>(dlg.GetDlgItem(103))->SetCurSel(-1);
    // Not in the list: an editable combo box hands back the typed text as it stands.
    dlg.SetDlgItemText(104, u"frame7");
    static_cast<CButton*>(dlg.GetDlgItem(105))->SetCheck(BST_UNCHECKED);
    static_cast<QPlainTextEdit*>(Widget(dlg.GetDlgItem(106)->m_hWnd))->setPlainText("x\ny");
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_nCount, -40);
    EXPECT_EQ(dlg.m_strName, u" spaced ");
    EXPECT_EQ(dlg.m_nIndex, -1);
    EXPECT_EQ(dlg.m_strTarget, u"frame7");
    EXPECT_EQ(dlg.m_bFlag, 0);
    EXPECT_EQ(dlg.m_strNotes, u"x\r\ny");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(DialogTest, ANonIntegerFailsTheExchangeWithThePlatformMessageAndFocusesTheEdit)
{
    // In turn: letters after digits, no text, two numbers, a sign alone, a value too large for an
    // int, and hexadecimal notation.
    for (const char16_t* bad : {u"12a", u"", u"1 2", u"+", u"99999999999", u"0x10"})
    {
        // A new dialog for each text, so that the members start again from 12 and "name".
        CExchangeDlg dlg;
        ASSERT_TRUE(dlg.Create(kDialog));
        m_messages.clear();
        dlg.SetDlgItemText(101, bad);
        dlg.SetDlgItemText(102, u"changed");
        EXPECT_FALSE(dlg.UpdateData(TRUE)) << CString(bad).ToUtf8();
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], u"Please enter an integer.");
        EXPECT_EQ(dlg.m_nCount, 12);
        EXPECT_EQ(dlg.m_strName, u"name") << "the exchange stops at the failing field";
        // focusWidget names the child that holds the focus within its window, so this works even
        // when the window is not the active one.
        EXPECT_EQ(Widget(dlg.m_hWnd)->focusWidget(), Widget(dlg.GetDlgItem(101)->m_hWnd));
    }
}

TEST_F(DialogTest, DoModalEndsWithTheButtonThatClosedIt)
{
    // act is done to the open dialog, and result is what DoModal must then return.
    struct Case
    {
        std::function<void(CWnd&)> act;
        INT_PTR result;
    };
    // The last case does nothing: if the handler returns with the dialog still open, DoModal must
    // answer IDCANCEL.
    const Case cases[] = {
        {[](CWnd& d)
         {
             QTest::mouseClick(static_cast<QPushButton*>(Widget(d.GetDlgItem(IDOK)->m_hWnd)),
                               Qt::LeftButton);
         },
         IDOK},
        {[](CWnd& d)
         {
             QTest::mouseClick(static_cast<QPushButton*>(Widget(d.GetDlgItem(IDCANCEL)->m_hWnd)),
                               Qt::LeftButton);
         },
         IDCANCEL},
        {[](CWnd& d) { QTest::keyClick(Widget(d.m_hWnd), Qt::Key_Escape); }, IDCANCEL},
        {[](CWnd& d) { static_cast<CDialog&>(d).EndDialog(77); }, 77},
        {[](CWnd&) {}, IDCANCEL},
    };
    for (const Case& c : cases)
    {
        // The handler runs inside DoModal, while the dialog and its controls exist.
        SetModalLoopHandler(
            [&c](CWnd& d)
            {
                // Entered in each case, so that the check after DoModal can tell taken over (5)
                // from discarded (12).
                static_cast<CDialog&>(d).SetDlgItemText(101, u"5");
                c.act(d);
            });
        CExchangeDlg dlg;
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.m_hWnd, nullptr) << "the window is gone after DoModal";
        EXPECT_EQ(dlg.m_nCount, c.result == IDOK ? 5 : 12) << "only OK takes the values over";
    }
}

TEST_F(DialogTest, OkWithABadIntegerKeepsTheDialogOpen)
{
    SetModalLoopHandler(
        [](CWnd& d)
        {
            d.SetDlgItemText(101, u"12a");
            auto* ok = static_cast<QPushButton*>(Widget(d.GetDlgItem(IDOK)->m_hWnd));
            QTest::mouseClick(ok, Qt::LeftButton);
            // -1 means that no result has been set: the failed exchange must stop OK from ending
            // the dialog.
            EXPECT_EQ(static_cast<CDialog&>(d).GetModalResult(), -1);
            EXPECT_TRUE(Widget(d.m_hWnd)->isVisible());
            // The same dialog must accept OK once the number is valid, so the whole run gives one
            // message, from the first click.
            d.SetDlgItemText(101, u"13");
            QTest::mouseClick(ok, Qt::LeftButton);
        });
    CExchangeDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nCount, 13);
    EXPECT_EQ(m_messages.size(), 1u);
}

TEST_F(DialogTest, TheRealModalLoopEndsOnOk)
{
    CExchangeDlg dlg;
    // The timer can fire only when an event loop runs, and that is the one inside DoModal. It has
    // to be set first, because DoModal does not return until the click.
    QTimer::singleShot(0,
                       [&dlg]
                       {
                           QTest::mouseClick(
                               static_cast<QPushButton*>(Widget(dlg.GetDlgItem(IDOK)->m_hWnd)),
                               Qt::LeftButton);
                       });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(DialogTest, AMissingTemplateDoesNotOpen)
{
    CDialog dlg(4712);
    // -1 tells a dialog that could not be opened from one that was cancelled.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create(4712));
}

// Global because qInstallMessageHandler takes a plain function pointer, so the lambda cannot
// capture a local list.
std::vector<QString> g_messages;

// The offscreen platform tells the programmer on every window shown what it does not support;
// those stay quiet, while the library's own messages and the toolkit's errors still show.
TEST_F(DialogTest, TheToolkitsDeveloperWarningsStayQuietAndErrorsShow)
{
    if (std::getenv("QT_LOGGING_RULES"))
        GTEST_SKIP() << "the caller set logging rules of his own";
    g_messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text)
                               { g_messages.push_back(text); });
    {
        CExchangeDlg dlg;
        ASSERT_TRUE(dlg.Create(kDialog));
        Widget(dlg.m_hWnd)->raise();
        Widget(dlg.m_hWnd)->grabMouse();
        Widget(dlg.m_hWnd)->releaseMouse();
        // No template has this number, so the library's own message about it must reach the
        // handler; the search for "4712" below depends on that.
        CDialog missing(4712);
        EXPECT_EQ(missing.DoModal(), -1);
        qCritical("a real error");
    }
    // Put back after the block has destroyed both dialogs, so messages from their closing are
    // recorded too.
    qInstallMessageHandler(previous);
    const auto has = [](const QString& part)
    {
        return std::any_of(g_messages.begin(), g_messages.end(),
                           [&part](const QString& m) { return m.contains(part); });
    };
    EXPECT_FALSE(has(QStringLiteral("does not support")));
    EXPECT_TRUE(has(QStringLiteral("4712")));
    EXPECT_TRUE(has(QStringLiteral("a real error")));
}
} // namespace
