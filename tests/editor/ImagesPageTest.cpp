// The Images page: rows of entries, adding one or many, editing, removing and reordering.
#include <memory>

#include <QAbstractItemView>
#include <gtest/gtest.h>

#include "editor/CAddImageDlg.h"
#include "editor/CRowquiltPage1.h"
#include "editor/ImageEntry.h"
#include "editor/ImageItemDlgIds.h"
#include "editor/ImagesPageIds.h"
#include "platform/ui/drawing/SystemMetrics.h"
#include "platform/ui/system/CFileDialog.h"
#include "tests/editor/EditorTestSupport.h"

namespace
{
// Runs body on the Images page of a sheet opened over gallery g, then presses OK.
void OnImagesPage(TestGallery& g, ModalAnswers& answers, std::function<void(CRowquiltPage1&)> body)
{
    // Id 0 is the sheet, and its page 0 is the Images page. The body is copied into the answer
    // because the caller's ModalAnswers keeps it after this function returns. OK is pressed after
    // the body, so once Properties is back the gallery holds the edited rows.
    answers.On(0,
               [body](CWnd& wnd)
               {
                   body(*static_cast<CRowquiltPage1*>(AsSheet(wnd).GetPage(0)));
                   PressSheetButton(wnd, IDOK);
               });
    g.Properties(nullptr);
}

// Column 0 of the rows in list order, which is enough to check order and removal.
std::vector<CString> Names(const CRowquiltPage1& page)
{
    std::vector<CString> names;
    for (int i = 0; i < page.m_lstImages.GetItemCount(); ++i)
        names.push_back(page.m_lstImages.GetItemText(i, 0));
    return names;
}

std::vector<int> Selected(const CRowquiltPage1& page)
{
    std::vector<int> rows;
    for (int i = 0; i < page.m_lstImages.GetItemCount(); ++i)
        if (page.m_lstImages.GetItemState(i, LVIS_SELECTED))
            rows.push_back(i);
    return rows;
}

// Clears the whole selection first, since setting a row's state leaves the other rows as they
// were. An empty list thus selects nothing.
void Select(CRowquiltPage1& page, std::initializer_list<int> rows)
{
    for (int i = 0; i < page.m_lstImages.GetItemCount(); ++i)
        page.m_lstImages.SetItemState(i, 0, LVIS_SELECTED);
    for (int row : rows)
        page.m_lstImages.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}

// Rows a.jpg, b.jpg, ... with empty fields.
std::unique_ptr<TestGallery> MakeGallery(int count)
{
    auto g = std::make_unique<TestGallery>();
    // Four bars separate the five fields, so row 0 is a.jpg with an empty title, description, URL
    // and target. The letters run out after 26 rows.
    for (int i = 0; i < count; ++i)
        g->m_arrImages.Add(CString(std::u16string(1, char16_t(u'a' + i))) + u".jpg||||");
    return g;
}
} // namespace

TEST(ImagesPage, ShowsTheFileNamesAndHidesTheOtherFields)
{
    TestGallery g;
    g.m_arrImages.Add(u"/pics/sea.jpg|Sea|Deep|page2.html|_blank");
    ModalAnswers answers;
    OnImagesPage(
        g, answers,
        [](CRowquiltPage1& page)
        {
            CListCtrl& list = page.m_lstImages;
            ASSERT_EQ(list.GetColumnCount(), 5);
            RECT rc;
            list.GetClientRect(&rc);
            // The first column fills the list but for four border widths: with a border of 1, a
            // client width of 300 would give 296.
            EXPECT_EQ(list.GetColumnWidth(0),
                      rc.right - rc.left - 4 * GetSystemMetrics(SM_CXBORDER));
            // The other fields are hidden by a width of zero, not left out; the row still carries
            // their text, as the checks below read it back.
            for (int column = 1; column < 5; ++column)
                EXPECT_EQ(list.GetColumnWidth(column), 0);
            EXPECT_TRUE(list.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
            const CString fields[] = {u"/pics/sea.jpg", u"Sea", u"Deep", u"page2.html", u"_blank"};
            for (int column = 0; column < 5; ++column)
                EXPECT_EQ(list.GetItemText(0, column), fields[column]);
            // No row has been selected here, so the buttons stay enabled without a selection and
            // their handlers must cope with that.
            for (int id :
                 {IDC_ADD, IDC_EDIT, IDC_REMOVE, IDC_REMOVE_ALL, IDC_MOVE_UP, IDC_MOVE_DOWN})
                EXPECT_TRUE(page.GetDlgItem(id)->IsWindowEnabled());
            SavePicture(page, "images-page");
        });
}

TEST(ImagesPage, ShiftAddAppendsEveryChosenFileWithATitleFromItsName)
{
    TestGallery g;
    // An entry that is already there shows that the chosen files go after it, in the order the
    // file dialog gave them.
    g.m_arrImages.Add(u"first.jpg||||");
    FileDialogAnswer files({u"/pics/a.b.jpg", u"/pics/README", u"/pics/c.png"});
    ModalAnswers answers;
    OnImagesPage(g, answers, [](CRowquiltPage1& page) { Click(page, IDC_ADD, Qt::ShiftModifier); });
    ASSERT_EQ(files.requests.size(), 1u);
    const FileDialogRequest& r = files.requests[0];
    EXPECT_TRUE(r.open);
    EXPECT_TRUE(r.multiSelect);
    // All three bits of the mask must be set; other flags are ignored.
    EXPECT_EQ(r.flags & 0x304, 0x304u);
    EXPECT_EQ(r.title, u"Select one or more images");
    ASSERT_EQ(r.filters.size(), 5u);
    EXPECT_EQ(r.filters[0].first, u"All Web Images (*.gif,*.jpg,*.jpeg,*.png,*.webp)");
    EXPECT_EQ(r.filters[4].second, u"*.*");
    // Shift goes straight to the file dialog, so the image dialog must not have opened for any of
    // the files.
    EXPECT_EQ(answers.Opened(CAddImageDlg::IDD), 0);
    ASSERT_EQ(g.m_arrImages.GetSize(), 4);
    // Only the last extension is dropped: a.b.jpg becomes a.b, c.png becomes c, and README, having
    // none, is used whole.
    EXPECT_EQ(g.m_arrImages[1], u"/pics/a.b.jpg|a.b|||");
    EXPECT_EQ(g.m_arrImages[2], u"/pics/README|README|||");
    EXPECT_EQ(g.m_arrImages[3], u"/pics/c.png|c|||");
}

TEST(ImagesPage, TooManyFilesAddsNothingAndSaysSo)
{
    TestGallery g;
    std::vector<CString> many;
    // The 400 paths have 49 to 51 characters, 20290 in all, to go past what one selection may
    // hold.
    for (int i = 0; i < 400; ++i)
        many.push_back(CString::FromUtf8("/pictures/a-picture-with-a-rather-long-name-" +
                                         std::to_string(i) + ".jpg"));
    FileDialogAnswer files(many);
    MessageBoxRecorder boxes;
    ModalAnswers answers;
    OnImagesPage(g, answers,
                 [](CRowquiltPage1& page)
                 {
                     Click(page, IDC_ADD, Qt::ShiftModifier);
                     // Checked while the sheet is still open: the selection is refused as a whole,
                     // so not even the first files may appear as rows.
                     EXPECT_EQ(page.m_lstImages.GetItemCount(), 0);
                 });
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, u"Too many files selected!");
    // The low four bits of the type hold the set of buttons; the mask leaves the icon out of the
    // comparison.
    EXPECT_EQ(boxes.shown[0].type & 0xF, MB_OK);
    EXPECT_EQ(g.m_arrImages.GetSize(), 0);
}

TEST(ImagesPage, CancelledFileDialogAddsNothing)
{
    auto gallery = MakeGallery(1);
    TestGallery& g = *gallery;
    // With cancel set the handler returns before it hands over the path, so /x.jpg does not reach
    // the page.
    FileDialogAnswer files({u"/x.jpg"}, true);
    ModalAnswers answers;
    OnImagesPage(g, answers, [](CRowquiltPage1& page) { Click(page, IDC_ADD, Qt::ShiftModifier); });
    EXPECT_EQ(g.m_arrImages.GetSize(), 1);
}

TEST(ImagesPage, AddWithoutShiftOpensTheImageDialogEmpty)
{
    TestGallery g;
    ModalAnswers answers;
    answers.On(CAddImageDlg::IDD,
               [](CWnd& wnd)
               {
                   auto& dlg = static_cast<CAddImageDlg&>(wnd);
                   EXPECT_EQ(dlg.m_strImage, u"");
                   // The test supplies no site itself, yet the dialog must be given a site
                   // structure, just as the page is.
                   EXPECT_NE(dlg.m_pSiteStructure, nullptr);
                   TypeText(dlg, IDC_IMAGE, "/pics/new.jpg");
                   TypeText(dlg, IDC_TITLE, "New");
                   TypeText(dlg, IDC_TARGET, "_self");
                   Click(dlg, IDOK);
               });
    OnImagesPage(g, answers,
                 [](CRowquiltPage1& page)
                 {
                     EXPECT_NE(page.m_pSiteStructure, nullptr);
                     Click(page, IDC_ADD);
                     Click(page, IDC_ADD); // answered the same way: a second row
                 });
    ASSERT_EQ(g.m_arrImages.GetSize(), 2);
    // Description and URL were left empty, so three bars stand between New and _self.
    EXPECT_EQ(g.m_arrImages[0], u"/pics/new.jpg|New|||_self");
}

TEST(ImagesPage, DoubleClickEditsThatRowAndCancelKeepsIt)
{
    TestGallery g;
    g.m_arrImages.Add(u"a.jpg|A|||");
    g.m_arrImages.Add(u"b.jpg|B|Bee|http://b.example/|_top");
    ModalAnswers answers;
    answers.On(CAddImageDlg::IDD,
               [](CWnd& wnd)
               {
                   auto& dlg = static_cast<CAddImageDlg&>(wnd);
                   EXPECT_EQ(dlg.m_strImage, u"b.jpg");
                   EXPECT_EQ(dlg.m_strTitle, u"B");
                   EXPECT_EQ(dlg.m_strDescription, u"Bee");
                   EXPECT_EQ(dlg.m_strURL, u"http://b.example/");
                   EXPECT_EQ(dlg.m_strTarget, u"_top");
                   // Neither button is pressed after this, so the dialog ends with IDCANCEL and
                   // the typed title must be lost.
                   TypeText(dlg, IDC_TITLE, "changed");
               });
    OnImagesPage(
        g, answers,
        [](CRowquiltPage1& page)
        {
            // Item views take mouse events on their viewport, so the clicks go there, to the
            // centre of the cell in row 1.
            auto* view = qobject_cast<QAbstractItemView*>(Widget(&page.m_lstImages));
            ASSERT_NE(view, nullptr);
            const QRect cell = view->visualRect(view->model()->index(1, 0));
            // A plain click comes first, as in a real double click, and selects the row. The count
            // of one below shows that it does not open the dialog by itself.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        });
    EXPECT_EQ(answers.Opened(CAddImageDlg::IDD), 1);
    EXPECT_EQ(g.m_arrImages[1], u"b.jpg|B|Bee|http://b.example/|_top");
}

TEST(ImagesPage, EditReplacesTheRowInPlace)
{
    auto gallery = MakeGallery(3);
    TestGallery& g = *gallery;
    ModalAnswers answers;
    answers.On(CAddImageDlg::IDD,
               [](CWnd& dlg)
               {
                   TypeText(dlg, IDC_TITLE, "Bee");
                   Click(dlg, IDOK);
               });
    OnImagesPage(g, answers,
                 [](CRowquiltPage1& page)
                 {
                     Click(page, IDC_EDIT); // nothing selected: nothing opens
                     // With two rows selected the first one is edited: the dialog opens once,
                     // b.jpg gets the title, c.jpg stays as it was, and both remain selected.
                     Select(page, {1, 2});
                     Click(page, IDC_EDIT);
                     EXPECT_EQ(Selected(page), (std::vector<int>{1, 2}));
                 });
    EXPECT_EQ(answers.Opened(CAddImageDlg::IDD), 1);
    EXPECT_EQ(g.m_arrImages[1], u"b.jpg|Bee|||");
    EXPECT_EQ(g.m_arrImages[2], u"c.jpg||||");
}

TEST(ImagesPage, RemoveDeletesEverySelectedRow)
{
    auto gallery = MakeGallery(4);
    TestGallery& g = *gallery;
    ModalAnswers answers;
    OnImagesPage(g, answers,
                 [](CRowquiltPage1& page)
                 {
                     // Without a selection the button must leave all four rows alone.
                     Click(page, IDC_REMOVE);
                     EXPECT_EQ(page.m_lstImages.GetItemCount(), 4);
                     // Removing row 0 moves c.jpg from row 2 to row 1, so going on with the old
                     // index would delete d.jpg instead. The names left must be b.jpg and d.jpg.
                     Select(page, {0, 2});
                     Click(page, IDC_REMOVE);
                     EXPECT_EQ(Names(page), (std::vector<CString>{u"b.jpg", u"d.jpg"}));
                 });
    EXPECT_EQ(g.m_arrImages.GetSize(), 2);
}

// One sequence of button presses: the rows selected at the start, the buttons in the order they
// are clicked, then the file names and the selection expected at the end.
struct MoveCase
{
    const char* name;
    int rows;
    std::vector<int> selected;
    std::vector<int> buttons; // IDC_MOVE_UP or IDC_MOVE_DOWN
    std::vector<CString> order;
    std::vector<int> selectedAfter;
};

class ImagesPageMoves : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(ImagesPageMoves, MoveOnlyTheFirstSelectedRow)
{
    const MoveCase& c = GetParam();
    auto gallery = MakeGallery(c.rows);
    TestGallery& g = *gallery;
    ModalAnswers answers;
    OnImagesPage(g, answers,
                 [&c](CRowquiltPage1& page)
                 {
                     // Clears whatever selection the page opened with. The case's rows are in a
                     // vector, which Select does not take, so the loop below selects them one by
                     // one.
                     Select(page, std::initializer_list<int>{});
                     for (int row : c.selected)
                         page.m_lstImages.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
                     for (int button : c.buttons)
                         Click(page, button);
                     // Both checks run after the last press, because the selection has to travel
                     // with the moved row for the next press to act on the same file.
                     EXPECT_EQ(Names(page), c.order);
                     EXPECT_EQ(Selected(page), c.selectedAfter);
                 });
}

// In DownTwiceToTheEnd b.jpg starts in row 1, goes up to row 0, then down to 1 and 2, giving a, c,
// b. In FirstOfTwoDown a.jpg changes places with b.jpg while c.jpg, also selected, stays in row 2.
// A press at either end, or with nothing selected, changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImagesPageMoves,
    ::testing::Values(
        MoveCase{"MiddleUp", 3, {1}, {IDC_MOVE_UP}, {u"b.jpg", u"a.jpg", u"c.jpg"}, {0}},
        MoveCase{
            "UpAtTheTop", 3, {1}, {IDC_MOVE_UP, IDC_MOVE_UP}, {u"b.jpg", u"a.jpg", u"c.jpg"}, {0}},
        MoveCase{"DownTwiceToTheEnd",
                 3,
                 {1},
                 {IDC_MOVE_UP, IDC_MOVE_DOWN, IDC_MOVE_DOWN},
                 {u"a.jpg", u"c.jpg", u"b.jpg"},
                 {2}},
        MoveCase{"DownAtTheEnd",
                 3,
                 {1},
                 {IDC_MOVE_DOWN, IDC_MOVE_DOWN},
                 {u"a.jpg", u"c.jpg", u"b.jpg"},
                 {2}},
        MoveCase{"FirstOfTwoDown",
                 4,
                 {0, 2},
                 {IDC_MOVE_DOWN},
                 {u"b.jpg", u"a.jpg", u"c.jpg", u"d.jpg"},
                 {1, 2}},
        MoveCase{"NoneSelected",
                 3,
                 {},
                 {IDC_MOVE_DOWN, IDC_MOVE_UP},
                 {u"a.jpg", u"b.jpg", u"c.jpg"},
                 {}}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(ImagesPage, TitleFromAPathOfEitherSystem)
{
    // Both slashes end a folder name, and a dot inside a folder, as in y.z or pics.old, does not
    // count as an extension. A name that starts with its only dot is all extension, so .hidden
    // gives an empty title, while a. just loses the dot.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"C:\\pics\\a.b.jpg", u"a.b"},   {u"README", u"README"},  {u"/x/y.z/README", u"README"},
        {u"C:\\pics.old\\file", u"file"}, {u"/pics/.hidden", u""}, {u"a.", u"a"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(image_entry::TitleFromPath(path), title) << CString(path).ToUtf8();
}
