/*
 * Drives the colour popup with synthetic mouse and key events and checks its geometry, its hot
 * cell and the picker messages it sends. The fixture makes a recording owner window first, Open
 * puts a popup beneath it, and CellCentre turns a cell number into a point for the mouse. The
 * owner's message list is shared state: tests compare against it, and Finished reads it to tell
 * whether the popup has already ended. A test that opens another popup after one has ended
 * therefore clears the list first.
 */
#include <QTest>
#include <set>

#include "platform/ui/system/CColorDialog.h"
#include "tests/controls/PopupTestSupport.h"

namespace
{
using namespace ui_test;
using namespace controls_test;

class ColorPopupTest : public UiTest
{
protected:
    CRecorder m_owner;
    CColorPopup* m_popup = nullptr;

    void SetUp() override
    {
        SetScreenSize(1024, 768);
        ASSERT_TRUE(m_owner.Make(RECT{100, 100, 160, 121}));
    }
    void TearDown() override
    {
        // An accept or cancel ends the popup but leaves m_popup set, so the pointer is used here
        // only while neither message has been recorded.
        if (m_popup && !Finished())
            m_popup->DestroyWindow();
        UiTest::TearDown();
    }
    void Close()
    {
        if (m_popup)
            m_popup->DestroyWindow();
        // Forgetting the pointer keeps TearDown from destroying the same popup again.
        m_popup = nullptr;
        Flush();
    }
    CColorPopup* Open(COLORREF initial, LPCWSTR more = u"More Colors...",
                      POINT at = POINT{100, 121})
    {
        // An earlier popup must have ended or gone through Close, since its pointer is overwritten
        // here. The default point is the owner's lower left corner.
        m_popup = new CColorPopup(at, initial, &m_owner, more);
        return m_popup;
    }
    bool Finished() const
    {
        for (const Message& m : m_owner.m_messages)
            if (m.message == WMU_PICKER_ACCEPT || m.message == WMU_PICKER_CANCEL)
                return true;
        return false;
    }
    QWidget* PopupWidget() const { return Widget(m_popup->m_hWnd); }
    QPoint CellCentre(int cell) const
    {
        const CRect r = m_popup->CellRect(cell);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

TEST_F(ColorPopupTest, TheTableHoldsDistinctValuesWithTheThreeExceptions)
{
    std::set<COLORREF> values;
    for (const NamedColor& c : CColorPopup::s_namedColors)
        values.insert(c.value);
    // A set drops duplicates, so a table of 140 cells passes only if no two colours are equal.
    EXPECT_EQ(values.size(), 140u);
    // COLORREF keeps red in the lowest byte and blue in the third: Navy is 0x00800000, Red
    // 0x000000FF. Fuchsia and Aqua are expected at FE in their two channels, not at FF.
    struct Row
    {
        int index;
        COLORREF value;
        const char16_t* name;
    };
    for (const Row& r : {Row{0, 0x00000000, u"Black"}, Row{4, 0x00000080, u"Maroon"},
                         Row{14, 0x004F4F4F, u"Dark Slate Gray"}, Row{15, 0x00800000, u"Navy"},
                         Row{40, 0x00FE00FE, u"Fuchsia"}, Row{61, 0x000000FF, u"Red"},
                         Row{123, 0x00FEFE00, u"Aqua"}, Row{126, 0x00FFFFFF, u"White"},
                         Row{139, 0x00EEF5FF, u"Sea Shell"}})
    {
        EXPECT_EQ(CColorPopup::s_namedColors[r.index].value, r.value) << r.index;
        EXPECT_EQ(CString(CColorPopup::s_namedColors[r.index].name), r.name);
    }
}

// The platform's edge width is already at the screen's resolution, so the inset is that width
// as it is; a swatch keeps two thirds of its cell and the "More Colors..." row grows only as the
// text does.
TEST_F(ColorPopupTest, MetricsFollowTheScreenDpi)
{
    // The pitch is cut down, not rounded: 18 * 100 / 96 is 18.75, yet 100 dpi still expects 18.
    struct Case
    {
        int dpi, pitch, inset, swatch;
    };
    // The 96 dpi case has to come first: its row height is the measure for the later ones, and a
    // row96 of 0 would leave them a limit of 3 pixels.
    int row96 = 0;
    for (const Case& k : {Case{96, 18, 2, 12}, Case{100, 18, 2, 12}, Case{144, 27, 3, 19},
                          Case{192, 36, 4, 26}})
    {
        SCOPED_TRACE(k.dpi);
        SetScreenDpi(k.dpi);
        CColorPopup* popup = Open(RGB(255, 0, 0));
        EXPECT_EQ(popup->m_nScreenDpi, k.dpi);
        EXPECT_EQ(popup->m_nCellPitch, k.pitch);
        EXPECT_EQ(popup->m_nInset, k.inset);
        // The grid has 10 rows and 14 columns with an inset on both sides: at 96 dpi the button
        // starts at 10 * 18 + 2 * 2 = 184 and the popup is 14 * 18 + 2 * 2 = 256 wide.
        EXPECT_EQ(popup->m_rcMoreButton.top, 10 * k.pitch + 2 * k.inset);
        EXPECT_EQ(popup->m_rcPopup.Width(), 14 * k.pitch + 2 * k.inset);
        EXPECT_EQ(popup->m_rcPopup.Height(), popup->m_rcMoreButton.bottom + 2 * k.inset);
        // Cell 15 is row 1, column 1, as 15 = 1 * 14 + 1, so at 96 dpi it spans 20 to 38 both
        // ways.
        EXPECT_EQ(popup->CellRect(15), CRect(k.pitch + k.inset, k.pitch + k.inset,
                                             2 * k.pitch + k.inset, 2 * k.pitch + k.inset));

        // The swatch as drawn: Navy (cell 15, neither hot nor initial) across its cell's middle.
        const QImage image = Snapshot(PopupWidget(), "color_popup_" + std::to_string(k.dpi) + "dpi");
        const CRect cell = popup->CellRect(15);
        const COLORREF window = GetSysColor(COLOR_WINDOW);
        // Counts the pixels that differ from the window background, which shows around the swatch:
        // 12 of the cell's 18 at 96 dpi.
        int drawn = 0;
        for (int x = cell.left; x < cell.right; ++x)
            drawn += image.pixel(x, (cell.top + cell.bottom) / 2) !=
                     qRgb(GetRValue(window), GetGValue(window), GetBValue(window));
        EXPECT_EQ(drawn, k.swatch) << "outline included";

        const int row = popup->m_rcPopup.Height() - popup->m_rcMoreButton.top;
        if (k.dpi == 96)
        {
            row96 = row;
            EXPECT_EQ(popup->m_rcPopup.Width(), 256);
            EXPECT_EQ(popup->m_rcMoreButton.top, 184);
            EXPECT_EQ(popup->m_nInitialCell, 61);
        }
        else
            EXPECT_LE(row, row96 * k.dpi / 96 + 3) << "the More Colors row";
        Close();
    }
}

TEST_F(ColorPopupTest, WithoutACaptionThereIsNoButton)
{
    CColorPopup* popup = Open(RGB(1, 2, 3), nullptr);
    // Where there is a button, a colour outside the table selects it; without one no cell is
    // initial, hence -1.
    EXPECT_EQ(popup->m_nInitialCell, -1);
    EXPECT_EQ(popup->m_rcPopup.Height(), 184);
    // CellIndex takes the row, then the column: 9 * 14 + 13 = 139 is the last cell, and row 10
    // lies past the grid.
    EXPECT_EQ(popup->CellIndex(-2, -2), -1);
    EXPECT_EQ(popup->CellIndex(9, 13), 139);
    EXPECT_EQ(popup->CellIndex(10, 0), -1);
}

TEST_F(ColorPopupTest, ItStaysOnTheScreen)
{
    // A popup 256 wide would reach 1256 from x = 1000, so it is shifted left until its edge meets
    // the screen's.
    const CColorPopup* right = Open(0, u"More Colors...", POINT{1000, 100});
    EXPECT_EQ(right->m_rcPopup.right, 1024);
    Close();
    // Below y = 700 only 68 pixels are left, fewer than the grid alone needs, so the popup goes
    // above the owner.
    CColorPopup* low = Open(0, u"More Colors...", POINT{100, 700});
    EXPECT_EQ(low->m_rcPopup.bottom, 700 - 21) << "directly above the 21 pixels high owner";
}

TEST_F(ColorPopupTest, HoveringReportsAndAMarginClickAcceptsTheLastHotCell)
{
    CColorPopup* popup = Open(RGB(1, 2, 3));
    EXPECT_EQ(popup->m_nInitialCell, CColorPopup::kMoreButton) << "a colour not in the table";
    QWidget* w = PopupWidget();
    SendMouse(w, QEvent::MouseMove, CellCentre(61));
    // A move within the same cell sends no second change message.
    SendMouse(w, QEvent::MouseMove, CellCentre(61) + QPoint(1, 0));
    // Over the button the owner is told the initial colour again.
    SendMouse(w, QEvent::MouseMove, CellCentre(CColorPopup::kMoreButton));
    SendMouse(w, QEvent::MouseMove, CellCentre(15));
    // The last pixel column lies in the inset right of the grid, over no cell, so the hot cell
    // stays 15 and the release accepts its colour.
    const QPoint margin(popup->m_rcPopup.Width() - 1, CellCentre(15).y());
    SendMouse(w, QEvent::MouseMove, margin);
    EXPECT_EQ(popup->m_nHotCell, 15);
    Snapshot(w, "color_popup_hot");
    SendMouse(w, QEvent::MouseButtonRelease, margin);
    const std::vector<Message> expected = {{WMU_PICKER_CHANGE, 0x0000FF, 0},
                                           {WMU_PICKER_CHANGE, RGB(1, 2, 3), 0},
                                           {WMU_PICKER_CHANGE, 0x800000, 0},
                                           {WMU_PICKER_ACCEPT, 0x800000, 0}};
    EXPECT_EQ(m_owner.m_messages, expected);
}

TEST_F(ColorPopupTest, AClickOutsideOrLeavingTheApplicationCancels)
{
    for (int way = 0; way < 2; ++way)
    {
        m_owner.m_messages.clear();
        CColorPopup* popup = Open(0x800000);
        QWidget* w = PopupWidget();
        SendMouse(w, QEvent::MouseMove, CellCentre(0));
        if (way == 0)
            SendMouse(w, QEvent::MouseButtonRelease, QPoint(-30, -30));
        else
            popup->SendMessage(WM_ACTIVATEAPP, FALSE, 0);
        // The first message is the change to cell 0. The second must carry the opening colour, not
        // the hovered black, so that the owner can go back to it.
        ASSERT_EQ(m_owner.m_messages.size(), 2u);
        EXPECT_EQ(m_owner.m_messages[1], (Message{WMU_PICKER_CANCEL, 0x800000, 0}));
        Flush();
    }
}

TEST_F(ColorPopupTest, ArrowKeysWalkTheGridAndTheButton)
{
    CColorPopup* popup = Open(RGB(1, 2, 3));
    QWidget* w = PopupWidget();
    struct Step
    {
        Qt::Key key;
        int hot;
    };
    // Here -2 is the button, which sits between cell 139 and cell 0 in the cycle. Up and Down step
    // by 14: 139 - 14 = 125 and 124 + 14 = 138, while 138 + 14 = 152 lies past the grid and leads
    // to the button.
    const Step steps[] = {{Qt::Key_Right, -2},  {Qt::Key_Right, 0},  {Qt::Key_Left, -2},
                          {Qt::Key_Left, 139},  {Qt::Key_Down, -2},  {Qt::Key_Down, 0},
                          {Qt::Key_Up, -2},     {Qt::Key_Up, 139},   {Qt::Key_Up, 125},
                          {Qt::Key_Right, 126}, {Qt::Key_Left, 125}, {Qt::Key_Left, 124},
                          {Qt::Key_Down, 138},  {Qt::Key_Down, -2}};
    for (const Step& s : steps)
    {
        QTest::keyClick(w, s.key);
        EXPECT_EQ(popup->m_nHotCell, s.hot) << "after key " << s.key;
    }
    QTest::keyClick(w, Qt::Key_Up);
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(m_owner.m_messages.back(), (Message{WMU_PICKER_ACCEPT, 0xEEF5FF, 0}));
}

TEST_F(ColorPopupTest, TheButtonOpensTheColourDialog)
{
    for (const int answer : {IDOK, IDCANCEL})
    {
        m_owner.m_messages.clear();
        SetColorDialogHandler(
            [answer](HWND, COLORREF initial, DWORD flags, COLORREF& chosen)
            {
                EXPECT_EQ(initial, RGB(1, 2, 3));
                EXPECT_EQ(flags, CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT);
                // The colour is filled in for both answers, so the IDCANCEL round shows that it is
                // ignored and the initial one is sent back.
                chosen = RGB(10, 20, 30);
                return answer;
            });
        Open(RGB(1, 2, 3));
        // The initial colour is not in the table, so the first arrow key makes the button hot and
        // Space presses it.
        QTest::keyClick(PopupWidget(), Qt::Key_Down);
        QTest::keyClick(PopupWidget(), Qt::Key_Space);
        const Message last = m_owner.m_messages.back();
        if (answer == IDOK)
            EXPECT_EQ(last, (Message{WMU_PICKER_ACCEPT, RGB(10, 20, 30), 0}));
        else
            EXPECT_EQ(last, (Message{WMU_PICKER_CANCEL, RGB(1, 2, 3), 0}));
        Flush();
    }
}

TEST_F(ColorPopupTest, EveryCellHasItsNameAsTooltip)
{
    CColorPopup* popup = Open(0);
    // The count equals that of the cells, which leaves no tool for the button.
    EXPECT_EQ(popup->m_tips.GetToolCount(), 140);
    const QPoint c = CellCentre(139);
    EXPECT_EQ(popup->m_tips.GetToolTextAt(POINT{c.x(), c.y()}), u"Sea Shell");
    QTest::keyClick(PopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(m_owner.m_messages.back(), (Message{WMU_PICKER_CANCEL, 0, 0}));
}
} // namespace
