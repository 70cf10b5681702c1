/*
 * Checks the parser that turns the text of a dialog resource into a DLGTEMPLATEDATA. One test
 * compares a full template field by field, a parameterized one feeds in faulty texts and looks for
 * the message each must give, and the last loads templates by number. The result is plain data, so
 * no window is created here.
 */
#include <gtest/gtest.h>

#include "platform/ui/templates/DialogTemplate.h"
#include "tests/support/TestSupport.h"

namespace
{
TEST(DialogTemplate, ReadsHeaderControlsDefaultsAndItems)
{
    // Packs the less usual syntax into one text: both comment forms, a doubled quote, a number
    // among style names, NOT, and a class name in different case.
    const char* text = R"(// a comment
DIALOGEX 0, 0, 300, 254 /* block
comment */
STYLE DS_SHELLFONT | WS_POPUP | WS_CAPTION | 0x10
EXSTYLE WS_EX_CLIENTEDGE
CAPTION "Select ""Page"""
FONT 9, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    DEFPUSHBUTTON   "OK", IDOK, 187, 234, 50, 14
    LTEXT           "&Name:", IDC_STATIC, 7, 8, 40, 8
    EDITTEXT        285, 50, 8, 100, 12, ES_AUTOHSCROLL | NOT WS_TABSTOP
    COMBOBOX        148, 50, 24, 100, 60, CBS_DROPDOWNLIST | WS_VSCROLL
    CONTROL         "", 1006, "systreeview32", TVS_HASBUTTONS | WS_BORDER, 7, 40, 285, 100, WS_EX_CLIENTEDGE
    PUSHBUTTON      "Hidden", 192, 1, 1, 10, 10, NOT WS_VISIBLE
    LISTITEMS       148, "External web address", "Page in this project"
END
)";
    DLGTEMPLATEDATA t;
    CString error;
    ASSERT_TRUE(ParseDialogTemplate(text, t, error)) << error.ToUtf8();
    EXPECT_EQ(t.cx, 300);
    EXPECT_EQ(t.cy, 254);
    EXPECT_EQ(t.style, DS_SHELLFONT | WS_POPUP | WS_CAPTION | 0x10u);
    EXPECT_EQ(t.exStyle, WS_EX_CLIENTEDGE);
    EXPECT_EQ(t.caption, u"Select \"Page\"");
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_EQ(t.faceName, u"MS Shell Dlg");
    // Seven statements give six controls, because LISTITEMS only fills the combo box 148 that came
    // before it.
    ASSERT_EQ(t.items.size(), 6u);

    const DLGITEMDATA& ok = t.items[0];
    EXPECT_EQ(ok.id, IDOK);
    EXPECT_EQ(ok.className, u"Button");
    // The statement names no style; these bits are the defaults of DEFPUSHBUTTON. LTEXT below gets
    // WS_GROUP and no tab stop instead.
    EXPECT_EQ(ok.style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
    EXPECT_EQ(ok.x, 187);
    EXPECT_EQ(ok.cy, 14);

    EXPECT_EQ(t.items[1].id, IDC_STATIC);
    EXPECT_EQ(t.items[1].text, u"&Name:");
    EXPECT_EQ(t.items[1].style, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT);
    EXPECT_EQ(t.items[2].style, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL)
        << "NOT takes the default away";
    // The two low bits hold the kind of combo box as a number from 1 to 3, so they are masked out
    // and compared as a whole.
    EXPECT_EQ(t.items[3].style & 0x3, CBS_DROPDOWNLIST);
    EXPECT_EQ(t.items[3].items,
              (std::vector<CString>{u"External web address", u"Page in this project"}));
    EXPECT_EQ(t.items[4].className, u"SysTreeView32") << "class names match ignoring case";
    EXPECT_EQ(t.items[4].exStyle, WS_EX_CLIENTEDGE);
    EXPECT_EQ(t.items[5].style & WS_VISIBLE, 0u);
}

struct BadTemplate
{
    const char* text;
    // Only a part of the error has to match; a line number in it also fixes the place.
    const char* message;
};

// GoogleTest finds this through the namespace of BadTemplate, so it must stay beside the type;
// failing cases are then named by their message and not by raw bytes.
void PrintTo(const BadTemplate& t, std::ostream* os)
{
    *os << '"' << t.message << '"';
}

class DialogTemplateErrors : public ::testing::TestWithParam<BadTemplate>
{
};

TEST_P(DialogTemplateErrors, NameTheLineAndTheFault)
{
    DLGTEMPLATEDATA t;
    CString error;
    EXPECT_FALSE(ParseDialogTemplate(GetParam().text, t, error));
    EXPECT_NE(error.ToUtf8().find(GetParam().message), std::string::npos) << error.ToUtf8();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogTemplateErrors,
    ::testing::Values(
        BadTemplate{"", "line 1: expected DIALOGEX"},
        BadTemplate{"DIALOGEX 0, 0, 10\nBEGIN\nEND", "line 2: expected ,"},
        BadTemplate{"DIALOGEX 0,0,10,10\nBEGIN\n  LTEXT \"a\", 1, 0, 0, 5, 5\n",
                    "line 4: missing END"},
        BadTemplate{"DIALOGEX 0,0,10,10\nSTYLE WS_NOSUCH\nBEGIN\nEND",
                    "line 2: unknown style WS_NOSUCH"},
        BadTemplate{"DIALOGEX 0,0,10,10\nBEGIN\n BUTTONX \"a\", 1, 0,0,1,1\nEND",
                    "line 3: unknown statement"},
        BadTemplate{"DIALOGEX 0,0,10,10\nCAPTION \"open\nBEGIN\nEND", "line 2: unterminated text"},
        BadTemplate{"DIALOGEX 0,0,10,10\nBEGIN\n EDITTEXT 1, 0, 0, -5, 5\nEND",
                    "negative control size"},
        BadTemplate{"DIALOGEX 0,0,10,10\nBEGIN\n LISTITEMS 9, \"x\"\nEND", "line 3: LISTITEMS"},
        BadTemplate{"DIALOGEX 0,0,10,10\nBEGIN\nEND\nEND", "text after END"},
        BadTemplate{"DIALOGEX 0,0,10,10\nBEGIN\n EDITTEXT 99999999999, 0,0,1,1\nEND",
                    "out of range"},
        BadTemplate{"DIALOGEX 0,0,10,10\nFONT 0, \"x\"\nBEGIN\nEND", "font size"},
        BadTemplate{"DIALOGEX 0,0,10,10 @\nBEGIN\nEND", "unexpected character"}));

TEST(DialogTemplate, ModuleTemplatesAllParse)
{
    for (const UINT id : {31716u, 32521u, 32522u, 32524u})
    {
        DLGTEMPLATEDATA t;
        CString error;
        // A number with no file in the source folder is skipped, so the loop tests only templates
        // that are present.
        if (!testing_support::Exists(testing_support::SourceDir() + "/resources/dialogs/" +
                                     std::to_string(id) + ".dlg"))
            continue;
        EXPECT_TRUE(LoadDialogTemplate(id, t, error)) << error.ToUtf8();
        EXPECT_FALSE(t.items.empty()) << id;
    }
    DLGTEMPLATEDATA t;
    CString error;
    // An unknown number must fail with an error that names it, not yield an empty template.
    EXPECT_FALSE(LoadDialogTemplate(4711, t, error));
    EXPECT_EQ(error, u"no dialog template 4711");
}
} // namespace
