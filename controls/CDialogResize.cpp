/*
 * Moves and stretches a dialog's controls when its client area changes. InitResize must run once
 * the controls exist: it records their starting rectangles and the starting client size, and turns
 * the map's group markers into a count stored in the first member's flags. Later size messages
 * lead to UpdateLayout, which gathers a group's bounds and hands control after control to
 * PositionControl, where ResizeAxis works out each axis. New edges are computed from the recorded
 * rectangles, not from the previous layout, so rounding does not build up over many resizes.
 */
#include "controls/CDialogResize.h"

#include <algorithm>

#include "platform/CException.h"
#include "platform/ui/drawing/SystemMetrics.h"

namespace
{
// DRS_REPAINT is among them, so a control with that flag alone still gets a SetWindowPos call,
// with the rectangle it already has.
constexpr DWORD kLayoutFlags = DRS_SIZE_X | DRS_SIZE_Y | DRS_MOVE_X | DRS_MOVE_Y | DRS_REPAINT;
constexpr DWORD kGripStyle = 0x5400001C;

// A group's size is kept in bits 16 to 23 of its first entry's flags, clear of the DRS_ bits:
// 0x00031001 gives 3.
int GroupCount(DWORD flags)
{
    return int((flags >> 16) & 0xFF);
}
} // namespace

CDialogResize::CDialogResize(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CDialogResize::~CDialogResize() = default;

// The default map holds just the end marker, so a dialog that does not override this lays out its
// grip at most.
const DRS_MAP_ENTRY* CDialogResize::GetResizeMap() const
{
    static const DRS_MAP_ENTRY terminator[] = {{-1, 0}};
    return terminator;
}

bool CDialogResize::CurrentRect(int id, RECT& rect) const
{
    CWnd* control = GetDlgItem(id);
    if (!control)
        return false;
    control->GetWindowRect(&rect);
    ScreenToClient(&rect);
    return true;
}

void CDialogResize::InitResize(BOOL addGripper, BOOL useMinTrackSize, DWORD forceStyle)
{
    if ((GetStyle() & forceStyle) != forceStyle)
        ModifyStyle(0, forceStyle);
    m_arrResizeData.clear();
    m_sizeInitialClient = SIZE{0, 0};
    m_ptMinTrack = POINT{-1, -1};
    m_bMinTrackFromOpening = FALSE;
    CRect client;
    GetClientRect(&client);
    m_sizeInitialClient = SIZE{client.Width(), client.Height()};

    if (addGripper)
    {
        if (!GetDlgItem(AFX_IDW_SIZE_BOX) &&
            m_wndSizeGrip.Create(u"SCROLLBAR", u"", kGripStyle, client, this, AFX_IDW_SIZE_BOX))
            m_bHasGripper = TRUE;
        // A second call keeps the grip it made the first time.
        if (m_bHasGripper && m_wndSizeGrip.m_hWnd)
        {
            AfxResizeData grip{
                AFX_IDW_SIZE_BOX, DRS_MOVE_X | DRS_MOVE_Y | DRS_REPAINT | DRS_GRIPPER, {}};
            m_wndSizeGrip.GetWindowRect(&grip.m_rcInitial);
            ScreenToClient(&grip.m_rcInitial);
            m_arrResizeData.push_back(grip);
        }
    }
    if (useMinTrackSize)
    {
        CRect window;
        GetWindowRect(&window);
        m_ptMinTrack = POINT{window.Width(), window.Height()};
        m_bMinTrackFromOpening = TRUE;
    }

    int groupStart = -1;
    for (const DRS_MAP_ENTRY* entry = GetResizeMap(); entry; ++entry)
    {
        if (entry->nCtrlID == -1)
        {
            if (entry->dwFlags == 0)
                break;
            if (entry->dwFlags == DRS_BEGIN_GROUP)
                groupStart = int(m_arrResizeData.size());
            else if (entry->dwFlags == DRS_END_GROUP)
            {
                const int count = groupStart < 0 ? 0 : int(m_arrResizeData.size()) - groupStart;
                // An end marker without a beginning, a group with no existing control and one of
                // more than 255 are all refused, as the count has to fit eight bits.
                if (count <= 0 || count > 255)
                    AfxThrowInvalidArgException();
                m_arrResizeData[std::size_t(groupStart)].m_dwFlags |= DWORD(count) << 16;
                groupStart = -1;
            }
            continue;
        }
        RECT rect;
        // Controls missing from the dialog get no entry, so they do not count towards their group
        // either.
        if (!CurrentRect(entry->nCtrlID, rect))
            continue;
        DWORD flags = entry->dwFlags;
        // The flag goes on the first group member that exists: with groupStart 1 and three
        // controls added, entry 1 ends up with DRS_BEGIN_GROUP and the count 4 - 1 = 3.
        if (groupStart >= 0 && int(m_arrResizeData.size()) == groupStart)
            flags |= DRS_BEGIN_GROUP;
        m_arrResizeData.push_back(AfxResizeData{entry->nCtrlID, flags, rect});
    }
    // A group left open at the end of the map ends with the map.
    if (groupStart >= 0)
    {
        const int count = int(m_arrResizeData.size()) - groupStart;
        if (count > 0 && count <= 255)
            m_arrResizeData[std::size_t(groupStart)].m_dwFlags |= DWORD(count) << 16;
        else if (count > 255)
            AfxThrowInvalidArgException();
    }
}

void CDialogResize::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // A dialog initialised before it is shown may not have its frame yet (the window manager
    // adds it when, and as wide as, it likes), so the outer size read then can miss it. The
    // client area it opened with is exact; with the frame the window has now, that gives the
    // outer size at which it appeared.
    if (m_bMinTrackFromOpening)
    {
        // For a 400 by 300 opening client, a window now 616 by 439 with a 600 by 400 client has 16
        // and 39 of frame, so the minimum becomes 416 by 339.
        CRect window;
        CRect client;
        GetWindowRect(&window);
        GetClientRect(&client);
        m_ptMinTrack = POINT{m_sizeInitialClient.cx + window.Width() - client.Width(),
                             m_sizeInitialClient.cy + window.Height() - client.Height()};
    }
    if (info && m_ptMinTrack.x != -1 && m_ptMinTrack.y != -1)
        info->ptMinTrackSize = m_ptMinTrack;
    CDialog::OnGetMinMaxInfo(info);
}

BOOL CDialogResize::OnEraseBkgnd(CDC* dc)
{
    return CDialog::OnEraseBkgnd(dc);
}

void CDialogResize::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (m_bHasGripper && m_wndSizeGrip.m_hWnd)
    {
        // With a grip, minimising matches neither branch, so the controls keep their places until
        // the dialog is restored.
        if (type == SIZE_MAXIMIZED)
        {
            m_wndSizeGrip.ShowWindow(SW_HIDE);
            UpdateLayout(cx, cy);
        }
        else if (type == SIZE_RESTORED)
        {
            m_wndSizeGrip.ShowWindow(SW_SHOW);
            UpdateLayout(cx, cy);
        }
    }
    else if (type != SIZE_MINIMIZED)
        UpdateLayout(cx, cy);
}

void CDialogResize::UpdateLayout(int cx, int cy)
{
    std::size_t i = 0;
    while (i < m_arrResizeData.size())
    {
        AfxResizeData& first = m_arrResizeData[i];
        // Zero means ungrouped; a flagged entry counts as at least 1, so the outer loop moves on
        // even if no count was stored.
        const int n =
            (first.m_dwFlags & DRS_BEGIN_GROUP) ? std::max(1, GroupCount(first.m_dwFlags)) : 0;
        if (n == 0)
        {
            PositionControl(cx, cy, RECT{}, first, FALSE, std::nullopt, std::nullopt);
            ++i;
            continue;
        }
        const std::size_t end = std::min(m_arrResizeData.size(), i + std::size_t(n));
        // The group's bounds are the union of the starting rectangles, which makes the scale the
        // same for all its members.
        RECT group = m_arrResizeData[i].m_rcInitial;
        for (std::size_t k = i + 1; k < end; ++k)
        {
            const RECT& r = m_arrResizeData[k].m_rcInitial;
            group = RECT{std::min(group.left, r.left), std::min(group.top, r.top),
                         std::max(group.right, r.right), std::max(group.bottom, r.bottom)};
        }
        for (std::size_t k = i; k < end; ++k)
        {
            std::optional<int> anchorX;
            std::optional<int> anchorY;
            AfxResizeData& entry = m_arrResizeData[k];
            if (k + 1 < end)
            {
                const AfxResizeData& next = m_arrResizeData[k + 1];
                const DWORD sized = DRS_SIZE_X | DRS_SIZE_Y;
                RECT current;
                RECT nextCurrent;
                // The next control in map order serves as anchor only when both size along the
                // same axis and it now starts at or past this one's end. The X test comes first,
                // so a pair sizing in X never gets a Y anchor.
                if ((entry.m_dwFlags & sized) && (next.m_dwFlags & sized) &&
                    CurrentRect(entry.m_nCtrlID, current) &&
                    CurrentRect(next.m_nCtrlID, nextCurrent))
                {
                    if ((entry.m_dwFlags & DRS_SIZE_X) && (next.m_dwFlags & DRS_SIZE_X))
                    {
                        if (nextCurrent.left >= current.right)
                            anchorX = next.m_rcInitial.left;
                    }
                    else if ((entry.m_dwFlags & DRS_SIZE_Y) && (next.m_dwFlags & DRS_SIZE_Y))
                    {
                        if (nextCurrent.top >= current.bottom)
                            anchorY = next.m_rcInitial.top;
                    }
                }
            }
            PositionControl(cx, cy, group, entry, TRUE, anchorX, anchorY);
        }
        i = end;
    }
    Invalidate(TRUE);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

namespace
{
// One axis of a control's new position: from its initial edges lo..hi, the group's edges
// groupLo..groupHi and the change of the dialog's size along the axis. A control in a group is
// scaled with the group (an anchor keeps its distance to the anchor's far edge); a group without
// extent along the axis cannot be scaled and moves as one control.
void ResizeAxis(LONG& lo, LONG& hi, LONG initialLo, LONG initialHi, LONG groupLo, LONG groupHi,
                int delta, bool inGroup, std::optional<int> anchor, bool size, bool move)
{
    // Without a flag the edges stay as the caller filled them, which is the control's current
    // position.
    if (!size && !move)
        return;
    const int extent = groupHi - groupLo;
    if (!inGroup || extent <= 0)
    {
        // The far edge follows the dialog in both cases, the near edge only with move, so sizing
        // alone stretches the control and move wins when both flags are set.
        hi = initialHi + delta;
        if (move)
            lo = initialLo + delta;
        return;
    }
    const int scaled = extent + delta;
    lo = groupLo + MulDiv(initialLo - groupLo, scaled, extent);
    // Group 10..210 with delta 100 scales 200 to 300. A control at 10..100 whose neighbour starts
    // at 110 (moving to 160) gets hi = 160 - 10 = 150, which keeps the gap of 10; without the
    // anchor hi would be 145 and the gap would grow to 15.
    if (size)
        hi = anchor ? groupLo + MulDiv(*anchor - groupLo, scaled, extent) - (*anchor - initialHi)
                    : groupLo + MulDiv(initialHi - groupLo, scaled, extent);
    else
        hi = lo + (initialHi - initialLo);
}
} // namespace

void CDialogResize::PositionControl(int cx, int cy, const RECT& group, AfxResizeData& data,
                                    BOOL inGroup, std::optional<int> anchorX,
                                    std::optional<int> anchorY)
{
    CWnd* control = GetDlgItem(data.m_nCtrlID);
    RECT r;
    // A control destroyed since the layout data was made is left out.
    if (!control || !CurrentRect(data.m_nCtrlID, r))
        return;
    const int dx = cx - m_sizeInitialClient.cx;
    const int dy = cy - m_sizeInitialClient.cy;
    const RECT& o = data.m_rcInitial;
    const DWORD f = data.m_dwFlags;
    const bool grouped = inGroup != FALSE;
    ResizeAxis(r.left, r.right, o.left, o.right, group.left, group.right, dx, grouped, anchorX,
               (f & DRS_SIZE_X) != 0, (f & DRS_MOVE_X) != 0);
    ResizeAxis(r.top, r.bottom, o.top, o.bottom, group.top, group.bottom, dy, grouped, anchorY,
               (f & DRS_SIZE_Y) != 0, (f & DRS_MOVE_Y) != 0);
    if (f & DRS_REPAINT)
        control->Invalidate(TRUE);
    if (f & kLayoutFlags)
        control->SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              SWP_NOZORDER | SWP_NOACTIVATE);
}
