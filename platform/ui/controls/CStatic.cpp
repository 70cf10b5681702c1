#include "platform/ui/controls/CStatic.h"

#include <QLabel>

#include "platform/ui/controls/ControlWidgets.h"
#include "platform/ui/window/PlatformWindow.h"

HWND CreateStaticWidget(const ControlSpec& spec)
{
    auto* l = new QLabel(ToolkitText(spec.text, false), spec.parent);
    const DWORD align = spec.style & 0x3;
    l->setAlignment(Qt::AlignTop | (align == SS_CENTER  ? Qt::AlignHCenter
                                    : align == SS_RIGHT ? Qt::AlignRight
                                                        : Qt::AlignLeft));
    l->setWordWrap(true);
    if (spec.style & SS_SUNKEN)
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    HWND h = RegisterWindow(l, spec.kind, spec.id, spec.style, spec.text);
    return h;
}
