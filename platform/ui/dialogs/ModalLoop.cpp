/*
 * Runs a window modally, through an installed handler or through QDialog::exec, and ends it again;
 * the inModalLoop flag on the window's handle tells EndModalLoop whether there is a toolkit loop
 * to leave.
 */
#include "platform/ui/dialogs/ModalLoop.h"

#include <QDialog>

#include "platform/ui/system/PlatformHooks.h"
#include "platform/ui/window/CWnd.h"
#include "platform/ui/window/PlatformWindow.h"

void RunModalLoop(CWnd& window, const std::function<void()>& whenShown)
{
    auto* dialog = static_cast<QDialog*>(WidgetOf(window.m_hWnd));
    if (const ModalLoopHandler& handler = GetModalLoopHandler())
    {
        dialog->show();
        if (whenShown)
            whenShown();
        // A copy: the handler may replace itself while it runs a nested dialog.
        const ModalLoopHandler run = handler;
        run(window);
        return;
    }
    window.m_hWnd->inModalLoop = true;
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->exec();
    // The handle is read again because the window may have lost it while exec ran.
    if (window.m_hWnd)
        window.m_hWnd->inModalLoop = false;
}

void EndModalLoop(CWnd& window, int result)
{
    if (!window.m_hWnd)
        return;
    QWidget* w = WidgetOf(window.m_hWnd);
    if (window.m_hWnd->inModalLoop)
        static_cast<QDialog*>(w)->done(result);
    else if (w)
        w->hide();
}
