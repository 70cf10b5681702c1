/*
 * Creates the widget for an edit control: a QPlainTextEdit for ES_MULTILINE, otherwise a
 * QLineEdit. Style bits are turned into widget properties once, at creation, and text changes
 * reach the parent as EN_CHANGE.
 */
#include "platform/ui/controls/CEdit.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/ui/controls/ControlWidgets.h"
#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/window/PlatformWindow.h"

namespace
{
// FromHandle gives an unattached window of these kinds an object of this class.
[[maybe_unused]] const bool g_permanentMakerRegistered = RegisterPermanentObjectMaker(
    {ControlKind::Edit}, []() -> std::unique_ptr<CWnd> { return std::make_unique<CEdit>(); });
} // namespace

HWND CreateEditWidget(const ControlParams& params)
{
    HWND h = nullptr;
    if (params.style & ES_MULTILINE)
    {
        auto* e = new QPlainTextEdit(params.parent);
        // The toolkit separates lines by a single line feed, so the pairs are reduced before the
        // text goes in.
        e->setPlainText(
            ToQString(params.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        e->setReadOnly(params.style & ES_READONLY);
        // Tab moves to the next control instead of entering a tab character.
        e->setTabChangesFocus(true);
        // Without horizontal scrolling, long lines wrap at the width of the widget.
        e->setLineWrapMode((params.style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                           : QPlainTextEdit::WidgetWidth);
        if (!(params.style & WS_BORDER) && !(params.exStyle & WS_EX_CLIENTEDGE))
            e->setFrameStyle(QFrame::NoFrame);
        h = RegisterWindow(e, params.kind, params.id, params.style, params.text);
        // Connected after the first text is set, so creation sends no EN_CHANGE.
        QObject::connect(e, &QPlainTextEdit::textChanged, e,
                         [h] { SendCommandToParent(h, EN_CHANGE); });
    }
    else
    {
        auto* e = new QLineEdit(ToQString(params.text), params.parent);
        e->setReadOnly(params.style & ES_READONLY);
        e->setFrame((params.style & WS_BORDER) || (params.exStyle & WS_EX_CLIENTEDGE));
        if (params.style & ES_PASSWORD)
            e->setEchoMode(QLineEdit::Password);
        // Alignment is a two-bit number; the unused value 3 falls through to left.
        const DWORD align = params.style & 0x3;
        e->setAlignment(Qt::AlignVCenter | (align == ES_CENTER  ? Qt::AlignHCenter
                                            : align == ES_RIGHT ? Qt::AlignRight
                                                                : Qt::AlignLeft));
        h = RegisterWindow(e, params.kind, params.id, params.style, params.text);
        // Fires for text set by code as well as for typing.
        QObject::connect(e, &QLineEdit::textChanged, e, [h] { SendCommandToParent(h, EN_CHANGE); });
    }
    return h;
}
