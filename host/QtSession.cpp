/*
 * Creates the QApplication, settling QT_QPA_PLATFORM first because Qt reads it during
 * construction.
 */
#include "host/QtSession.h"

#include <cstdlib>

std::unique_ptr<QApplication> StartQtSession(QtNeed need)
{
    if (QCoreApplication::instance())
        return nullptr;
    const bool haveDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!std::getenv("QT_QPA_PLATFORM") && (need == QtNeed::Drawing || !haveDisplay))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because QApplication refers to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "swhost";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}
