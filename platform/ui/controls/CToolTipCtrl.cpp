/*
 * Answers the toolkit's request for a tool tip with the text of a registered rectangle. Create
 * makes a hidden, empty child widget that carries the handle and owns a TipHook. The hook filters
 * the parent's ToolTip events and asks GetToolTextAt, which searches the list filled by AddTool.
 * Create has to succeed before AddTool accepts a tool.
 */
#include "platform/ui/controls/CToolTipCtrl.h"

#include <QHelpEvent>
#include <QToolTip>

#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/window/PlatformWindow.h"

struct CToolTipCtrl::Tool
{
    HWND window;
    CString text;
    RECT rect;
    UINT_PTR id;
};

namespace
{
// Shows the tip of the tool under the pointer when the toolkit asks for one.
class TipHook : public QObject
{
public:
    TipHook(QObject* parent, QWidget* target, CToolTipCtrl* tips)
        : QObject(parent), m_target(target), m_tips(tips)
    {
        target->installEventFilter(this);
    }
    // The QPointer is null if the target was destroyed first.
    ~TipHook() override
    {
        if (m_target)
            m_target->removeEventFilter(this);
    }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object != m_target || event->type() != QEvent::ToolTip)
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        const CString text = m_tips->GetToolTextAt(POINT{help->pos().x(), help->pos().y()});
        if (text.IsEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), ToQString(text), m_target);
        // True ends the event here even when no tool matched, so the parent's own tip handling
        // does not run.
        return true;
    }

private:
    QPointer<QWidget> m_target;
    CToolTipCtrl* m_tips;
};
} // namespace

CToolTipCtrl::CToolTipCtrl() : m_pTools(new std::vector<Tool>) {}

CToolTipCtrl::~CToolTipCtrl()
{
    // The window goes before the list, since the hook under it reads the list through this object.
    CToolTipCtrl::DestroyWindow();
    delete m_pTools;
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    QWidget* parentWidget = parent ? WidgetOf(parent->m_hWnd) : nullptr;
    if (m_hWnd || !parentWidget)
        return FALSE;
    auto* w = new QWidget(parentWidget);
    w->hide();
    w->setGeometry(0, 0, 0, 0);
    HWND h = RegisterWindow(w, ControlKind::ToolTip, 0, style, CString());
    Attach(h);
    m_bOwnsWindow = true;
    m_hWndTools = parent->m_hWnd;
    new TipHook(w, parentWidget, this);
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, const RECT* rect, UINT_PTR id)
{
    if (!m_hWnd || !wnd)
        return FALSE;
    RECT r{};
    // Without a rectangle the tool gets the client area as it is now; a later resize does not
    // change it.
    if (rect)
        r = *rect;
    else
        wnd->GetClientRect(&r);
    m_pTools->push_back(Tool{wnd->m_hWnd, CString(text), r, id});
    return TRUE;
}

void CToolTipCtrl::RelayEvent(MSG*)
{
    // The toolkit tracks the pointer over the tools itself.
}

int CToolTipCtrl::GetToolCount() const
{
    return int(m_pTools->size());
}

CString CToolTipCtrl::GetToolTextAt(POINT point) const
{
    if (!m_bActive)
        return CString();
    // Right and bottom lie outside: a tool from 0 to 10 holds 9 but not 10. Where tools overlap,
    // the one added first wins.
    for (const Tool& tool : *m_pTools)
        if (point.x >= tool.rect.left && point.x < tool.rect.right && point.y >= tool.rect.top &&
            point.y < tool.rect.bottom)
            return tool.text;
    return CString();
}

BOOL CToolTipCtrl::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    return CWnd::DestroyWindow();
}
