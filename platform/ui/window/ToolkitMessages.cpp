// Which of the toolkit's messages reach the terminal of swhost and of the tests.
//
// Qt's uncategorised warnings speak to the programmer who calls it ("This plugin does not
// support propagateSizeHints()", "... raise()", "... grabbing the mouse" from the offscreen
// platform, every time a window shows); a user of swhost can do nothing about them. They are
// switched off by a logging rule when the library is loaded, before the toolkit starts, so that
// its start-up messages are covered too. Critical and fatal messages still show, and so do the
// categorised ones of the toolkit and of this library. QT_LOGGING_RULES overrides the rule, so
// a developer gets everything back with QT_LOGGING_RULES="default.warning=true".
#include <QLoggingCategory>

#include "platform/ui/window/PlatformWindow.h"

Q_LOGGING_CATEGORY(lcPlatform, "swplatform")

namespace
{
const bool g_rulesInstalled = []
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    return true;
}();
} // namespace
