/*
 * Creates dialogs from a small template and checks how their controls follow the client area
 * according to a resize map. Each test hands its map to CResizeDlg, whose OnInitDialog calls
 * InitResize while the dialog is being created; that call records the layout from which later
 * sizes are worked out. A size change then reaches the controls through the widget, a WM_SIZE
 * message or a direct UpdateLayout. Control rectangles are compared in client coordinates, so the
 * dialog's place on the screen does not matter.
 */
#include <QSizeGrip>
#include <QWidget>

#include "controls/CDialogResize.h"
#include "platform/CException.h"
#include "tests/ui/UiTestSupport.h"

namespace
{
using namespace ui_test;

constexpr int kDialog = 9301;
// Pixel-friendly positions come from MapDialogRect; the tests read the rectangles back.
const char* kTemplate = R"(DIALOGEX 0, 0, 200, 120
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU
BEGIN
    EDITTEXT 11, 10, 10, 40, 12
    EDITTEXT 12, 60, 10, 40, 12
    EDITTEXT 13, 10, 40, 40, 12
    EDITTEXT 14, 10, 60, 40, 12
END
)";

// Owns the map that the base class reads through a bare pointer. No length goes with it, so the
// vector must end with {-1, 0}.
class CResizeDlg : public CDialogResize
{
public:
    explicit CResizeDlg(std::vector<DRS_MAP_ENTRY> map)
        : CDialogResize(kDialog), m_map(std::move(map))
    {
    }
    const DRS_MAP_ENTRY* GetResizeMap() const override { return m_map.data(); }
    BOOL OnInitDialog() override
    {
        CDialogResize::OnInitDialog();
        // With these arguments the dialog gets a grip, a sizing frame and a smallest size. The
        // group test calls again with FALSE, FALSE, 0 and then has no grip entry.
        InitResize(TRUE, TRUE, WS_CLIPCHILDREN | WS_THICKFRAME);
        return TRUE;
    }
    std::vector<DRS_MAP_ENTRY> m_map;
};

class DialogResizeTest : public UiTest
{
protected:
    TemplateModule m_templates{{{kDialog, kTemplate}}};

    static CRect RectOf(CDialog& dlg, int id)
    {
        CRect r;
        dlg.GetDlgItem(id)->GetWindowRect(&r);
        // GetWindowRect answers in screen coordinates, while MoveWindow and the expectations use
        // the dialog's.
        dlg.ScreenToClient(&r);
        return r;
    }
    static void Place(CDialog& dlg, int id, int left, int right)
    {
        // Top and height are kept, so a test can choose round horizontal numbers without touching
        // the rest.
        const CRect r = RectOf(dlg, id);
        dlg.GetDlgItem(id)->MoveWindow(left, r.top, right - left, r.Height());
    }
    static void ResizeClient(CDialog& dlg, int dx, int dy)
    {
        // The widget's size is the client area without the frame, so dx and dy are exactly the
        // change the layout sees.
        QWidget* w = Widget(dlg.m_hWnd);
        w->resize(w->width() + dx, w->height() + dy);
    }
};

TEST_F(DialogResizeTest, MovedAndStretchedControlsFollowTheClientAndComeBackExactly)
{
    // Control 14 has no flags but still gets an entry in the resize data; the terminator gets
    // none.
    CResizeDlg dlg({{11, DRS_MOVE_X}, {12, DRS_SIZE_X}, {13, DRS_SIZE_Y}, {14, 0}, {-1, 0}});
    ASSERT_TRUE(dlg.Create(kDialog));
    const CRect a = RectOf(dlg, 11), b = RectOf(dlg, 12), c = RectOf(dlg, 13), d = RectOf(dlg, 14);
    ASSERT_EQ(dlg.m_arrResizeData.size(), 5u) << "grip plus four controls";
    EXPECT_EQ(dlg.m_arrResizeData[0].m_nCtrlID, AFX_IDW_SIZE_BOX);
    EXPECT_EQ(dlg.m_arrResizeData[0].m_dwFlags, 0x401Cu);

    ResizeClient(dlg, 50, 30);
    // Moving shifts both edges by 50, stretching only the far one. Of the four controls only 13
    // has a vertical flag, so it alone takes up the extra 30.
    EXPECT_EQ(RectOf(dlg, 11), CRect(a.left + 50, a.top, a.right + 50, a.bottom));
    EXPECT_EQ(RectOf(dlg, 12), CRect(b.left, b.top, b.right + 50, b.bottom));
    EXPECT_EQ(RectOf(dlg, 13), CRect(c.left, c.top, c.right, c.bottom + 30));
    EXPECT_EQ(RectOf(dlg, 14), d) << "no layout flag, never moved";
    CRect client, grip;
    dlg.GetClientRect(&client);
    dlg.GetDlgItem(AFX_IDW_SIZE_BOX)->GetWindowRect(&grip);
    dlg.ScreenToClient(&grip);
    EXPECT_EQ(grip.BottomRight().x, client.right);
    EXPECT_EQ(grip.BottomRight().y, client.bottom);
    Snapshot(Widget(dlg.m_hWnd), "resized_dialog");

    // Going back by the same amount must give the first rectangles to the pixel, with no drift
    // left by the round trip.
    ResizeClient(dlg, -50, -30);
    EXPECT_EQ(RectOf(dlg, 11), a);
    EXPECT_EQ(RectOf(dlg, 12), b);
    EXPECT_EQ(RectOf(dlg, 13), c);
}

// Shown before its initialisation (Create) the dialog has its frame when it takes its size;
// run modally it is initialised first and gets its frame only when it appears.
TEST_F(DialogResizeTest, TheSizeAtWhichItAppearedIsTheSmallest)
{
    for (const bool modal : {false, true})
    {
        SCOPED_TRACE(modal ? "modal" : "modeless");
        CResizeDlg dlg({{-1, 0}});
        // A lambda lets the same checks run inside the modal loop and after Create. ASSERT_GT
        // returns from the lambda only, and needs it to return void.
        auto check = [&dlg]
        {
            QWidget* w = Widget(dlg.m_hWnd);
            CRect opening;
            dlg.GetWindowRect(&opening);
            ASSERT_GT(opening.Width(), w->width()) << "a frame around the client area";
            EXPECT_TRUE(dlg.GetStyle() & WS_THICKFRAME);
            // A size below the opening one is tried in two ways, through the window with its frame
            // and through the widget without it; both must stop at the opening size.
            dlg.MoveWindow(opening.left, opening.top, 100, 100);
            CRect now;
            dlg.GetWindowRect(&now);
            EXPECT_EQ(now.Width(), opening.Width());
            EXPECT_EQ(now.Height(), opening.Height());
            w->resize(100, 100);
            dlg.GetWindowRect(&now);
            EXPECT_EQ(now.Width(), opening.Width());
            EXPECT_EQ(now.Height(), opening.Height());
            // Zeroed first, so the track sizes checked below can only come from the dialog's
            // answer.
            MINMAXINFO info{};
            dlg.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
            EXPECT_EQ(info.ptMinTrackSize.x, opening.Width());
            EXPECT_EQ(info.ptMinTrackSize.y, opening.Height());
        };
        if (modal)
        {
            // The window is gone once DoModal returns, so the checks run inside its loop. The
            // handler sets no result, and IDCANCEL comes back.
            SetModalLoopHandler([&check](CWnd&) { check(); });
            EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        }
        else
        {
            ASSERT_TRUE(dlg.Create(kDialog));
            check();
        }
    }
}

TEST_F(DialogResizeTest, GroupsScaleTogetherAndKeepTheirGaps)
{
    CResizeDlg dlg(
        {{-1, DRS_BEGIN_GROUP}, {11, DRS_SIZE_X}, {12, DRS_SIZE_X}, {-1, DRS_END_GROUP}, {-1, 0}});
    ASSERT_TRUE(dlg.Create(kDialog));
    // The controls are placed before the second InitResize, which records these positions anew. It
    // also leaves out the grip, so two entries remain.
    Place(dlg, 11, 10, 100);
    Place(dlg, 12, 110, 210);
    dlg.InitResize(FALSE, FALSE, 0);
    ASSERT_EQ(dlg.m_arrResizeData.size(), 2u);
    // The first member of a group carries the group marker and, from bit 16 up, the number of
    // members, here 2.
    EXPECT_EQ(dlg.m_arrResizeData[0].m_dwFlags, DRS_SIZE_X | DRS_BEGIN_GROUP | (2u << 16));
    CRect client;
    dlg.GetClientRect(&client);
    // The two members share the extra 100 pixels, 50 each: 10 to 100 becomes 10 to 150, the gap of
    // 10 stays, and 110 to 210 becomes 160 to 310.
    dlg.UpdateLayout(client.Width() + 100, client.Height());
    EXPECT_EQ(RectOf(dlg, 11).left, 10);
    EXPECT_EQ(RectOf(dlg, 11).right, 150);
    EXPECT_EQ(RectOf(dlg, 12).left, 160);
    EXPECT_EQ(RectOf(dlg, 12).right, 310);
}

TEST_F(DialogResizeTest, AGroupOfOneMovesOnlyWhenItStretches)
{
    CResizeDlg dlg({{-1, DRS_BEGIN_GROUP},
                    {11, DRS_MOVE_X},
                    {-1, DRS_END_GROUP},
                    {-1, DRS_BEGIN_GROUP},
                    {12, DRS_SIZE_X},
                    {-1, DRS_END_GROUP},
                    {4711, DRS_MOVE_X},
                    {-1, 0}});
    ASSERT_TRUE(dlg.Create(kDialog));
    const CRect a = RectOf(dlg, 11), b = RectOf(dlg, 12);
    // The three entries are the grip, 11 and 12. In a group of one, 12 takes the whole 50 pixels,
    // while the move flag of 11 has no effect.
    ASSERT_EQ(dlg.m_arrResizeData.size(), 3u) << "the missing control is skipped";
    ResizeClient(dlg, 50, 0);
    EXPECT_EQ(RectOf(dlg, 11), a);
    EXPECT_EQ(RectOf(dlg, 12), CRect(b.left, b.top, b.right + 50, b.bottom));
}

TEST_F(DialogResizeTest, MaximisingHidesTheGripAndMinimisingDoesNotLayOut)
{
    CResizeDlg dlg({{11, DRS_MOVE_X}, {-1, 0}});
    ASSERT_TRUE(dlg.Create(kDialog));
    CWnd* grip = dlg.GetDlgItem(AFX_IDW_SIZE_BOX);
    ASSERT_NE(grip, nullptr);
    const CRect a = RectOf(dlg, 11);
    CRect client;
    dlg.GetClientRect(&client);
    // WM_SIZE is sent by hand, so the window keeps its size and the layout works from the width in
    // lParam, 20 more than the real one.
    dlg.SendMessage(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(client.Width() + 20, client.Height()));
    EXPECT_FALSE(grip->IsWindowVisible());
    EXPECT_EQ(RectOf(dlg, 11).left, a.left + 20);
    // Laying out for a client area of 0 by 0 would pull the control far to the left, so it must
    // stay where the last size put it.
    dlg.SendMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    EXPECT_EQ(RectOf(dlg, 11).left, a.left + 20);
    dlg.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    EXPECT_TRUE(grip->IsWindowVisible());
    EXPECT_EQ(RectOf(dlg, 11), a);
}

TEST_F(DialogResizeTest, BadGroupMarkersAreProgrammingErrors)
{
    for (std::vector<DRS_MAP_ENTRY> map :
         {std::vector<DRS_MAP_ENTRY>{{-1, DRS_END_GROUP}, {-1, 0}},
          std::vector<DRS_MAP_ENTRY>{{-1, DRS_BEGIN_GROUP}, {-1, DRS_END_GROUP}, {-1, 0}}})
    {
        // Created with an empty map because OnInitDialog already runs InitResize, and a bad map
        // would throw inside Create. The bad one is put in afterwards, for the call under test.
        CResizeDlg dlg({{-1, 0}});
        ASSERT_TRUE(dlg.Create(kDialog));
        dlg.m_map = map;
        EXPECT_THROW(dlg.InitResize(FALSE, FALSE, 0), CInvalidArgException);
    }
}
} // namespace
