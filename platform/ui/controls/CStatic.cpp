#include "platform/ui/controls/CStatic.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QShortcutEvent>

#include "platform/ui/controls/ControlWidgets.h"
#include "platform/ui/window/PlatformWindow.h"

namespace
{
// FromHandle gives an unattached window of these kinds an object of this class.
[[maybe_unused]] const bool g_permanentMakerRegistered = RegisterPermanentObjectMaker(
    {ControlKind::Static}, []() -> std::unique_ptr<CWnd> { return std::make_unique<CStatic>(); });
} // namespace

namespace
{
// A label's mnemonic goes, as in a dialog of the system, to the first control after the label
// that can take the focus now: the one right after it may be hidden (two controls sharing a row,
// one shown at a time) or disabled.
class CLabelWidget : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Shortcut && buddy())
            if (QWidget* target = NextFocusable(); target && target != buddy())
            {
                target->setFocus(Qt::ShortcutFocusReason);
                auto* button = qobject_cast<QAbstractButton*>(target);
                if (button && !static_cast<QShortcutEvent*>(e)->isAmbiguous())
                    button->animateClick();
                return true;
            }
        return QLabel::event(e);
    }

private:
    QWidget* NextFocusable() const
    {
        QWidget* parent = parentWidget();
        if (!parent)
            return nullptr;
        bool after = false;
        for (QObject* child : parent->children())
        {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w)
                continue;
            if (w == this)
                after = true;
            else if (after && !w->isHidden() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus)
                return w;
        }
        return nullptr;
    }
};
} // namespace

HWND CreateStaticWidget(const ControlParams& params)
{
    auto* l = new CLabelWidget(ToolkitText(params.text, false), params.parent);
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
