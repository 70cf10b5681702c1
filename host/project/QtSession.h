#pragma once

#include <memory>

#include <QApplication>

// The toolkit for the commands that draw or show windows. When the toolkit already runs (a test
// that calls a command in its own process) nothing is started and the result is empty.
enum class QtNeed
{
    Drawing, // pictures only: always offscreen, whatever platform the environment names
    Windows  // windows for a person: the display when there is one, else offscreen
};
// withoutDisplay completes the message given when the platform cannot start (a display named
// but not reachable): the process then ends with status 1 instead of the toolkit's abort.
std::unique_ptr<QApplication> StartQtSession(QtNeed need, const char* withoutDisplay = "");
// Whether the windows shown reach a person: false on the offscreen and minimal platforms.
bool QtSessionHasDisplay();
