/*
 * Builds one dialog from a text template and drives its combo boxes, list, tree and spin button
 * from two sides: through the MFC-style wrapper classes, as a program would, and through the Qt
 * widgets beneath them, as a user would. The parent dialog records the commands and notifications
 * that reach it, so a test can tell a user's action, which must be reported, from the program's
 * own, which often must not. The fixture creates the dialog anew before each test, and the tests
 * find controls by the template's numeric ids.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "platform/CImageList.h"
#include "platform/ui/controls/CComboBox.h"
#include "platform/ui/controls/CListCtrl.h"
#include "platform/ui/controls/CSpinButtonCtrl.h"
#include "platform/ui/controls/CTreeCtrl.h"
#include "platform/ui/dialogs/CDialog.h"
#include "tests/ui/UiTestSupport.h"

namespace
{
using namespace ui_test;

constexpr int kDialog = 9201;
// The order of the last two controls matters: UDS_AUTOBUDDY pairs the spin button with the control
// just before it, so 305 must stay directly ahead of 306. UDS_SETBUDDYINT makes the position
// appear as the edit's text, and UDS_ARROWKEYS lets Up and Down in the edit step it. The list has
// no LVS_SINGLESEL, which the multiple selection test needs.
const char* kTemplate = R"(DIALOGEX 0, 0, 300, 200
STYLE WS_POPUP | WS_CAPTION
FONT 8, "MS Shell Dlg"
BEGIN
    COMBOBOX        301, 7, 7, 100, 80, CBS_DROPDOWNLIST | CBS_SORT
    COMBOBOX        302, 7, 25, 100, 80, CBS_DROPDOWN
    CONTROL         "", 303, "SysListView32", LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP, 7, 45, 140, 80
    CONTROL         "", 304, "SysTreeView32", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_BORDER | WS_TABSTOP, 150, 45, 140, 80
    EDITTEXT        305, 7, 130, 50, 12
    CONTROL         "", 306, "msctls_updown32", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 57, 130, 10, 12
END
)";

class CRecordingDlg : public CDialog
{
public:
    CRecordingDlg() : CDialog(kDialog) {}
    // Control id and notification code in order of arrival, unpacked from the low and high words
    // of wParam.
    std::vector<std::pair<int, UINT>> m_commands;
    // A flat copy of what the tests compare, because the structure behind lParam can be relied on
    // only while the notification is being handled.
    struct Note
    {
        UINT code;
        HTREEITEM item;
        UINT state;
        UINT action;
        int listItem;
    };
    std::vector<Note> m_notes;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        m_commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
    // Answers each notification itself with result 0 and does not pass it on to CDialog, whereas
    // OnCommand records and then forwards.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
    {
        const auto* header = reinterpret_cast<NMHDR*>(lParam);
        // The row starts at -1, not 0, so that a note without a row cannot be mistaken for one
        // about the first row.
        Note note{header->code, nullptr, 0, 0, -1};
        // lParam may be read as NMTREEVIEWW only for codes that carry that structure; other
        // notifications may bring no more than the NMHDR.
        if (header->code == TVN_SELCHANGED || header->code == TVN_ITEMEXPANDED)
        {
            const auto* tv = reinterpret_cast<NMTREEVIEWW*>(lParam);
            note.item = tv->itemNew.hItem;
            note.state = tv->itemNew.state;
            note.action = tv->action;
        }
        // A tree sends NM_DBLCLK too, but without an item index, so the id is checked before the
        // larger structure is read.
        if (header->code == NM_DBLCLK && header->idFrom == 303)
            note.listItem = reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem;
        m_notes.push_back(note);
        *result = 0;
        return TRUE;
    }
};

class ControlsTest : public UiTest
{
protected:
    // Declared before the dialog so that it is constructed first and destroyed last; the template
    // is then available for as long as the dialog exists.
    TemplateModule m_templates{{{kDialog, kTemplate}}};
    CRecordingDlg m_dlg;
    // A fatal failure here makes the test framework skip the test body, so no test goes looking
    // for controls in a dialog that was not created.
    void SetUp() override { ASSERT_TRUE(m_dlg.Create(kDialog)); }
};

TEST_F(ControlsTest, ComboBoxSortsSearchesAndReportsOnlyTheUsersChoice)
{
    auto* list = static_cast<CComboBox*>(m_dlg.GetDlgItem(301));
    // The mixed case tells the sort orders apart: comparing character codes would put "arial"
    // last, after "Verdana".
    for (const char16_t* s : {u"Verdana", u"arial", u"Courier", u"Arial Black"})
        list->AddString(s);
    CString text;
    std::vector<CString> items;
    for (int i = 0; i < list->GetCount(); ++i)
    {
        list->GetLBText(i, text);
        items.push_back(text);
    }
    EXPECT_EQ(items, (std::vector<CString>{u"arial", u"Arial Black", u"Courier", u"Verdana"}));
    // A start of -1 searches from the first item. The match is on the beginning of the text and
    // ignores case, so from 0 the next hit is "Arial Black" at 1, and from 1 the search passes 2
    // and 3 before returning to 0.
    EXPECT_EQ(list->FindString(-1, u"ARIAL"), 0);
    EXPECT_EQ(list->FindString(0, u"arial"), 1) << "searching starts after start";
    EXPECT_EQ(list->FindString(1, u"arial"), 0) << "and wraps around";
    EXPECT_EQ(list->FindString(-1, u"x"), CB_ERR);
    EXPECT_EQ(list->FindString(-1, u""), CB_ERR);
    // Here the whole text must match, though case is still ignored.
    EXPECT_EQ(list->FindStringExact(-1, u"COURIER"), 2);
    EXPECT_EQ(list->GetCurSel(), CB_ERR);
    EXPECT_EQ(list->SetCurSel(9), CB_ERR);
    // Choosing the last of the four items also gives the Up key below a known place to start from:
    // 3 becomes 2.
    list->SetCurSel(3);
    EXPECT_TRUE(m_dlg.m_commands.empty()) << "the program's own selection is not reported";

    auto* combo = static_cast<QComboBox*>(Widget(list->m_hWnd));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(list->GetCurSel(), 2);
    ASSERT_FALSE(m_dlg.m_commands.empty());
    // Only the latest command is compared, so anything reported earlier, for example on gaining
    // the focus, does not matter.
    EXPECT_EQ(m_dlg.m_commands.back(), std::make_pair(301, CBN_SELCHANGE));

    auto* edit = static_cast<CComboBox*>(m_dlg.GetDlgItem(302));
    edit->AddString(u"_blank");
    edit->SetCurSel(0);
    EXPECT_EQ(edit->GetCurSel(), 0);
    edit->SetWindowText(u"typed");
    EXPECT_EQ(edit->GetCurSel(), CB_ERR) << "a typed text is no selection";
    // A CBS_DROPDOWN combo box has an edit field as its child window; the text set on the combo
    // box must be readable there as well.
    CWnd* field = edit->GetWindow(GW_CHILD);
    ASSERT_NE(field, nullptr);
    field->GetWindowText(text);
    EXPECT_EQ(text, u"typed");

    // The address of items serves merely as a distinct pointer to store and read back.
    list->SetItemDataPtr(0, &items);
    EXPECT_EQ(list->GetItemDataPtr(0), &items);
    // DeleteString returns how many items are left, 4 - 1 = 3, and CB_ERR for an index past the
    // end.
    EXPECT_EQ(list->DeleteString(0), 3);
    EXPECT_EQ(list->DeleteString(7), CB_ERR);
}

TEST_F(ControlsTest, ListViewKeepsHiddenColumnsAndMultipleSelections)
{
    auto* list = static_cast<CListCtrl*>(m_dlg.GetDlgItem(303));
    list->InsertColumn(0, u"Filename", LVCFMT_LEFT, 120);
    // Columns of width 0 are invisible but still hold text, as the "url" in column 3 shows.
    for (int c = 1; c < 5; ++c)
        list->InsertColumn(c, u"hidden", LVCFMT_LEFT, 0);
    for (int r = 0; r < 4; ++r)
    {
        list->InsertItem(r, CString(u"file") + CString(char16_t(u'0' + r)));
        list->SetItemText(r, 3, u"url");
    }
    EXPECT_EQ(list->GetColumnCount(), 5);
    EXPECT_EQ(list->GetColumnWidth(0), 120);
    EXPECT_EQ(list->GetColumnWidth(3), 0);
    EXPECT_EQ(list->GetItemText(2, 3), u"url");
    EXPECT_EQ(list->GetItemText(2, 0), u"file2");

    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), -1);
    // The second argument holds the new state bits and the third the mask of bits to change, so
    // selecting row 2 next leaves row 0 selected.
    list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list->SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    std::vector<int> selected;
    // Each search begins after the row it is given, so feeding the result back in visits 0, then
    // 2, then ends with -1.
    for (int i = list->GetNextItem(-1, LVNI_SELECTED); i != -1;
         i = list->GetNextItem(i, LVNI_SELECTED))
        selected.push_back(i);
    EXPECT_EQ(selected, (std::vector<int>{0, 2}));
    EXPECT_EQ(list->GetItemState(2, LVIS_FOCUSED), LVIS_FOCUSED);

    // Inserting a column in front moves the texts along.
    list->InsertColumn(0, u"front", LVCFMT_LEFT, 10);
    // Old column 0 is now 1, and old column 3 is now 4.
    EXPECT_EQ(list->GetItemText(2, 1), u"file2");
    EXPECT_EQ(list->GetItemText(2, 4), u"url");

    auto* view = static_cast<QTreeWidget*>(Widget(list->m_hWnd));
    const QRect second = view->visualItemRect(view->topLevelItem(1));
    // visualItemRect gives viewport coordinates, so the click has to go to the viewport, not to
    // the view.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_FALSE(m_dlg.m_notes.empty());
    EXPECT_EQ(m_dlg.m_notes.back().code, NM_DBLCLK);
    EXPECT_EQ(m_dlg.m_notes.back().listItem, 1);
    EXPECT_TRUE(list->DeleteItem(1));
    EXPECT_FALSE(list->DeleteItem(9));
    EXPECT_EQ(list->GetItemCount(), 3);
}

// The keys from a list that has just been given the focus, with nothing selected, and on from
// a selected row: a fresh list has no focused row, so the first key selects the first row.
TEST_F(ControlsTest, ListKeysFromAFreshListSelectTheFirstRow)
{
    struct Case
    {
        std::vector<Qt::Key> keys;
        std::vector<int> selected;
    };
    // The first key only lands on a row, so Down, Down ends at 1, not 2, and Down, Up stays at 0.
    const Case cases[] = {{{Qt::Key_Home}, {0}},
                          {{Qt::Key_Down}, {0}},
                          {{Qt::Key_Up}, {0}},
                          {{Qt::Key_Down, Qt::Key_Down}, {1}},
                          {{Qt::Key_Home, Qt::Key_Down}, {1}},
                          {{Qt::Key_End}, {4}},
                          {{Qt::Key_End, Qt::Key_Home}, {0}},
                          {{Qt::Key_Down, Qt::Key_Up}, {0}}};
    auto* list = static_cast<CListCtrl*>(m_dlg.GetDlgItem(303));
    list->InsertColumn(0, u"Filename", LVCFMT_LEFT, 120);
    auto* view = static_cast<QTreeWidget*>(Widget(list->m_hWnd));
    QWidget* window = view->window();
    window->activateWindow();
    // Keyboard focus takes effect only in the active window, so the window is made active before
    // any case runs.
    QApplication::setActiveWindow(window);
    for (const Case& c : cases)
    {
        // Refilling the list drops the selection and the current row left by the previous case.
        list->DeleteAllItems();
        for (int r = 0; r < 5; ++r)
            list->InsertItem(r, CString(u"file") + CString(char16_t(u'0' + r)));
        // Given the focus as by the Tab key, the way a page's list gets it when it opens.
        view->clearFocus();
        // Setting the focus on a widget that already has it sends no focus event, hence the
        // clearing just before.
        view->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // Names the keys pressed so far, since all cases share one test and a failure must show
        // which one it was.
        std::string trace;
        for (const Qt::Key key : c.keys)
        {
            QTest::keyClick(view, key);
            trace += QKeySequence(key).toString().toStdString() + " ";
        }
        std::vector<int> selected;
        for (int i = list->GetNextItem(-1, LVNI_SELECTED); i != -1;
             i = list->GetNextItem(i, LVNI_SELECTED))
            selected.push_back(i);
        EXPECT_EQ(selected, c.selected) << trace;
    }
}

TEST_F(ControlsTest, TreeReportsSelectionsAndTheUsersExpandingOnly)
{
    auto* tree = static_cast<CTreeCtrl*>(m_dlg.GetDlgItem(304));
    HTREEITEM root = tree->InsertItem(u"Web Site", 0, 0);
    HTREEITEM folder = tree->InsertItem(u"News", 2, 2, root);
    HTREEITEM page = tree->InsertItem(u"index", 1, 1, folder);
    tree->SetItemData(page, 1234);
    EXPECT_TRUE(m_dlg.m_notes.empty()) << "inserting reports nothing";
    EXPECT_EQ(tree->GetRootItem(), root);
    EXPECT_EQ(tree->GetChildItem(root), folder);
    EXPECT_EQ(tree->GetParentItem(page), folder);
    EXPECT_EQ(tree->GetNextSiblingItem(folder), nullptr);
    EXPECT_EQ(tree->GetItemData(page), 1234u);
    EXPECT_EQ(tree->GetCount(), 3u);

    tree->Expand(root, TVE_EXPAND);
    EXPECT_TRUE(m_dlg.m_notes.empty()) << "the program's expanding is not reported";
    tree->SelectItem(page);
    // The page lies inside a folder that was not expanded explicitly; exactly one note means that
    // revealing the page is not reported as an expansion.
    ASSERT_EQ(m_dlg.m_notes.size(), 1u);
    EXPECT_EQ(m_dlg.m_notes[0].code, TVN_SELCHANGED);
    EXPECT_EQ(m_dlg.m_notes[0].item, page);
    EXPECT_EQ(m_dlg.m_notes[0].state & TVIS_SELECTED, TVIS_SELECTED);
    EXPECT_EQ(tree->GetSelectedItem(), page);

    auto* view = static_cast<QTreeWidget*>(Widget(tree->m_hWnd));
    // Moves the selection off the page first, because collapsing a folder around the selected item
    // would move the selection and add a note of its own. The note from this call is then cleared.
    tree->SelectItem(root);
    m_dlg.m_notes.clear();
    // Works on the Qt view directly, which counts as the user's doing, unlike Expand. The cast
    // relies on an HTREEITEM being the address of the Qt item.
    view->collapseItem(reinterpret_cast<QTreeWidgetItem*>(folder));
    view->expandItem(reinterpret_cast<QTreeWidgetItem*>(folder));
    ASSERT_EQ(m_dlg.m_notes.size(), 2u);
    EXPECT_EQ(m_dlg.m_notes[0].action, TVE_COLLAPSE);
    EXPECT_EQ(m_dlg.m_notes[1].code, TVN_ITEMEXPANDED);
    // Compared as a whole, without a mask, so a stray TVIS_SELECTED bit would fail the test.
    EXPECT_EQ(m_dlg.m_notes[1].state, TVIS_EXPANDED) << "expanded, not selected";

    CImageList icons;
    icons.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    // The order of loading sets the image indexes 0, 1 and 2 that the items were inserted with:
    // site 0, page 1, folder 2.
    for (UINT id : {31718u, 31717u, 31013u})
    {
        HICON icon = LoadImageW(nullptr, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0);
        ASSERT_NE(icon, nullptr) << id;
        icons.Add(icon);
        DestroyIcon(icon);
    }
    tree->SetImageList(&icons, TVSIL_NORMAL);
    Snapshot(Widget(m_dlg.m_hWnd), "tree_with_icons");
}

TEST_F(ControlsTest, SpinSitsOnItsBuddyAndStepsItWithinRange)
{
    auto* spin = static_cast<CSpinButtonCtrl*>(m_dlg.GetDlgItem(306));
    CWnd* buddy = spin->GetBuddy();
    ASSERT_EQ(buddy, m_dlg.GetDlgItem(305));
    CRect edit, arrows;
    buddy->GetWindowRect(&edit);
    spin->GetWindowRect(&arrows);
    // A rectangle's right edge is exclusive, so equal values mean the two touch with neither gap
    // nor overlap.
    EXPECT_EQ(arrows.left, edit.right) << "on the buddy's right edge";
    EXPECT_EQ(arrows.Height(), edit.Height());

    spin->SetRange32(-1, 2);
    spin->SetPos32(0);
    CString text;
    buddy->GetWindowText(text);
    EXPECT_EQ(text, u"0");
    auto* field = Widget(buddy->m_hWnd);
    // From 0 the four presses give 1, 2, 2, 2: the position stops at the limit and does not wrap
    // to -1.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(field, Qt::Key_Up);
    buddy->GetWindowText(text);
    EXPECT_EQ(text, u"2") << "stops at the top of the range";
    buddy->SetWindowText(u"0");
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(spin->GetPos32(), -1) << "steps from what was typed";
    // 5000 lies outside -1 to 2. The flag starts as FALSE so that TRUE can only come from
    // GetPos32, whose return value is ignored here.
    buddy->SetWindowText(u"5000");
    BOOL error = FALSE;
    spin->GetPos32(&error);
    EXPECT_TRUE(error);
}
} // namespace
