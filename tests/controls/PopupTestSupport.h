/*
 * Gives popup tests both ends of the exchange: SendMouse feeds the popup's widget, and CRecorder,
 * as the popup's owner, keeps what comes back. Mouse events are delivered before SendMouse
 * returns, so a test can compare m_messages straight after it.
 */
#pragma once

// An owner window that records the picker messages it receives, and synthetic mouse events.
#include <QApplication>
#include <QMouseEvent>
#include <vector>

#include "controls/CColorPopup.h"
#include "tests/ui/UiTestSupport.h"

namespace controls_test
{
struct Message
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Message& o) const
    {
        return message == o.message && wParam == o.wParam && lParam == o.lParam;
    }
};

// Google Test finds this through the namespace of Message, so the two have to stay together. The
// colour in wParam prints in hex.
inline void PrintTo(const Message& m, std::ostream* os)
{
    *os << "{" << m.message << ", 0x" << std::hex << m.wParam << std::dec << ", " << m.lParam
        << "}";
}

class CRecorder : public CWnd
{
public:
    std::vector<Message> m_messages;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The range test relies on CHANGE being the lowest picker message and CANCEL the highest.
        if (message >= WMU_PICKER_CHANGE && message <= WMU_PICKER_CANCEL)
        {
            m_messages.push_back({message, wParam, lParam});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    BOOL Make(const RECT& rect)
    {
        return CreateEx(0, u"Recorder", u"", WS_POPUP | WS_VISIBLE, rect, nullptr, 0);
    }
};

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint local)
{
    const QPoint global = w->mapToGlobal(local);
    // Qt reports no button for a move and, for a release, the button let go, which is then no
    // longer among those held down.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(local), QPointF(global), button,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
} // namespace controls_test
