#include "platform/ui/controls/CEdit.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/ui/controls/ControlWidgets.h"
#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/window/PlatformWindow.h"

HWND CreateEditWidget(const ControlSpec& spec)
{
    HWND h = nullptr;
    if (spec.style & ES_MULTILINE)
    {
        auto* e = new QPlainTextEdit(spec.parent);
        e->setPlainText(ToQString(spec.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        e->setReadOnly(spec.style & ES_READONLY);
        e->setTabChangesFocus(true);
        e->setLineWrapMode((spec.style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                         : QPlainTextEdit::WidgetWidth);
        if (!(spec.style & WS_BORDER) && !(spec.exStyle & WS_EX_CLIENTEDGE))
            e->setFrameStyle(QFrame::NoFrame);
        h = RegisterWindow(e, spec.kind, spec.id, spec.style, spec.text);
        QObject::connect(e, &QPlainTextEdit::textChanged, e,
                         [h] { SendCommandToParent(h, EN_CHANGE); });
    }
    else
    {
        auto* e = new QLineEdit(ToQString(spec.text), spec.parent);
        e->setReadOnly(spec.style & ES_READONLY);
        e->setFrame((spec.style & WS_BORDER) || (spec.exStyle & WS_EX_CLIENTEDGE));
        if (spec.style & ES_PASSWORD)
            e->setEchoMode(QLineEdit::Password);
        const DWORD align = spec.style & 0x3;
        e->setAlignment(Qt::AlignVCenter | (align == ES_CENTER  ? Qt::AlignHCenter
                                            : align == ES_RIGHT ? Qt::AlignRight
                                                                : Qt::AlignLeft));
        h = RegisterWindow(e, spec.kind, spec.id, spec.style, spec.text);
        QObject::connect(e, &QLineEdit::textChanged, e, [h] { SendCommandToParent(h, EN_CHANGE); });
    }
    return h;
}
