/*
 * Implements an up-down control whose range, position and buddy live in the window record behind
 * the handle, shared by the CSpinButtonCtrl methods, the painted widget and the free functions.
 * CreateUpDownWidget makes the control, and AttachUpDownBuddy then links it to its buddy. Clicks
 * on the arrows and, with UDS_ARROWKEYS, Up and Down in the buddy all end in StepUpDown. With
 * UDS_SETBUDDYINT a number typed into the buddy takes precedence over the stored position when
 * reading or stepping.
 */
#include "platform/ui/controls/CSpinButtonCtrl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "platform/ui/controls/ControlWidgets.h"
#include "platform/ui/drawing/SystemMetrics.h"
#include "platform/ui/window/PlatformWindow.h"

namespace
{
// FromHandle gives an unattached window of these kinds an object of this class.
[[maybe_unused]] const bool g_permanentMakerRegistered = RegisterPermanentObjectMaker(
    {ControlKind::UpDown}, []() -> std::unique_ptr<CWnd> { return std::make_unique<CSpinButtonCtrl>(); });
} // namespace

namespace
{
// The range may be reversed, so its ends are sorted first: with lower 100 and upper 0, position
// 120 gives 100.
int Clamp(HWND h, int pos)
{
    const int lo = std::min(h->lower, h->upper);
    const int hi = std::max(h->lower, h->upper);
    return std::max(lo, std::min(hi, pos));
}

void WriteBuddy(HWND h)
{
    if (!(h->style & UDS_SETBUDDYINT) || !h->buddy)
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(WidgetOf(h->buddy)))
        edit->setText(QString::number(h->pos));
}
} // namespace

// The ends are stored as given, since their order decides the direction of a step. The position is
// not adjusted until the next SetPos32 or step.
void CSpinButtonCtrl::SetRange32(int lower, int upper)
{
    if (!m_hWnd)
        return;
    m_hWnd->lower = lower;
    m_hWnd->upper = upper;
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const
{
    lower = m_hWnd ? m_hWnd->lower : 0;
    upper = m_hWnd ? m_hWnd->upper : 0;
}

// Returns the position stored before the call, which can differ from a number the user has just
// typed into the buddy.
int CSpinButtonCtrl::SetPos32(int pos)
{
    if (!m_hWnd)
        return 0;
    const int old = m_hWnd->pos;
    m_hWnd->pos = Clamp(m_hWnd, pos);
    WriteBuddy(m_hWnd);
    return old;
}

// A valid typed number is returned without being stored. With range 0 to 100 and stored position
// 7, the text "12" gives 12, while "250" or "abc" gives 7 and sets error.
int CSpinButtonCtrl::GetPos32(BOOL* error) const
{
    if (error)
        *error = FALSE;
    if (!m_hWnd)
        return 0;
    if ((m_hWnd->style & UDS_SETBUDDYINT) && m_hWnd->buddy)
        if (auto* edit = qobject_cast<QLineEdit*>(WidgetOf(m_hWnd->buddy)))
        {
            bool ok = false;
            const int typed = edit->text().trimmed().toInt(&ok);
            if (!ok || typed != Clamp(m_hWnd, typed))
            {
                if (error)
                    *error = TRUE;
                return m_hWnd->pos;
            }
            return typed;
        }
    return m_hWnd->pos;
}

CWnd* CSpinButtonCtrl::GetBuddy() const
{
    return m_hWnd && m_hWnd->buddy && WidgetOf(m_hWnd->buddy) ? CWnd::FromHandle(m_hWnd->buddy)
                                                              : nullptr;
}

namespace
{
// The up-down control: two arrow buttons stacked, stepping the position (and the buddy).
class UpDownWidget : public QWidget
{
public:
    UpDownWidget(QWidget* parent) : QWidget(parent) {}
    // Set by CreateUpDownWidget after registration, which needs the finished widget; StepUpDown
    // ignores a null handle.
    HWND handle = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int half = height() / 2;
        // The arrow keeps two pixels from its button's edge, fewer below 96 dpi, where a
        // button half is only a few pixels high and the arrow would shrink to a dot.
        const int inset = std::clamp(2 * GetScreenDpi() / 96, 1, 2);
        for (int i = 0; i < 2; ++i)
        {
            QStyleOption o;
            o.initFrom(this);
            // The lower button takes the odd pixel: a height of 21 is split into 10 and 11.
            o.rect = QRect(0, i * half, width(), i == 0 ? half : height() - half);
            if (m_pressed == i)
                o.state |= QStyle::State_Sunken;
            style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &o, &p, this);
            QStyleOption a = o;
            a.rect = o.rect.adjusted(inset, inset, -inset, -inset);
            style()->drawPrimitive(
                i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &a, &p, this);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton || !isEnabled())
            return;
        m_pressed = e->position().y() < height() / 2 ? 0 : 1;
        StepUpDown(handle, m_pressed == 0 ? 1 : -1);
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        m_pressed = -1;
        update();
    }

private:
    // 0 while the upper button is held, 1 for the lower, -1 for neither; paintEvent compares it
    // with its loop index.
    int m_pressed = -1;
};
} // namespace

void StepUpDown(HWND h, int delta)
{
    if (!h)
        return;
    const int lo = std::min(h->lower, h->upper);
    const int hi = std::max(h->lower, h->upper);
    int pos = h->pos;
    if ((h->style & UDS_SETBUDDYINT) && h->buddy && h->buddy->widget)
    {
        // The buddy's text is the position; the user may have typed into it.
        CString text;
        if (auto* edit = qobject_cast<QLineEdit*>(h->buddy->widget.data()))
        {
            bool ok = false;
            const int typed = edit->text().trimmed().toInt(&ok);
            // Text that is not a number leaves the stored position as the starting point.
            if (ok)
                pos = typed;
        }
    }
    // The up arrow moves towards upper, so in a reversed range it counts down: lower 100, upper 0,
    // position 50 goes to 49.
    if (h->lower > h->upper)
        delta = -delta;
    // Computed in 64 bits, as a position at the end of the int range would overflow before the
    // limits are applied.
    long long next = (long long)pos + delta;
    // In the range 0 to 100, a step up from 100 gives 0 with UDS_WRAP and stays at 100 without it.
    // A typed 250 is brought back into the range the same way.
    if (next > hi)
        next = (h->style & UDS_WRAP) ? lo : hi;
    if (next < lo)
        next = (h->style & UDS_WRAP) ? hi : lo;
    h->pos = int(next);
    if ((h->style & UDS_SETBUDDYINT) && h->buddy && h->buddy->widget)
        if (auto* edit = qobject_cast<QLineEdit*>(h->buddy->widget.data()))
            edit->setText(QString::number(h->pos));
}

void AttachUpDownBuddy(HWND updown, HWND buddy)
{
    updown->buddy = buddy;
    QWidget* b = WidgetOf(buddy);
    QWidget* u = WidgetOf(updown);
    if (!b || !u)
        return;
    if (updown->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))
    {
        // The arrows take the edge of the buddy; the buddy gives up that width.
        const QRect r = b->geometry();
        // Limited to the buddy's width, so that the buddy's remaining width cannot become
        // negative.
        const int w = std::min(u->width(), r.width());
        if (updown->style & UDS_ALIGNRIGHT)
        {
            b->setGeometry(r.left(), r.top(), r.width() - w, r.height());
            // QRect::right() is left + width - 1, hence the + 1. A buddy at 10 with width 60 and
            // arrows of 16 shrinks to 44, covering 10 to 53, and the arrows start at 54.
            u->setGeometry(r.right() - w + 1, r.top(), w, r.height());
        }
        else
        {
            b->setGeometry(r.left() + w, r.top(), r.width() - w, r.height());
            u->setGeometry(r.left(), r.top(), w, r.height());
        }
    }
    if (updown->style & UDS_ARROWKEYS)
    {
        new EventHook(b,
                      [updown, b](QEvent* e)
                      {
                          if (e->type() != QEvent::KeyPress || !WindowFromWidget(b))
                              return false;
                          auto* k = static_cast<QKeyEvent*>(e);
                          if (k->key() != Qt::Key_Up && k->key() != Qt::Key_Down)
                              return false;
                          // The up-down may be gone while its buddy lives on.
                          bool alive = false;
                          // The handle is only compared here, not read, because its record may no
                          // longer exist. The up-down is looked for among the buddy's siblings, so
                          // the keys work only when both have the same parent.
                          for (QObject* child : b->parentWidget()->children())
                              if (WindowFromWidget(child) == updown)
                                  alive = true;
                          if (!alive)
                              return false;
                          StepUpDown(updown, k->key() == Qt::Key_Up ? 1 : -1);
                          return true;
                      });
    }
}

HWND CreateUpDownWidget(const ControlParams& params)
{
    auto* u = new UpDownWidget(params.parent);
    HWND h = RegisterWindow(u, params.kind, params.id, params.style, params.text);
    u->handle = h;
    // The range until SetRange32 is called; an up arrow counts upwards in it.
    h->lower = 0;
    h->upper = 100;
    return h;
}
