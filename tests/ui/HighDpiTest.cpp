// The small parts of controls (check marks, drop-down and spin arrows, tree expanders) at the
// platform's resolution: at 192 dpi they are twice what they are at 96, like the texts.
#include <QCheckBox>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QTreeWidget>

#include "platform/ui/controls/CButton.h"
#include "platform/ui/controls/CTreeCtrl.h"
#include "platform/ui/window/CDialog.h"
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
END
)";

// The width of what is drawn dark (arrows, check marks) inside a part of a widget's picture.
int DarkWidth(QWidget* widget, const QRect& part)
{
    const QImage image = widget->grab().toImage();
    int left = INT_MAX, right = -1;
    const QRect area = part.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 110)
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
    s.expander = DarkWidth(view->viewport(), QRect(0, row.top(), row.left(), row.height()));

    QWidget* spin = Widget(dlg.GetDlgItem(405)->m_hWnd);
    s.spinArrow = DarkWidth(spin, QRect(0, 0, spin->width(), spin->height() / 2));
    SetScreenDpi(0);
    return s;
}

class HighDpiTest : public UiTest
{
protected:
    TemplateModule m_templates{{{kDialog, kTemplate}}};
};

TEST_F(HighDpiTest, SmallPartsOfControlsScaleWithThePlatformsResolution)
{
    const Sizes at96 = Measure(96);
    const Sizes at192 = Measure(192);
    EXPECT_EQ(at192.indicator, 2 * at96.indicator);
    const std::pair<const char*, std::pair<int, int>> drawn[] = {
        {"check mark", {at96.checkMark, at192.checkMark}},
        {"drop-down part", {at96.comboArrowPart, at192.comboArrowPart}},
        {"drop-down arrow", {at96.comboArrow, at192.comboArrow}},
        {"tree expander", {at96.expander, at192.expander}},
        {"spin arrow", {at96.spinArrow, at192.spinArrow}}};
    for (const auto& [part, widths] : drawn)
    {
        EXPECT_GT(widths.first, 2) << part << " drawn at 96 dpi";
        // Twice as wide, give or take a pixel of rounding on each side.
        EXPECT_NEAR(widths.second, 2 * widths.first, 2) << part;
    }
}
} // namespace
