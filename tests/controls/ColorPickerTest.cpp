/*
 * Drives colour picker buttons in real dialogs through Qt events and checks their size,
 * notifications and painting. The dialogs are built from text templates, and data exchange
 * attaches the picker objects to the push buttons 155 and 156. One dialog records the picker
 * messages it receives, so a test can click, press keys in the popup and then compare the whole
 * sequence. Painting is checked by grabbing a picker's widget into an image and reading its
 * pixels. Screen resolution and visual styles are global settings, so they are set before the
 * dialog that is to be measured is created.
 */
#include <QPushButton>
#include <QTest>

#include "controls/CColorPicker.h"
#include "platform/ui/dialogs/CDialog.h"
#include "tests/controls/PopupTestSupport.h"

namespace
{
using namespace ui_test;
using namespace controls_test;

constexpr int kDialog = 9401;
const char* kTemplate = R"(DIALOGEX 0, 0, 200, 80
STYLE WS_POPUP | WS_CAPTION
FONT 8, "MS Shell Dlg"
BEGIN
    PUSHBUTTON "Background", 155, 10, 10, 30, 12
    PUSHBUTTON "Text", 156, 10, 30, 80, 12
END
)";

// Parent dialog that stands in for the application: it holds two pickers with their colour
// variables and keeps what the pickers send it.
class CPickerDlg : public CDialog
{
public:
    CPickerDlg() : CDialog(kDialog) {}
    CColorPicker m_background;
    CColorPicker m_text;
    // A COLORREF has red in its lowest byte, so 0x80 is a half-bright red, the popup's "Maroon".
    COLORREF m_clrBackground = 0x00000080;
    // Stands for no colour; the swatch is then expected to show the button face.
    COLORREF m_clrText = 0xFF000000;
    std::vector<Message> m_messages;
    int m_nClicks = 0;

    // Runs in both directions: UpdateData(FALSE) hands the variables to the pickers and
    // UpdateData(TRUE) reads them back. The pickers are attached first, so that the colour
    // exchange finds them in place.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, 155, m_background);
        DDX_Control(dx, 156, m_text);
        DDX_PickerColor(dx, 155, m_clrBackground);
        DDX_PickerColor(dx, 156, m_clrText);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The range test relies on the picker messages being numbered consecutively from CHANGE to
        // CANCEL; a message outside it would go to the base class and be missing from the record.
        if (message >= WMU_PICKER_CHANGE && message <= WMU_PICKER_CANCEL)
        {
            m_messages.push_back({message, wParam, lParam});
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // The notification code is in the high word of wParam. The count must stay zero while a
        // picker handles its own click.
        if (HIWORD(wParam) == BN_CLICKED)
            ++m_nClicks;
        return CDialog::OnCommand(wParam, lParam);
    }
};

// A picker narrower than its arrow allows and one wider than that.
constexpr int kSizingDialog = 9402;
const char* kSizingTemplate = R"(DIALOGEX 0, 0, 200, 80
STYLE WS_POPUP | WS_CAPTION
FONT 8, "MS Shell Dlg"
BEGIN
    PUSHBUTTON "", 155, 10, 10, 4, 12
    PUSHBUTTON "", 156, 10, 30, 120, 12
END
)";

class CSizingDlg : public CDialog
{
public:
    CSizingDlg() : CDialog(kSizingDialog) {}
    CColorPicker m_narrow;
    CColorPicker m_wide;

    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, 155, m_narrow);
        DDX_Control(dx, 156, m_wide);
    }
};

// The templates are declared before the dialog, so they are constructed earlier and destroyed
// later than the dialog that is created from them.
class ColorPickerTest : public UiTest
{
protected:
    TemplateModule m_templates{{{kDialog, kTemplate}, {kSizingDialog, kSizingTemplate}}};
    CPickerDlg m_dlg;
    void SetUp() override
    {
        SetScreenSize(1024, 768);
        ASSERT_TRUE(m_dlg.Create(kDialog));
    }
    static CColorPopup* OpenPopup()
    {
        // Looks the popup up among the top-level widgets, since it is not a child of the dialog.
        // The cast passes over other windows, and the visibility check passes over a popup that is
        // hidden but still exists. Null means none is open.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* popup =
                    dynamic_cast<CColorPopup*>(CWnd::FromHandlePermanent(AfxHandleFromWidget(w))))
                if (w->isVisible())
                    return popup;
        return nullptr;
    }
    void Click(CColorPicker& picker)
    {
        QTest::mouseClick(static_cast<QPushButton*>(Widget(picker.m_hWnd)), Qt::LeftButton);
    }
};

// The picker's size as measured on screen: one scroll arrow high plus the edges, whatever the
// template says, and at least room for the arrow twice.
TEST_F(ColorPickerTest, SizeFollowsTheScrollArrowAtEachDpi)
{
    struct Case
    {
        int dpi;
        int height;
        int narrowWidth;
        CRect narrowArrow;
    };
    // At 96 dpi the arrow is 17 pixels square with an edge of 2: height 17 + 2 * 2 = 21, least
    // width 2 * 17 + 2 * 2 = 38, and the arrow spans 38 - 2 - 17 = 19 to 36. At 192 dpi all of
    // these double.
    const Case cases[] = {
        {96, 21, 38, CRect(19, 2, 36, 19)},
        {192, 42, 76, CRect(38, 4, 72, 38)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dpi);
        SetScreenDpi(c.dpi);
        CSizingDlg dlg;
        ASSERT_TRUE(dlg.Create(kSizingDialog));
        CRect narrow;
        dlg.m_narrow.GetClientRect(&narrow);
        EXPECT_EQ(narrow.Height(), c.height) << "the template's 12 units do not count";
        EXPECT_EQ(narrow.Width(), c.narrowWidth);
        EXPECT_EQ(dlg.m_narrow.m_rcArrow, c.narrowArrow);
        EXPECT_EQ(dlg.m_narrow.GetButtonStyle() & BS_TYPEMASK, BS_OWNERDRAW);

        // Same position and size as button 156 in the template, in dialog units; MapDialogRect
        // turns it into pixels in place.
        RECT templateRect{10, 30, 130, 42};
        dlg.MapDialogRect(&templateRect);
        CRect wide;
        dlg.m_wide.GetClientRect(&wide);
        EXPECT_EQ(wide.Width(), templateRect.right - templateRect.left)
            << "a wide button keeps its width";
        EXPECT_EQ(wide.Height(), c.height);
        // The arrow keeps its distance from the right edge, so it moves by the difference in
        // width: in a picker 200 pixels wide at 96 dpi the shift is 162 and the arrow starts at 19
        // + 162 = 181.
        const int shift = wide.right - c.narrowWidth;
        EXPECT_EQ(dlg.m_wide.m_rcArrow, CRect(c.narrowArrow.left + shift, c.narrowArrow.top,
                                              c.narrowArrow.right + shift, c.narrowArrow.bottom))
            << "the arrow sits at the right end";
        dlg.DestroyWindow();
    }
}

TEST_F(ColorPickerTest, AcceptingAndCancellingNotifyTheParentInOrder)
{
    Click(m_dlg.m_background);
    EXPECT_EQ(m_dlg.m_nClicks, 0) << "the picker takes its own click";
    EXPECT_TRUE(m_dlg.m_background.m_bPopupOpen);
    CColorPopup* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    CRect picker;
    // Screen coordinates, as the popup is placed on the screen: its top left corner meets the
    // picker's bottom left one.
    m_dlg.m_background.GetWindowRect(&picker);
    EXPECT_EQ(popup->m_rcPopup.TopLeft().x, picker.left);
    EXPECT_EQ(popup->m_rcPopup.TopLeft().y, picker.bottom);
    EXPECT_EQ(popup->m_nInitialCell, 4) << "Maroon";
    Snapshot(Widget(m_dlg.m_hWnd), "picker_open");

    QTest::keyClick(Widget(popup->m_hWnd), Qt::Key_Right);
    QTest::keyClick(Widget(popup->m_hWnd), Qt::Key_Right);
    EXPECT_EQ(m_dlg.m_background.m_clrColor, 0x00000080u)
        << "moving changes nothing until accepted";
    QTest::keyClick(Widget(popup->m_hWnd), Qt::Key_Return);
    // The entries hold message, colour and control id. CLOSE comes before ACCEPT, and both already
    // carry the new colour.
    const std::vector<Message> accepted = {{WMU_PICKER_OPEN, 0x80, 155},
                                           {WMU_PICKER_CHANGE, 0x80, 155},
                                           {WMU_PICKER_CHANGE, 0x000000, 155},
                                           {WMU_PICKER_CLOSE, 0x000000, 155},
                                           {WMU_PICKER_ACCEPT, 0x000000, 155}};
    EXPECT_EQ(m_dlg.m_messages, accepted);
    EXPECT_FALSE(m_dlg.m_background.m_bPopupOpen);
    // Only this exchange brings the accepted colour into the dialog's variable, which held 0x80
    // until now.
    ASSERT_TRUE(m_dlg.UpdateData(TRUE));
    EXPECT_EQ(m_dlg.m_clrBackground, 0u);
    Flush();

    m_dlg.m_messages.clear();
    Click(m_dlg.m_background);
    popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(Widget(popup->m_hWnd), Qt::Key_Down);
    QTest::keyClick(Widget(popup->m_hWnd), Qt::Key_Escape);
    // Guards the iterator arithmetic below, which needs at least two messages. Only the last two
    // are compared, so the changes sent while moving do not matter here.
    ASSERT_GE(m_dlg.m_messages.size(), 2u);
    const std::vector<Message> tail(m_dlg.m_messages.end() - 2, m_dlg.m_messages.end());
    EXPECT_EQ(tail,
              (std::vector<Message>{{WMU_PICKER_CLOSE, 0, 155}, {WMU_PICKER_CANCEL, 0, 155}}));
    EXPECT_EQ(m_dlg.m_background.m_clrColor, 0u) << "cancelling keeps the colour from before";
}

TEST_F(ColorPickerTest, TheSwatchShowsTheColourOrTheButtonFace)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    auto swatch = [](CColorPicker& p)
    {
        const QImage image = Widget(p.m_hWnd)->grab().toImage();
        const QColor c(image.pixel(5, image.height() / 2));
        return RGB(c.red(), c.green(), c.blue());
    };
    EXPECT_EQ(swatch(m_dlg.m_background), 0x00000080u);
    EXPECT_EQ(swatch(m_dlg.m_text), face) << "no colour shows the button face";
    m_dlg.m_clrText = RGB(0, 200, 0);
    m_dlg.UpdateData(FALSE);
    EXPECT_EQ(swatch(m_dlg.m_text), RGB(0, 200, 0));
    m_dlg.m_text.EnableWindow(FALSE);
    EXPECT_EQ(swatch(m_dlg.m_text), face) << "disabled";
    SetVisualStylesEnabled(false);
    // Set directly to get the pressed look without opening a popup, and cleared again after the
    // snapshot.
    m_dlg.m_background.m_bPopupOpen = TRUE;
    Snapshot(Widget(m_dlg.m_hWnd), "pickers_classic_pressed_and_disabled");
    m_dlg.m_background.m_bPopupOpen = FALSE;
}
} // namespace

namespace
{
// The width of the dark drop-down arrow in a picker's arrow area, themed and classic: inside the
// area's frame, what is darker than half way from the darkest pixel to white (where a smoothed
// edge is half covered, so that the width does not depend on how sharp the edge comes out).
int ArrowWidth(int dpi, bool themed)
{
    SetScreenDpi(dpi);
    SetVisualStylesEnabled(themed);
    CPickerDlg dlg;
    // A light swatch: only the arrow is dark.
    dlg.m_clrBackground = RGB(255, 255, 255);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(dlg.Create(kDialog));
    const QImage image = Widget(dlg.m_background.m_hWnd)->grab().toImage();
    CRect area = dlg.m_background.m_rcArrow;
    // Cuts off the frame, whose dark lines would count as arrow: 3 pixels at 96 dpi, 6 at 192.
    area.DeflateRect(3 * dpi / 96, 3 * dpi / 96);
    int darkest = 255;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    // With nothing dark found, right stays -1 and the result is 0. This also covers an all-white
    // area, where the threshold is 255 and no pixel lies below it.
    int left = INT_MAX, right = -1;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (qGray(image.pixel(x, y)) < (darkest + 255) / 2)
            {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    SetScreenDpi(0);
    SetVisualStylesEnabled(true);
    // Both columns belong to the arrow, hence the 1: columns 8 to 12 give a width of 5.
    return right < 0 ? 0 : right - left + 1;
}
} // namespace

TEST_F(ColorPickerTest, TheArrowScalesWithTheScreenResolution)
{
    for (const bool themed : {true, false})
    {
        const int at96 = ArrowWidth(96, themed);
        // Without this lower bound, an arrow that is never drawn would pass the next check, as 0
        // is twice 0.
        EXPECT_GT(at96, 2) << themed;
        EXPECT_NEAR(ArrowWidth(192, themed), 2 * at96, 2) << (themed ? "themed" : "classic");
    }
}

// The edge grows with the resolution, the swatch's 3-pixel inset does not: the swatch must still
// end before the arrow's area, as it does at 96 dpi.
TEST_F(ColorPickerTest, TheSwatchEndsBeforeTheArrowAtEveryDpi)
{
    for (const int dpi : {96, 144, 192, 288})
    {
        SetScreenDpi(dpi);
        CPickerDlg dlg;
        dlg.m_clrBackground = RGB(0, 200, 0);
        ASSERT_TRUE(dlg.Create(kDialog));
        const QImage image = Widget(dlg.m_background.m_hWnd)->grab().toImage();
        // Scans the middle row and keeps the last column that has exactly the swatch colour; -1
        // means the swatch was not found, which the first check below catches.
        int right = -1;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, image.height() / 2) == qRgb(0, 200, 0))
                right = x;
        EXPECT_GT(right, 0) << dpi;
        // With the arrow area starting at column 40, the swatch may reach column 38 at most,
        // leaving 39 free.
        EXPECT_LT(right, dlg.m_background.m_rcArrow.left - 1) << dpi << " dpi: one pixel clear";
        dlg.DestroyWindow();
    }
    SetScreenDpi(0);
}
