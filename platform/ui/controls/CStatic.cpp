#include "platform/ui/controls/CStatic.h"

#include <QLabel>

#include "platform/ui/controls/ControlWidgets.h"
#include "platform/ui/window/PlatformWindow.h"

HWND CreateStaticWidget(const ControlParams& params)
{
    auto* l = new QLabel(ToolkitText(params.text, false), params.parent);
    const DWORD align = params.style & 0x3;
    l->setAlignment(Qt::AlignTop | (align == SS_CENTER  ? Qt::AlignHCenter
                                    : align == SS_RIGHT ? Qt::AlignRight
                                                        : Qt::AlignLeft));
    l->setWordWrap(true);
    if (params.style & SS_SUNKEN)
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    HWND h = RegisterWindow(l, params.kind, params.id, params.style, params.text);
    return h;
}
