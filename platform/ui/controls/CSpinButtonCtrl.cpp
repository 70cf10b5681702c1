#include "platform/ui/controls/CSpinButtonCtrl.h"

#include <QLineEdit>

#include "platform/ui/templates/ControlFactory.h"
#include "platform/ui/window/PlatformWindow.h"

namespace
{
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

int CSpinButtonCtrl::SetPos32(int pos)
{
    if (!m_hWnd)
        return 0;
    const int old = m_hWnd->pos;
    m_hWnd->pos = Clamp(m_hWnd, pos);
    WriteBuddy(m_hWnd);
    return old;
}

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
