// The page picker: the tree of the site, which items OK accepts, and the last expanded folder.
#include <QAbstractItemView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "editor/CSelectPageDlg.h"
#include "platform/CImageList.h"
#include "platform/CWinApp.h"
#include "sitexml/CXmlDocument.h"
#include "tests/editor/EditorTestSupport.h"

namespace
{
// Each part serves a case: tags in mixed letter case still count as folders and pages, "other" is
// left out together with the page inside it, "Home" and "home" differ in case alone, one folder is
// empty and one page has no name.
const char16_t kSite[] =
    u"<site><FOLDER name=\"Docs\"><page name=\"Intro\" url=\"intro.html\"/><Page name=\"Setup\" "
    u"url=\"setup.html\"/>"
    u"</FOLDER><other name=\"Hidden\"><page name=\"Below\" url=\"below.html\"/></other>"
    u"<page name=\"Home\" url=\"index.html\"/><folder name=\"home\"></folder><page "
    u"url=\"nameless.html\"/></site>";

// What DoModal returned and the element chosen. The element is read after the dialog is gone, so
// callers keep the site document alive as long as they use it.
struct Picked
{
    INT_PTR result = 0;
    CXmlElement* page = nullptr;
};

// Opens the picker on site with page as the text shown so far and runs body while it is open. A
// body that leaves the dialog open gives IDCANCEL, which several tests expect as proof that
// nothing was chosen.
Picked Pick(CXmlDocument& site, const CString& page, std::function<void(CSelectPageDlg&)> body,
            const char* picture = nullptr)
{
    CSelectPageDlg dlg;
    dlg.m_pSiteStructure = &site;
    dlg.m_strPage = page;
    ModalAnswers answers;
    // Capturing by reference is fine because the handler runs inside DoModal, before this function
    // returns.
    answers.On(CSelectPageDlg::IDD,
               [&](CWnd& wnd)
               {
                   // Taken before body, so the picture shows the dialog as it opens.
                   if (picture)
                       SavePicture(wnd, picture);
                   body(static_cast<CSelectPageDlg&>(wnd));
               });
    Picked picked;
    picked.result = dlg.DoModal();
    // Read after DoModal, when the choice is final.
    picked.page = dlg.m_pSelectedPage;
    return picked;
}

// Each item's text, indented by its depth, in tree order.
std::vector<CString> Outline(const CTreeCtrl& tree)
{
    std::vector<CString> lines;
    // A std::function is used because the lambda has to call itself by name.
    std::function<void(HTREEITEM, const CString&)> walk = [&](HTREEITEM item, const CString& indent)
    {
        // The loop goes along siblings and the recursion goes down, so a parent comes before its
        // children: "  Docs" is followed by "    Intro". An item without children ends the
        // recursion at once, because its first child is null.
        for (; item; item = tree.GetNextSiblingItem(item))
        {
            lines.push_back(indent + tree.GetItemText(item));
            walk(tree.GetChildItem(item), indent + u"  ");
        }
    };
    walk(tree.GetRootItem(), u"");
    return lines;
}

// Returns the first item in tree order whose text matches exactly, letter case included, so "Home"
// and "home" are told apart. Gives null when there is none.
HTREEITEM Find(const CTreeCtrl& tree, const CString& text)
{
    HTREEITEM found = nullptr;
    std::function<void(HTREEITEM)> walk = [&](HTREEITEM item)
    {
        // Once an item is found, this condition ends the loop on every level. The call for the
        // children below still runs once, but stops right here.
        for (; item && !found; item = tree.GetNextSiblingItem(item))
        {
            if (tree.GetItemText(item) == text)
                found = item;
            walk(tree.GetChildItem(item));
        }
    };
    walk(tree.GetRootItem());
    return found;
}

QTreeWidget* TreeView(CSelectPageDlg& dlg)
{
    return qobject_cast<QTreeWidget*>(Widget(&dlg.m_treePages));
}

// The widget item of an item text (the texts of the test site are unique, letter case counted).
QTreeWidgetItem* ViewItem(CSelectPageDlg& dlg, HTREEITEM item)
{
    // The handle and the widget's item are matched through their text, which is why the texts must
    // be unique. Gives null when the widget has no such item.
    QTreeWidget* view = TreeView(dlg);
    const QString text =
        QString::fromStdU16String(std::u16string(dlg.m_treePages.GetItemText(item)));
    for (QTreeWidgetItemIterator it(view); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

// Clicks an item's text as the user does.
void ClickItem(CSelectPageDlg& dlg, HTREEITEM item)
{
    // Sends a real mouse event instead of calling SelectItem, so the path from the widget to the
    // dialog is covered too.
    QTreeWidgetItem* target = ViewItem(dlg, item);
    ASSERT_NE(target, nullptr);
    QTreeWidget* view = TreeView(dlg);
    // Scrolling has to come first: the rectangle is measured in the visible area, and scrolling
    // moves it.
    view->scrollToItem(target);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualItemRect(target).center());
}

// Double-clicks an item as the user does.
void DoubleClick(CSelectPageDlg& dlg, HTREEITEM item)
{
    // A real double click starts with an ordinary one, which selects the item. The rectangle is
    // then asked for again, because that click may have moved the view.
    ClickItem(dlg, item);
    QTreeWidget* view = TreeView(dlg);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                       view->visualItemRect(ViewItem(dlg, item)).center());
}

// Clicks the expand button in front of an item, which leaves the selection alone.
void ClickExpander(CSelectPageDlg& dlg, HTREEITEM item)
{
    // Does not scroll, so the item has to be in view already.
    QTreeWidgetItem* target = ViewItem(dlg, item);
    ASSERT_NE(target, nullptr);
    QTreeWidget* view = TreeView(dlg);
    const QRect rect = view->visualItemRect(target);
    // The item's rectangle starts to the right of the expand button. Half an indentation to its
    // left is the middle of the button: with a left edge of 40 and an indentation of 20, the click
    // lands at 30.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(rect.left() - view->indentation() / 2, rect.center().y()));
}

bool IsExpanded(const CSelectPageDlg& dlg, HTREEITEM item)
{
    return dlg.m_treePages.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED;
}

// The "?" comes back when there is no entry, which tells a missing entry from one that is stored
// empty.
CString LastExpanded()
{
    return AfxGetApp()->GetProfileString(u"Settings", u"LastExpanded", u"?");
}

// Stores an empty text, so LastExpanded gives "" afterwards, not "?". The entry outlives a dialog,
// so a test that fills it has to clear it again.
void ClearLastExpanded()
{
    AfxGetApp()->WriteProfileString(u"Settings", u"LastExpanded", u"");
}
} // namespace

TEST(PagePicker, ShowsFoldersAndPagesBelowWebSite)
{
    CXmlDocument site;
    site.Parse(kSite);
    Pick(
        site, u"",
        [](CSelectPageDlg& dlg)
        {
            // "Web Site" is the root the dialog adds itself. "Hidden" and "Below" are missing, and
            // the last line is just the indentation, because the page without a name is listed
            // with an empty text.
            EXPECT_EQ(Outline(dlg.m_treePages),
                      (std::vector<CString>{u"Web Site", u"  Docs", u"    Intro", u"    Setup",
                                            u"  Home", u"  home", u"  "}));
            // Starting from -1 makes sure that the 0 expected for the root was really written.
            int image = -1, selected = -1;
            dlg.m_treePages.GetItemImage(dlg.m_treePages.GetRootItem(), image, selected);
            EXPECT_EQ(image, 0);
            dlg.m_treePages.GetItemImage(Find(dlg.m_treePages, u"Docs"), image, selected);
            // Three kinds of item have three images: 0 for the root, 1 for a page and 2 for a
            // folder.
            EXPECT_EQ(image, 2);
            dlg.m_treePages.GetItemImage(Find(dlg.m_treePages, u"Intro"), image, selected);
            EXPECT_EQ(image, 1);
            EXPECT_EQ(dlg.m_treePages.GetItemData(dlg.m_treePages.GetRootItem()), 0u);
            EXPECT_TRUE(IsExpanded(dlg, dlg.m_treePages.GetRootItem()));
        },
        "page-picker");
}

TEST(PagePicker, EmptySiteShowsOnlyTheRootAndOkDoesNothing)
{
    // Nothing is parsed into the document, so it has no root element that the dialog could walk.
    CXmlDocument site;
    const Picked picked =
        Pick(site, u"",
             [](CSelectPageDlg& dlg)
             {
                 EXPECT_EQ(Outline(dlg.m_treePages), std::vector<CString>{u"Web Site"});
                 Click(dlg, IDOK);
                 // Neither the button nor a double click on the root may choose anything; the
                 // result stays at -1, meaning the dialog is still open.
                 DoubleClick(dlg, dlg.m_treePages.GetRootItem());
                 EXPECT_EQ(dlg.GetModalResult(), -1);
             });
    EXPECT_EQ(picked.result, IDCANCEL);
}

TEST(PagePicker, FoldersDisableOkAndTheRootLeavesItAsItWas)
{
    CXmlDocument site;
    site.Parse(kSite);
    const Picked picked = Pick(site, u"",
                               [](CSelectPageDlg& dlg)
                               {
                                   CWnd* ok = dlg.GetDlgItem(IDOK);
                                   dlg.m_treePages.SelectItem(Find(dlg.m_treePages, u"Docs"));
                                   EXPECT_FALSE(ok->IsWindowEnabled());
                                   // The root does not switch OK by itself. After a folder the
                                   // button stays off, and after the page "Home" below it stays
                                   // on, so both orders are tried.
                                   dlg.m_treePages.SelectItem(dlg.m_treePages.GetRootItem());
                                   EXPECT_FALSE(ok->IsWindowEnabled());
                                   dlg.m_treePages.SelectItem(Find(dlg.m_treePages, u"Home"));
                                   EXPECT_TRUE(ok->IsWindowEnabled());
                                   dlg.m_treePages.SelectItem(dlg.m_treePages.GetRootItem());
                                   EXPECT_TRUE(ok->IsWindowEnabled());
                                   // The button is enabled while the root is selected, so OnOK has
                                   // to refuse by itself; the state of the button is not enough.
                                   dlg.OnOK();
                                   EXPECT_EQ(dlg.GetModalResult(), -1);
                               });
    EXPECT_EQ(picked.result, IDCANCEL);
}

// OK follows the item the user lands on, whether by mouse, by keys or by the program; the
// mouse once left OK with the item selected before the click.
TEST(PagePicker, OkFollowsTheNewlySelectedItemForMouseKeysAndProgram)
{
    CXmlDocument site;
    site.Parse(u"<site><folder name=\"Docs\"><page name=\"Intro\" url=\"intro.html\"/></folder>"
               u"<page name=\"Home\" url=\"./index.html\"/></site>");
    // Opens with the folder's name as the current page, so the dialog starts with a folder
    // selected and OK off.
    const Picked picked =
        Pick(site, u"Docs",
             [](CSelectPageDlg& dlg)
             {
                 CTreeCtrl& tree = dlg.m_treePages;
                 CWnd* ok = dlg.GetDlgItem(IDOK);
                 ASSERT_FALSE(ok->IsWindowEnabled()) << "opened on the folder";
                 // "Intro" has to be visible before it can be clicked, and before Key_Down can
                 // reach it from "Docs".
                 tree.Expand(Find(tree, u"Docs"), TVE_EXPAND);
                 // The order matters: "Web Site" follows "Intro" once and "Docs" once, and keeps
                 // OK on in the first case and off in the second.
                 const struct
                 {
                     const char16_t* item;
                     bool enabled;
                 } clicks[] = {{u"Home", true},     {u"Docs", false}, {u"Intro", true},
                               {u"Web Site", true}, {u"Docs", false}, {u"Web Site", false}};
                 for (const auto& click : clicks)
                 {
                     ClickItem(dlg, Find(tree, click.item));
                     EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), click.item);
                     // IsWindowEnabled gives a BOOL, so it is turned into a bool before the
                     // comparison.
                     EXPECT_EQ(ok->IsWindowEnabled() != FALSE, click.enabled)
                         << "click on " << CString(click.item).ToUtf8();
                 }
                 // Goes back to the folder first. Down then moves to its first child and must turn
                 // OK on, and Up returns to the folder and must turn it off.
                 ClickItem(dlg, Find(tree, u"Docs"));
                 QTest::keyClick(TreeView(dlg), Qt::Key_Down);
                 EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), u"Intro");
                 EXPECT_TRUE(ok->IsWindowEnabled());
                 QTest::keyClick(TreeView(dlg), Qt::Key_Up);
                 EXPECT_FALSE(ok->IsWindowEnabled());
                 tree.SelectItem(Find(tree, u"Home"));
                 EXPECT_TRUE(ok->IsWindowEnabled());
                 // Ends on a page other than "Home", selected just before. If the dialog lagged
                 // one selection behind, the address below would be the wrong one.
                 ClickItem(dlg, Find(tree, u"Intro"));
                 Click(dlg, IDOK);
             });
    EXPECT_EQ(picked.result, IDOK);
    ASSERT_NE(picked.page, nullptr);
    EXPECT_EQ(picked.page->GetAttribute(u"url"), u"intro.html");
}

TEST(PagePicker, DoubleClickingAFolderTogglesItAndAPageChoosesIt)
{
    CXmlDocument site;
    site.Parse(kSite);
    const Picked picked = Pick(site, u"",
                               [](CSelectPageDlg& dlg)
                               {
                                   HTREEITEM docs = Find(dlg.m_treePages, u"Docs");
                                   // The state is compared with this value instead of a fixed one,
                                   // because a folder remembered from an earlier dialog may be
                                   // open from the start.
                                   const bool before = IsExpanded(dlg, docs);
                                   DoubleClick(dlg, docs);
                                   EXPECT_NE(IsExpanded(dlg, docs), before);
                                   EXPECT_EQ(dlg.GetModalResult(), -1);
                                   // The double click may have closed the folder, and "Setup" has
                                   // to be visible for the next one.
                                   dlg.m_treePages.Expand(docs, TVE_EXPAND);
                                   DoubleClick(dlg, Find(dlg.m_treePages, u"Setup"));
                               });
    EXPECT_EQ(picked.result, IDOK);
    ASSERT_NE(picked.page, nullptr);
    EXPECT_EQ(picked.page->GetAttribute(u"url"), u"setup.html");
}

TEST(PagePicker, TheShownPageIsSelectedIgnoringCase)
{
    CXmlDocument site;
    site.Parse(kSite);
    Pick(site, u"setup",
         [](CSelectPageDlg& dlg)
         {
             EXPECT_EQ(dlg.m_treePages.GetItemText(dlg.m_treePages.GetSelectedItem()), u"Setup");
             EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
         });
    // The folder "home" comes after the page "Home": the page is the first match.
    Pick(site, u"HOME",
         [](CSelectPageDlg& dlg)
         { EXPECT_EQ(dlg.m_treePages.GetItemText(dlg.m_treePages.GetSelectedItem()), u"Home"); });
    // A folder's name matches as well. It is selected, but OK stays off and clicking it has no
    // effect.
    Pick(site, u"docs",
         [](CSelectPageDlg& dlg)
         {
             EXPECT_EQ(dlg.m_treePages.GetItemText(dlg.m_treePages.GetSelectedItem()), u"Docs");
             EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
             Click(dlg, IDOK);
             EXPECT_EQ(dlg.GetModalResult(), -1);
         });
}

TEST(PagePicker, RemembersTheFolderExpandedLast)
{
    CXmlDocument site;
    site.Parse(kSite);
    // Starts from an empty entry, so what is read later was written by this dialog.
    ClearLastExpanded();
    Pick(site, u"",
         [](CSelectPageDlg& dlg)
         {
             HTREEITEM root = dlg.m_treePages.GetRootItem();
             HTREEITEM docs = Find(dlg.m_treePages, u"Docs");
             // The root is closed and opened with the same clicks as a folder, but its name must
             // not be remembered.
             ClickExpander(dlg, root);
             ASSERT_FALSE(IsExpanded(dlg, root));
             ClickExpander(dlg, root);
             ASSERT_TRUE(IsExpanded(dlg, root));
             EXPECT_EQ(LastExpanded(), u"");
             // The selected folder reports its selected state too: not remembered.
             dlg.m_treePages.SelectItem(docs);
             QTest::keyClick(TreeView(dlg), Qt::Key_Right);
             ASSERT_TRUE(IsExpanded(dlg, docs));
             EXPECT_EQ(LastExpanded(), u"");
             QTest::keyClick(TreeView(dlg), Qt::Key_Left);
             ASSERT_FALSE(IsExpanded(dlg, docs));
             // Moves the selection away from "Docs", so that the next expansion is of a folder
             // that is not selected. That is the case that is remembered.
             dlg.m_treePages.SelectItem(Find(dlg.m_treePages, u"Home"));
             ClickExpander(dlg, docs);
             ASSERT_TRUE(IsExpanded(dlg, docs));
             EXPECT_EQ(LastExpanded(), u"Docs");
             // Closing the folder does not take its name back: the entry still reads "Docs".
             ClickExpander(dlg, docs);
             ASSERT_FALSE(IsExpanded(dlg, docs));
             EXPECT_EQ(LastExpanded(), u"Docs");
         });
    // Neither text names an item, so nothing is selected. The remembered folder is opened in both
    // cases.
    for (const CString& shown : {CString(u""), CString(u"Click 'Select' to choose a page")})
        Pick(site, shown,
             [](CSelectPageDlg& dlg)
             {
                 EXPECT_TRUE(IsExpanded(dlg, Find(dlg.m_treePages, u"Docs")));
                 EXPECT_EQ(dlg.m_treePages.GetSelectedItem(), nullptr);
             });
    // With the entry cleared the folder stays closed, which shows that it was opened above because
    // of the entry and not by default.
    ClearLastExpanded();
    Pick(site, u"",
         [](CSelectPageDlg& dlg)
         { EXPECT_FALSE(IsExpanded(dlg, Find(dlg.m_treePages, u"Docs"))); });
}

TEST(PagePicker, IconSizeFollowsTheScreenResolution)
{
    // Both sides of the last step are covered: 191 gives 24 and 192 gives 32. The small size
    // belongs to 96, and the lower value 72 gives 24, not 16.
    const std::pair<int, int> cases[] = {{72, 24},  {96, 16},  {120, 24}, {144, 24},
                                         {191, 24}, {192, 32}, {288, 32}};
    for (const auto& [dpi, size] : cases)
        EXPECT_EQ(CSelectPageDlg::GetIconSize(dpi), size) << dpi;
    CXmlDocument site;
    site.Parse(kSite);
    for (const auto& [dpi, size] : {std::pair{96, 16}, std::pair{144, 24}, std::pair{192, 32}})
    {
        // Has to be set before Pick creates the dialog, which is when the image list gets its
        // size.
        ScreenDpi screen(dpi);
        // The size is copied into a capture of its own because a structured binding cannot be
        // captured directly in C++17. The temporary string behind c_str lives until Pick has
        // returned, so the picture name stays valid.
        Pick(
            site, u"Intro",
            [size = size](CSelectPageDlg& dlg)
            {
                int cx = 0, cy = 0;
                ASSERT_TRUE(ImageList_GetIconSize(dlg.m_imlTree, &cx, &cy));
                EXPECT_EQ(cx, size);
                EXPECT_EQ(cy, size);
                // One image each for the root, a page and a folder, at every resolution tried.
                EXPECT_EQ(dlg.m_imlTree.GetImageCount(), 3);
            },
            ("page-picker-" + std::to_string(dpi) + "dpi").c_str());
    }
}
