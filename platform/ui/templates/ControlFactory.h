#pragma once

// Inside the platform library only: the widget of each window class.
#include <QFont>
#include <QRect>
#include <QWidget>
#include <vector>

#include "platform/ui/window/PlatformWindow.h"

// A control of the class at rect (pixels, the parent's client coordinates).
HWND CreateControlWidget(QWidget* parent, const CString& className, const CString& text,
                         DWORD style, DWORD exStyle, int id, const QRect& rect, const QFont& font,
                         const std::vector<CString>& items);
