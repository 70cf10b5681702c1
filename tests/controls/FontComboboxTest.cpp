/*
 * Checks which font families the combo box offers for three sources: a fixed list of faces, the
 * fonts of the machine and a private fontconfig setup. The list is filled while the dialog is
 * created, when DDX_Control attaches the combo box, so a test sets up its source before Create and
 * reads the items afterwards.
 */
#include <filesystem>

#include "controls/CFontCombobox.h"
#include "platform/ui/dialogs/CDataExchange.h"
#include "platform/ui/dialogs/CDialog.h"
#include "tests/ui/UiTestSupport.h"

namespace
{
using namespace ui_test;

constexpr int kDialog = 9601;

// The ID 281 must match the one in the template, or DDX_Control has no control to attach.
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
            // The first flag marks an outline font, the second a symbol encoding: Fixed and
            // Terminal drop out for the first, Wingdings for the second. Verdana comes twice and
            // must be listed once.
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
    // The order ignores case but the spelling is kept: arial comes first, where a plain comparison
    // of character codes would put the small letter last.
    EXPECT_EQ(items, (std::vector<CString>{u"arial", u"Arial Black", u"Courier New", u"Verdana"}));
}

std::vector<CString> Items(CFontCombobox& combo)
{
    std::vector<CString> items;
    for (int i = 0; i < combo.GetCount(); ++i)
    {
        CString t;
        combo.GetLBText(i, t);
        items.push_back(t);
    }
    return items;
}

// fontconfig's generic names, which the toolkit lists as families though no font is called so.
TEST_F(FontComboboxTest, TheSystemsOwnFontsFillTheListWithoutGenericNames)
{
    CFontDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    const std::vector<CString> items = Items(dlg.m_cbFont);
    EXPECT_GT(items.size(), 0u) << "the machine has outline fonts";
    // A strict less-than between neighbours shows order and uniqueness together, since equal names
    // would give 0 and fail.
    for (std::size_t i = 1; i < items.size(); ++i)
        EXPECT_LT(items[i - 1].CompareNoCase(items[i]), 0) << "sorted, each once";
    // Names are compared without case, so a spelling such as SERIF would be caught too.
    for (const char16_t* generic : {u"Monospace", u"Sans Serif", u"Serif", u"sans-serif", u"Sans",
                                    u"Mono", u"system-ui", u"cursive", u"fantasy", u"emoji"})
        for (const CString& item : items)
            EXPECT_NE(item.CompareNoCase(generic), 0) << item.ToUtf8();
}

// A font configuration of one font file, an alias and a substitution: only the file's family
// is a font.
TEST_F(FontComboboxTest, AliasesAndSubstitutesOfTheFontConfigurationAreNoFonts)
{
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(font))
        GTEST_SKIP() << "no " << font;
    // File names are appended directly, so the directory has to end in a slash to be their parent.
    const std::string dir = testing_support::MakeTempDir("fontconfig");
    std::filesystem::create_directories(dir + "fonts");
    std::filesystem::copy_file(font, dir + "fonts/DejaVuSans.ttf");
    // The copied font's directory is the only one named and the cache lies beside it, so the
    // machine's own fonts take no part. Fixture Alias and Fixture Substitute lead to DejaVu Sans
    // without being families themselves.
    testing_support::WriteTextFile(
        dir + "fonts.conf",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        "  <dir>" +
            dir + "fonts</dir>\n  <cachedir>" + dir +
            "cache</cachedir>\n"
            "  <alias><family>sans-serif</family><prefer><family>DejaVu "
            "Sans</family></prefer></alias>\n"
            "  <alias><family>Fixture Alias</family><prefer><family>DejaVu Sans</family></prefer>"
            "</alias>\n"
            "  <match target=\"pattern\"><test name=\"family\"><string>Fixture Substitute</string>"
            "</test><edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>DejaVu Sans"
            "</string></edit></match>\n"
            "</fontconfig>\n");
    SetFontConfigurationFile(dir + "fonts.conf");
    CFontDlg dlg;
    // Kept in a variable so that the configuration call below runs even if creation fails;
    // ASSERT_TRUE would leave the test at once.
    const bool created = dlg.Create(kDialog);
    SetFontConfigurationFile("");
    ASSERT_TRUE(created);
    EXPECT_EQ(Items(dlg.m_cbFont), std::vector<CString>{u"DejaVu Sans"});
}
} // namespace
