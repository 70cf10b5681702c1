#include "platform/ui/controls/CEdit.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/window/PlatformWindow.h"
