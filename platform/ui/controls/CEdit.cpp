#include "platform/ui/controls/CEdit.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/window/PlatformWindow.h"

void CEdit::SetSel(int start, int end, BOOL)
{
    QWidget* w = WidgetOf(m_hWnd);
    if (auto* e = qobject_cast<QLineEdit*>(w))
    {
        if (start == 0 && end == -1)
            e->selectAll();
        else if (start < 0)
            e->deselect();
        else
            e->setSelection(start, (end < 0 ? int(e->text().size()) : end) - start);
    }
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
    {
        if (start == 0 && end == -1)
            p->selectAll();
    }
}

void CEdit::ReplaceSel(LPCWSTR text, BOOL)
{
    QWidget* w = WidgetOf(m_hWnd);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->insert(ToQString(text));
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->insertPlainText(ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

BOOL CEdit::SetReadOnly(BOOL readOnly)
{
    QWidget* w = WidgetOf(m_hWnd);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(readOnly);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setReadOnly(readOnly);
    else
        return FALSE;
    if (readOnly)
        m_hWnd->style |= ES_READONLY;
    else
        m_hWnd->style &= ~ES_READONLY;
    return TRUE;
}

void CEdit::LimitText(int maxChars)
{
    if (auto* e = qobject_cast<QLineEdit*>(WidgetOf(m_hWnd)))
        e->setMaxLength(maxChars > 0 ? maxChars : 32767);
}
