#pragma once

#include <optional>
#include <vector>

#include "platform/ui/dialogs/CDialog.h"

constexpr DWORD DRS_SIZE_X = 0x0001;
constexpr DWORD DRS_SIZE_Y = 0x0002;
constexpr DWORD DRS_MOVE_X = 0x0004;
constexpr DWORD DRS_MOVE_Y = 0x0008;
constexpr DWORD DRS_REPAINT = 0x0010;
constexpr DWORD DRS_BEGIN_GROUP = 0x1000;
constexpr DWORD DRS_END_GROUP = 0x2000;
constexpr DWORD DRS_GRIPPER = 0x4000;

// One entry of a resize map: a control and its flags, or (id -1) a marker: flags 0 ends the map,
// DRS_BEGIN_GROUP / DRS_END_GROUP open and close a group.
struct DRS_MAP_ENTRY
{
    int nCtrlID;
    DWORD dwFlags;
};

// A dialog whose controls follow the changes of its client size, as its resize map says, with a
// size grip and the opening size as the smallest size.
class CDialogResize : public CDialog
{
public:
    struct AfxResizeData
    {
        int m_nCtrlID;
        DWORD m_dwFlags;
        RECT m_rcInitial;
    };

    CDialogResize(UINT templateId, CWnd* parent = nullptr);
    ~CDialogResize() override;

    void InitResize(BOOL addGripper = TRUE, BOOL useMinTrackSize = TRUE,
                    DWORD forceStyle = WS_CLIPCHILDREN | WS_THICKFRAME);
    void UpdateLayout(int cx, int cy);
    void PositionControl(int cx, int cy, const RECT& group, AfxResizeData& data, BOOL inGroup,
                         std::optional<int> anchorX, std::optional<int> anchorY);
    virtual const DRS_MAP_ENTRY* GetResizeMap() const;

    std::vector<AfxResizeData> m_arrResizeData;
    SIZE m_sizeInitialClient{0, 0};
    POINT m_ptMinTrack{-1, -1};
    BOOL m_bHasGripper = FALSE;
    // The minimum is the size the dialog opened with (InitResize's second argument).
    BOOL m_bMinTrackFromOpening = FALSE;
    CWnd m_wndSizeGrip;

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;
    BOOL OnEraseBkgnd(CDC* dc) override;

private:
    bool CurrentRect(int id, RECT& rect) const;
};
