// The small parts of controls (check marks, drop-down and spin arrows, tree expanders) at the
// platform's resolution: at 192 dpi they are twice what they are at 96, like the texts.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTreeWidget>

#include "platform/ui/QtAccess.h"
#include "platform/ui/controls/CButton.h"
#include "platform/ui/controls/CComboBox.h"
#include "platform/ui/controls/CListCtrl.h"
#include "platform/ui/controls/CTreeCtrl.h"
#include "platform/ui/dialogs/CDialog.h"
#include "platform/ui/drawing/Gdi.h"
#include "tests/ui/UiTestSupport.h"

namespace
{
using namespace ui_test;

constexpr int kDialog = 9701;
const char* kTemplate = R"(DIALOGEX 0, 0, 200, 120
STYLE WS_POPUP | WS_CAPTION
FONT 8, "MS Shell Dlg"
BEGIN
    AUTOCHECKBOX    "Check", 401, 7, 7, 60, 10
    COMBOBOX        402, 7, 22, 80, 60, CBS_DROPDOWNLIST
    CONTROL         "", 403, "SysTreeView32", TVS_HASBUTTONS | TVS_LINESATROOT | WS_BORDER, 100, 7, 90, 60
    EDITTEXT        404, 7, 45, 40, 12
    CONTROL         "", 405, "msctls_updown32", UDS_ALIGNRIGHT | UDS_AUTOBUDDY, 47, 45, 10, 12
    CONTROL         "", 406, "SysListView32", LVS_REPORT | LVS_NOSORTHEADER | WS_BORDER, 7, 62, 80, 50
END
)";

// The grey below which a pixel of an area counts as drawn dark. For a lone arrow the limit is
// half way from its darkest pixel to white, where a smoothed edge is half covered, so that its
// size does not depend on how sharp the edge comes out.
int DarkLimit(const QImage& image, const QRect& area, bool lone)
{
    if (!lone)
        return 110;
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return (darkest + 255) / 2;
}

// The width of what is drawn dark (arrows, check marks) inside a part of a widget's picture.
int DarkWidth(QWidget* widget, const QRect& part, bool lone = false)
{
    const QImage image = widget->grab().toImage();
    const QRect area = part.intersected(image.rect());
    const int below = DarkLimit(image, area, lone);
    int left = INT_MAX, right = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < below)
            {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < 0 ? 0 : right - left + 1;
}

struct Sizes
{
    int indicator = 0;
    int checkMark = 0;
    int comboArrowPart = 0;
    int comboArrow = 0;
    int expander = 0;
    int spinArrow = 0;
    int scrollBar = 0;
};

Sizes Measure(int dpi)
{
    SetScreenDpi(dpi);
    Sizes s;
    CDialog dlg(kDialog);
    EXPECT_TRUE(dlg.Create(kDialog));
    auto* check = qobject_cast<QCheckBox*>(Widget(dlg.GetDlgItem(401)->m_hWnd));
    check->setChecked(true);
    s.indicator = check->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check);
    s.checkMark = DarkWidth(check, QRect(0, 0, s.indicator + 2, check->height()));

    auto* combo = qobject_cast<QComboBox*>(Widget(dlg.GetDlgItem(402)->m_hWnd));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.subControls = QStyle::SC_All;
    const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxArrow, combo);
    s.comboArrowPart = arrow.width();
    s.comboArrow = DarkWidth(combo, arrow);

    auto& tree = *static_cast<CTreeCtrl*>(dlg.GetDlgItem(403));
    HTREEITEM parent = tree.InsertItem(u"Folder", TVI_ROOT, TVI_LAST);
    tree.InsertItem(u"Page", parent, TVI_LAST);
    auto* view = qobject_cast<QTreeWidget*>(Widget(tree.m_hWnd));
    const QRect row = view->visualItemRect(view->topLevelItem(0));
    s.expander = DarkWidth(view->viewport(), QRect(0, row.top(), row.left(), row.height()), true);

    QWidget* spin = Widget(dlg.GetDlgItem(405)->m_hWnd);
    // The upper button, without the line under it.
    s.spinArrow =
        DarkWidth(spin, QRect(0, 0, spin->width(), spin->height() / 2 - 2 * dpi / 96), true);

    // Enough rows for a scroll bar.
    auto& list = *static_cast<CListCtrl*>(dlg.GetDlgItem(406));
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 60);
    for (int i = 0; i < 30; ++i)
        list.InsertItem(i, u"row");
    auto* listView = qobject_cast<QTreeWidget*>(Widget(list.m_hWnd));
    QCoreApplication::processEvents();
    QScrollBar* bar = listView->verticalScrollBar();
    s.scrollBar = bar->isVisible() ? bar->width() : 0;
    SetScreenDpi(0);
    return s;
}

// Rows of label and control in a group box, 15 dialog units apart, as on the Options page.
constexpr int kRowsDialog = 9702;
const char* kRowsTemplate = R"(DIALOGEX 0, 0, 200, 200
STYLE WS_POPUP | WS_CAPTION
FONT 8, "MS Shell Dlg"
BEGIN
    GROUPBOX        "General", 500, 7, 7, 186, 62
    LTEXT           "Row height:", 501, 15, 22, 64, 8
    EDITTEXT        502, 81, 20, 44, 12
    CONTROL         "", 503, "msctls_updown32", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY, 125, 20, 10, 12
    LTEXT           "Title size:", 504, 15, 37, 64, 8
    COMBOBOX        505, 81, 35, 40, 150, CBS_DROPDOWNLIST | WS_VSCROLL
    LTEXT           "Font family:", 506, 15, 52, 64, 8
    COMBOBOX        507, 81, 50, 50, 100, CBS_DROPDOWNLIST | WS_VSCROLL
END
)";

// The first and last rows of a picture's part that hold dark pixels; -1 if none.
std::pair<int, int> DarkRows(const QImage& image, const QRect& part, bool lone = false)
{
    const QRect area = part.intersected(image.rect());
    const int below = DarkLimit(image, area, lone);
    int first = -1, last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < below)
            {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return {first, last};
}

class HighDpiTest : public UiTest
{
protected:
    TemplateModule m_templates{{{kDialog, kTemplate}, {kRowsDialog, kRowsTemplate}}};

    static QRect Geometry(CDialog& dlg, int id)
    {
        return Widget(dlg.GetDlgItem(id)->m_hWnd)->geometry();
    }
    static CComboBox& Combo(CDialog& dlg, int id)
    {
        return *static_cast<CComboBox*>(dlg.GetDlgItem(id));
    }
    // The font size list, 26 items, the sixth chosen.
    static void FillSizes(CComboBox& combo)
    {
        for (const int size : {6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 18, 20,
                               22, 24, 26, 28, 32, 36, 40, 48, 56, 64, 72, 80, 96})
        {
            CString text;
            text.Format(u"%d", size);
            combo.AddString(text);
        }
        combo.SetCurSel(6);
    }
};

// Below the toolkit's resolution as above it: at 72 dpi three quarters of 96, at 192 twice, with
// the drop-down arrow drawn inside its box (a painter takes a pixel ratio below 1 as 1).
TEST_F(HighDpiTest, SmallPartsOfControlsScaleWithThePlatformsResolution)
{
    const Sizes at96 = Measure(96);
    for (const int dpi : {72, 192})
    {
        SCOPED_TRACE(dpi);
        const Sizes at = Measure(dpi);
        EXPECT_EQ(at.indicator, int(std::lround(at96.indicator * dpi / 96.0)));
        const std::pair<const char*, std::pair<int, int>> drawn[] = {
            {"check mark", {at96.checkMark, at.checkMark}},
            {"drop-down part", {at96.comboArrowPart, at.comboArrowPart}},
            {"drop-down arrow", {at96.comboArrow, at.comboArrow}},
            {"tree expander", {at96.expander, at.expander}},
            {"spin arrow", {at96.spinArrow, at.spinArrow}},
            {"scroll bar", {at96.scrollBar, at.scrollBar}}};
        for (const auto& [part, widths] : drawn)
        {
            EXPECT_GT(widths.first, 2) << part << " drawn at 96 dpi";
            // In proportion, give or take a pixel of rounding on each side.
            EXPECT_NEAR(widths.second, widths.first * dpi / 96.0, 2) << part;
        }
    }
}

// At every resolution the frame's top line runs through the middle of the group's title, and the
// rows of the group stand below it, each inside its own 15 dialog units: combo boxes no taller
// than their row, their text on the line of their label's text, spin arrows that are arrows.
TEST_F(HighDpiTest, GroupsAndRowsKeepTheirPlacesAtEveryResolution)
{
    for (const int dpi : {48, 72, 96, 144, 192})
    {
        SCOPED_TRACE(dpi);
        SetScreenDpi(dpi);
        CDialog dlg(kRowsDialog);
        ASSERT_TRUE(dlg.Create(kRowsDialog));
        FillSizes(Combo(dlg, 505));
        Combo(dlg, 507).AddString(u"DejaVu Sans");
        Combo(dlg, 507).SetCurSel(0);
        Flush();
        QWidget* window = Widget(dlg.m_hWnd);
        const QImage image = Snapshot(window, "rows-" + std::to_string(dpi) + "dpi");
        const QRect group = Geometry(dlg, 500);
        const int textHeight = Widget(dlg.GetDlgItem(500)->m_hWnd)->fontMetrics().height();

        // The line, looked for right of the title, where nothing else is drawn.
        const int x = group.right() - 4;
        const QRgb ground = image.pixel(x, group.top());
        int line = -1;
        for (int y = group.top(); y < group.top() + textHeight && line < 0; ++y)
            if (qGray(ground) - qGray(image.pixel(x, y)) > 20)
                line = y;
        const auto [titleTop, titleBottom] =
            DarkRows(image, QRect(group.left(), group.top(), group.width() / 2, textHeight + 2));
        ASSERT_GE(line, 0) << "no frame line";
        ASSERT_GE(titleTop, 0) << "no title";
        EXPECT_GE(line, titleTop) << "the line runs through the title";
        EXPECT_LE(line, titleBottom);
        const int lineWidth = GetSystemMetrics(SM_CYBORDER);
        EXPECT_GT(Geometry(dlg, 502).top(), line + lineWidth) << "the first row is below the line";

        RECT pitch{0, 0, 0, 15};
        dlg.MapDialogRect(&pitch);
        const QRect sizes = Geometry(dlg, 505);
        const QRect fonts = Geometry(dlg, 507);
        EXPECT_LE(sizes.height(), pitch.bottom) << "a combo box within its row";
        EXPECT_LT(sizes.bottom(), fonts.top()) << "rows do not touch";
        EXPECT_LT(fonts.bottom(), group.bottom() - lineWidth) << "the last row inside the frame";
        EXPECT_GE(sizes.height(), Geometry(dlg, 502).height()) << "no lower than an edit";

        // The label's text and the combo box's stand on one line (digits and capitals end on it).
        const QRect label = Geometry(dlg, 504);
        const int labelBase = DarkRows(image, label).second;
        const int comboBase = DarkRows(image, QRect(sizes.left() + 2, sizes.top() + 2,
                                                    sizes.width() / 3, sizes.height() - 4))
                                  .second;
        EXPECT_NEAR(comboBase, labelBase, 2) << "label and combo text";

        // The spin button's arrow is a triangle two pixels high or more, as at 96 dpi, not a dot
        // (at 48 dpi a button half has room for one row).
        const QRect spin = Geometry(dlg, 503);
        const auto [arrowTop, arrowBottom] = DarkRows(
            image, QRect(spin.left() + 2, spin.top() + 2, spin.width() - 4, spin.height() / 2 - 3),
            true);
        EXPECT_GE(arrowBottom - arrowTop + 1, dpi >= 72 ? 2 : 1) << "spin arrow";
        SetScreenDpi(0);
    }
}

// An open drop-down list drops below its box, as wide as the box and as tall as the template's
// height with the list open (150 dialog units); the rest of the items scroll. Where the screen
// ends below, it opens above the box, and it never leaves the screen.
TEST_F(HighDpiTest, DropDownListsDropBelowTheirBoxAsTallAsTheTemplateSays)
{
    for (const int dpi : {72, 96, 192})
    {
        SCOPED_TRACE(dpi);
        SetScreenDpi(dpi);
        CDialog dlg(kRowsDialog);
        ASSERT_TRUE(dlg.Create(kRowsDialog));
        FillSizes(Combo(dlg, 505));
        auto* combo = qobject_cast<QComboBox*>(Widget(Combo(dlg, 505).m_hWnd));
        const QRect box(combo->mapToGlobal(QPoint(0, 0)), combo->size());
        RECT dropped{0, 0, 0, 150};
        dlg.MapDialogRect(&dropped);
        const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
        ASSERT_GT(screenHeight - box.bottom(), dropped.bottom) << "room below";

        combo->showPopup();
        QWidget* list = combo->view()->window();
        ASSERT_NE(list, combo->window());
        const int row = combo->view()->sizeHintForRow(0);
        const int rows = combo->view()->viewport()->height() / row;
        EXPECT_EQ(list->geometry().top(), box.bottom() + 1) << "below the box";
        EXPECT_EQ(list->geometry().left(), box.left());
        EXPECT_EQ(list->width(), box.width());
        EXPECT_LE(list->height(), dropped.bottom - box.height());
        EXPECT_GT(list->height(), dropped.bottom - box.height() - row - 2 * dpi / 96 - 2);
        EXPECT_GT(rows, 8) << "the template's height, in whole rows";
        EXPECT_LT(rows, 26);
        EXPECT_TRUE(combo->view()->verticalScrollBar()->isVisible()) << "for the rest";
        Snapshot(list, "list-below-" + std::to_string(dpi) + "dpi");
        combo->hidePopup();

        // A screen that ends a little below the box: the list opens above it.
        SetScreenSize(GetSystemMetrics(SM_CXSCREEN), box.bottom() + 1 + row);
        combo->showPopup();
        EXPECT_EQ(list->geometry().bottom(), box.top() - 1) << "above the box";
        EXPECT_GE(list->geometry().top(), 0);
        combo->hidePopup();

        // Neither below nor above is there room for the whole list: the larger side takes it.
        SetScreenSize(GetSystemMetrics(SM_CXSCREEN), box.bottom() + 1 + 3 * row);
        combo->showPopup();
        EXPECT_GE(list->geometry().top(), 0);
        EXPECT_LT(list->geometry().bottom(), GetSystemMetrics(SM_CYSCREEN)) << "on the screen";
        combo->hidePopup();
        SetScreenSize(0, 0);
        SetScreenDpi(0);
        Flush();
    }
}

// A list whose items are wider than its box is as wide as they are, so that no name is cut;
// a list that ends at the screen's right edge moves left.
TEST_F(HighDpiTest, AListIsAsWideAsItsWidestItem)
{
    SetScreenDpi(72);
    CDialog dlg(kRowsDialog);
    ASSERT_TRUE(dlg.Create(kRowsDialog));
    CComboBox& fonts = Combo(dlg, 507);
    const CString longest = u"DejaVu Sans Condensed Bold Oblique";
    for (const CString& name : {CString(u"Arial"), longest, CString(u"Cantarell")})
        fonts.AddString(name);
    auto* combo = qobject_cast<QComboBox*>(Widget(fonts.m_hWnd));
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QWidget* list = view->window();
    EXPECT_GE(view->viewport()->width(),
              view->fontMetrics().horizontalAdvance(QString::fromStdU16String(longest.Str())))
        << "the longest name fits";
    EXPECT_GT(list->width(), combo->width());
    combo->hidePopup();

    const QPoint at = combo->mapToGlobal(QPoint(0, 0));
    SetScreenSize(at.x() + combo->width(), GetSystemMetrics(SM_CYSCREEN));
    combo->showPopup();
    EXPECT_EQ(list->geometry().right(), at.x() + combo->width() - 1) << "moved left";
    combo->hidePopup();
}

// A drop-down arrow drawn by the theme (the colour picker's) at 192 dpi is drawn at that
// resolution, not a 96 dpi arrow enlarged: an enlarged one is made of uniform 2 x 2 blocks.
TEST_F(HighDpiTest, ThemedArrowsAreDrawnAtTheResolutionNotEnlarged)
{
    SetScreenDpi(192);
    // The platform's style comes with the first window.
    CDialog dlg(kDialog);
    ASSERT_TRUE(dlg.Create(kDialog));
    QImage canvas(34, 34, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    HDC dc = AfxCreateImageDC(&canvas);
    const RECT rect{0, 0, 34, 34};
    HTHEME theme = OpenThemeData(nullptr, u"COMBOBOX");
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(DrawThemeBackground(theme, dc, CP_DROPDOWNBUTTON, CBXS_NORMAL, &rect, nullptr), S_OK);
    CloseThemeData(theme);
    DeleteDC(dc);
    SetScreenDpi(0);
    for (const int offset : {0, 1})
    {
        int mixedBlocks = 0, darkBlocks = 0;
        for (int y = offset; y + 1 < canvas.height(); y += 2)
            for (int x = offset; x + 1 < canvas.width(); x += 2)
            {
                const QRgb p = canvas.pixel(x, y);
                if (qGray(p) >= 110)
                    continue;
                ++darkBlocks;
                mixedBlocks += canvas.pixel(x + 1, y) != p || canvas.pixel(x, y + 1) != p ||
                               canvas.pixel(x + 1, y + 1) != p;
            }
        EXPECT_GT(darkBlocks, 4) << "an arrow is drawn";
        EXPECT_GT(mixedBlocks, 0) << "blocks aligned at " << offset;
    }
}

// Descenders keep clear of the row's edge, where a selected row has its frame, at 96 dpi and 192.
TEST_F(HighDpiTest, ListRowsLeaveRoomAroundTheirText)
{
    for (const int dpi : {96, 192})
    {
        SCOPED_TRACE(dpi);
        SetScreenDpi(dpi);
        CDialog dlg(kDialog);
        ASSERT_TRUE(dlg.Create(kDialog));
        auto& list = *static_cast<CListCtrl*>(dlg.GetDlgItem(406));
        list.InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
        list.InsertItem(0, u"pqgy");
        auto* view = qobject_cast<QTreeWidget*>(Widget(list.m_hWnd));
        Flush();
        const QRect row = view->visualItemRect(view->topLevelItem(0));
        const QImage image = view->viewport()->grab().toImage();
        int lowestText = -1;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left() + 2; x < row.right() - 2; ++x)
                if (qGray(image.pixel(x, y)) < 110)
                    lowestText = y;
        ASSERT_GE(lowestText, 0);
        EXPECT_GE(row.bottom() - lowestText, 2 * dpi / 96) << "pixels between text and frame";
        SetScreenDpi(0);
    }
}
} // namespace
