/*
 * Checks how the combo box loads, extends and saves a list of addresses in the application's
 * settings file. Store writes numbered values, LoadHistory reads them and remembers the section,
 * and AddToHistory or SaveHistory writes them back, where Stored picks them up. Test and combo box
 * exchange values through that file, so Settings syncs on each access. A stored value is the
 * item's text, a bar and the item's extra data.
 */
#include <QSettings>

#include "controls/CHistoryCombo.h"
#include "platform/CWinApp.h"
#include "platform/ui/dialogs/CDataExchange.h"
#include "platform/ui/dialogs/CDialog.h"
#include "tests/ui/UiTestSupport.h"

namespace
{
using namespace ui_test;

constexpr int kDialog = 9501;

class CAddressDlg : public CDialog
{
public:
    CAddressDlg() : CDialog(kDialog) {}
    CHistoryCombo m_cbURL;
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 149, m_cbURL); }
};

class HistoryComboTest : public UiTest
{
protected:
    // Without CBS_SORT the items keep the order in which they are added, so an item's index is
    // also the number of its stored value. CBS_DROPDOWN gives the edit field that SetWindowText
    // fills.
    TemplateModule m_templates{{{kDialog, "DIALOGEX 0,0,200,60\nSTYLE WS_POPUP\nBEGIN\n COMBOBOX "
                                          "149, 7, 7, 180, 80, CBS_DROPDOWN | "
                                          "CBS_AUTOHSCROLL | WS_VSCROLL\nEND\n"}}};

    // The file outlives a test, so the section is removed first and each test starts with an empty
    // history.
    void SetUp() override { Settings().remove("URL_History"); }

    static QSettings& Settings()
    {
        // Made once, at the first call, when the application object must already exist to give the
        // path.
        static QSettings settings(
            QString::fromStdString(AfxGetApp()->GetSettingsFilePath().ToUtf8()),
            QSettings::IniFormat);
        // QSettings caches its values; sync brings in what the combo box has written to the file
        // since.
        settings.sync();
        return settings;
    }
    static void Store(const std::vector<std::pair<int, QString>>& values)
    {
        for (const auto& [n, v] : values)
            Settings().setValue(QString("URL_History/URL_History%1").arg(n), v);
        // Writes the last value to disk, as the sync inside Settings ran before that value was
        // set.
        Settings().sync();
    }
    static std::vector<QString> Stored()
    {
        Settings().sync();
        std::vector<QString> out;
        // Stops at the first number not found, as the loading does, so values above a gap need a
        // check of their own.
        for (int n = 0; Settings().contains(QString("URL_History/URL_History%1").arg(n)); ++n)
            out.push_back(Settings().value(QString("URL_History/URL_History%1").arg(n)).toString());
        return out;
    }
    static std::vector<CString> Items(CHistoryCombo& combo)
    {
        std::vector<CString> out;
        for (int i = 0; i < combo.GetCount(); ++i)
        {
            CString t;
            combo.GetLBText(i, t);
            out.push_back(t);
        }
        return out;
    }
};

TEST_F(HistoryComboTest, LoadsUntilTheFirstGapAndSplitsTheItemData)
{
    Store({{0, "http://a.example/"},
           {1, "x.html|extra"},
           {2, "http://c.example/|"},
           {4, "after the gap"}});
    CAddressDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    dlg.m_cbURL.LoadHistory(u"URL_History");
    EXPECT_EQ(dlg.m_cbURL.m_strSection, u"URL_History");
    EXPECT_EQ(Items(dlg.m_cbURL),
              (std::vector<CString>{u"http://a.example/", u"x.html", u"http://c.example/"}));
    dlg.m_cbURL.SaveHistory();
    EXPECT_EQ(Stored(),
              (std::vector<QString>{"http://a.example/|", "x.html|extra", "http://c.example/|"}));
    EXPECT_EQ(Settings().value("URL_History/URL_History4").toString(), "after the gap")
        << "values above are left alone";
}

TEST_F(HistoryComboTest, OnlyTheFirstOfTwoValuesAroundAGapLoads)
{
    Store({{0, "first.html"}, {2, "third.html"}});
    CAddressDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    dlg.m_cbURL.LoadHistory(u"URL_History");
    EXPECT_EQ(Items(dlg.m_cbURL), (std::vector<CString>{u"first.html"}));
}

TEST_F(HistoryComboTest, TheSeventeenthAddressDropsTheOldest)
{
    CAddressDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    // Needed even with nothing stored, as it sets the section that AddToHistory saves to.
    dlg.m_cbURL.LoadHistory(u"URL_History");
    for (int i = 0; i < 17; ++i)
    {
        CString address;
        address.Format(u"http://site%d.example/", i);
        dlg.m_cbURL.SetWindowText(address);
        // New items go to the end. The first sixteen get 0 to 15; the seventeenth pushes out site0
        // and gets 15 again, hence min(16, 15).
        EXPECT_EQ(dlg.m_cbURL.AddToHistory(), std::min(i, 15));
    }
    const std::vector<QString> stored = Stored();
    ASSERT_EQ(stored.size(), 16u);
    EXPECT_EQ(stored.front(), "http://site1.example/|");
    EXPECT_EQ(stored.back(), "http://site16.example/|");
}

TEST_F(HistoryComboTest, RepeatsIgnoringCaseStayWhereTheyAre)
{
    Store({{0, "http://Old.example/|"}, {1, "http://b.example/|"}});
    CAddressDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    dlg.m_cbURL.LoadHistory(u"URL_History");
    // Surrounding spaces are cut and case is ignored, so this matches item 0, whose stored
    // spelling stays.
    dlg.m_cbURL.SetWindowText(u"  HTTP://old.EXAMPLE/ ");
    EXPECT_EQ(dlg.m_cbURL.AddToHistory(), 0);
    EXPECT_EQ(Items(dlg.m_cbURL),
              (std::vector<CString>{u"http://Old.example/", u"http://b.example/"}));
    EXPECT_EQ(Stored(), (std::vector<QString>{"http://Old.example/|", "http://b.example/|"}));
    // A repeat is matched on the text before the bar, and its new data replaces the old in place.
    EXPECT_EQ(dlg.m_cbURL.AddToHistory(u"http://b.example/|new data"), 1);
    EXPECT_EQ(Stored()[1], "http://b.example/|new data");
}

TEST_F(HistoryComboTest, PageFileMailAndBareAddressesAreNotRemembered)
{
    CAddressDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    dlg.m_cbURL.LoadHistory(u"URL_History");
    // A result of -1 means not added. Spaces are trimmed before the test, so the first entry
    // counts as the bare scheme and the last as empty.
    for (const char16_t* skipped : {u"  http://  ", u"./gallery.html", u"file://c:/x.html",
                                    u"mailto://me", u"smartlink://3", u"", u"   "})
    {
        dlg.m_cbURL.SetWindowText(skipped);
        EXPECT_EQ(dlg.m_cbURL.AddToHistory(), -1) << CString(skipped).ToUtf8();
    }
    EXPECT_EQ(dlg.m_cbURL.GetCount(), 0);
    EXPECT_TRUE(Stored().empty());
    dlg.m_cbURL.SetWindowText(u"HTTP://");
    EXPECT_EQ(dlg.m_cbURL.AddToHistory(), 0) << "the test for the bare scheme is case-sensitive";
}

TEST_F(HistoryComboTest, ATooLongValueEndsTheLoading)
{
    // A value of 260 characters has the effect of a gap: c.html, though stored, is not reached.
    Store({{0, "a.html"}, {1, QString(260, QChar('x'))}, {2, "c.html"}});
    CAddressDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    dlg.m_cbURL.LoadHistory(u"URL_History");
    EXPECT_EQ(Items(dlg.m_cbURL), (std::vector<CString>{u"a.html"}));
}
} // namespace
