#include "host/project/QtSession.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QGuiApplication>

namespace
{
const char* g_withoutDisplay = "";
QtMessageHandler g_previousHandler = nullptr;

// The toolkit ends the process with abort() when its platform cannot start, telling the user
// that reinstalling may help. That is not the cause: no display is reachable.
void PlatformStartHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg)
    {
        if (g_previousHandler)
            g_previousHandler(type, context, text);
        return;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::fprintf(stderr, "swhost: no display is available: the platform %s cannot start%s%s\n",
                 platform && *platform ? platform : "of this system",
                 *g_withoutDisplay ? "; " : "", g_withoutDisplay);
    std::fflush(stderr);
    std::_Exit(1);
}
} // namespace

std::unique_ptr<QApplication> StartQtSession(QtNeed need, const char* withoutDisplay)
{
    if (QCoreApplication::instance())
        return nullptr;
    const bool haveDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    // Pictures never need a screen, and a platform that cannot reach one would end the process.
    if (need == QtNeed::Drawing)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else if (!std::getenv("QT_QPA_PLATFORM") && !haveDisplay)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "swhost";
    static char* argv[] = {name, nullptr};
    g_withoutDisplay = withoutDisplay ? withoutDisplay : "";
    g_previousHandler = qInstallMessageHandler(PlatformStartHandler);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    return app;
}

bool QtSessionHasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}
