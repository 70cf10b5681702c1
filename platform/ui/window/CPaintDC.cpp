// The paint and client contexts belong to the drawing room's CDC family, but each draws into a
// window's buffer, so they are made where windows are known.
#include <QPainter>

#include "platform/ui/drawing/CDC.h"
#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/window/CWnd.h"
#include "platform/ui/window/PlatformWindow.h"

namespace
{
HDC BufferDC(QWidget* widget, bool transparent)
{
    auto* dc = new PlatformDC;
    const QSize size = widget ? widget->size().expandedTo(QSize(1, 1)) : QSize(1, 1);
    dc->buffer = std::make_unique<QImage>(size, QImage::Format_ARGB32_Premultiplied);
    dc->buffer->fill(transparent ? Qt::transparent : Qt::white);
    dc->target = dc->buffer.get();
    dc->widget = widget;
    dc->font = StockGuiFont();
    return dc;
}
} // namespace

CPaintDC::CPaintDC(CWnd* wnd) : m_pWnd(wnd)
{
    m_hDC = BufferDC(wnd ? WidgetOf(wnd->m_hWnd) : nullptr, true);
    m_bOwns = false;
}

CPaintDC::~CPaintDC()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    if (!dc)
        return;
    DCEndPainter(dc);
    // The buffer reaches the window only inside its paint event; elsewhere the window repaints.
    if (QWidget* w = dc->widget)
    {
        if (w->testAttribute(Qt::WA_WState_InPaintEvent))
        {
            QPainter p(w);
            p.drawImage(0, 0, *dc->buffer);
        }
        else
            w->update();
    }
    ::DeleteDC(dc);
}

CClientDC::CClientDC(CWnd* wnd)
{
    m_hDC = BufferDC(wnd ? WidgetOf(wnd->m_hWnd) : nullptr, false);
    m_bOwns = false;
}

CClientDC::~CClientDC()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    ::DeleteDC(dc);
}

HDC GetDC(HWND window)
{
    return BufferDC(WidgetOf(window), false);
}

int ReleaseDC(HWND, HDC dc)
{
    return ::DeleteDC(dc) ? 1 : 0;
}
