#include "controls/CFontCombobox.h"
#include "platform/ui/CDataExchange.h"
#include "platform/ui/CDialog.h"
#include "tests/ui/UiTestSupport.h"

namespace
{
using namespace ui_test;

constexpr int kDialog = 9601;

class CFontDlg : public CDialog
{
public:
    CFontDlg() : CDialog(kDialog) {}
    CFontCombobox m_cbFont;
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 281, m_cbFont); }
};

class FontComboboxTest : public UiTest
{
protected:
    TemplateModule m_templates{
        {{kDialog, "DIALOGEX 0,0,200,60\nSTYLE WS_POPUP\nBEGIN\n COMBOBOX 281, 7, 7, 120, 80, "
                   "CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL\nEND\n"}}};
};

TEST_F(FontComboboxTest, ListsOutlineFamiliesWithoutSymbolEncodingOnceAndSorted)
{
    SetFontEnumerationSource(
        []
        {
            return std::vector<FontFace>{
                {u"Verdana", true, false},     {u"Wingdings", true, true},
                {u"Fixed", false, false},      {u"arial", true, false},
                {u"Verdana", true, false},     {u"Courier New", true, false},
                {u"Arial Black", true, false}, {u"Terminal", false, false}};
        });
    CFontDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    std::vector<CString> items;
    for (int i = 0; i < dlg.m_cbFont.GetCount(); ++i)
    {
        CString t;
        dlg.m_cbFont.GetLBText(i, t);
        items.push_back(t);
    }
    EXPECT_EQ(items, (std::vector<CString>{u"arial", u"Arial Black", u"Courier New", u"Verdana"}));
}

TEST_F(FontComboboxTest, TheSystemsOwnFontsFillTheList)
{
    CFontDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    EXPECT_GT(dlg.m_cbFont.GetCount(), 0) << "the machine has outline fonts";
    for (int i = 1; i < dlg.m_cbFont.GetCount(); ++i)
    {
        CString a, b;
        dlg.m_cbFont.GetLBText(i - 1, a);
        dlg.m_cbFont.GetLBText(i, b);
        EXPECT_LE(a.CompareNoCase(b), 0);
    }
}
} // namespace
