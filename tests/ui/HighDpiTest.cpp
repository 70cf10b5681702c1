// The small parts of controls (check marks, drop-down and spin arrows, tree expanders) at the
// platform's resolution: at 192 dpi they are twice what they are at 96, like the texts.
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTreeWidget>

#include "platform/ui/QtAccess.h"
#include "platform/ui/controls/CButton.h"
#include "platform/ui/controls/CListCtrl.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/controls/CTreeCtrl.h"
#include "platform/ui/dialogs/CDialog.h"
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

// The width of what is drawn dark (arrows, check marks) inside a part of a widget's picture.
// For a lone arrow the limit is half way from its darkest pixel to white, where a smoothed edge
// is half covered, so that the width does not depend on how sharp the edge comes out.
int DarkWidth(QWidget* widget, const QRect& part, bool lone = false)
{
    const QImage image = widget->grab().toImage();
    const QRect area = part.intersected(image.rect());
    int below = 110;
    if (lone)
    {
        int darkest = 255;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
        below = (darkest + 255) / 2;
    }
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

class HighDpiTest : public UiTest
{
protected:
    TemplateModule m_templates{{{kDialog, kTemplate}}};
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
