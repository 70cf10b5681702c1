#pragma once

#include <memory>

#include <QApplication>

// The toolkit for the commands that draw or show windows. Without a display the drawing happens
// offscreen, unless the user named a platform himself. When the toolkit already runs (a test
// that calls a command in its own process) nothing is started and the result is empty.
enum class QtNeed
{
    Drawing, // pictures only: always offscreen unless a platform is named
    Windows  // windows for a person: the display when there is one
};
std::unique_ptr<QApplication> StartQtSession(QtNeed need);
