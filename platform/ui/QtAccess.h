#pragma once

// For tests and the host: the toolkit objects behind the platform's handles. Module code does
// not include this header.
#include <QImage>
#include <QWidget>

#include "platform/CBitmap.h"
#include "platform/PlatformApi.h"
#include "platform/Types.h"

PLATFORM_API QWidget* AfxWidgetFromHandle(HWND window);
PLATFORM_API HWND AfxHandleFromWidget(QWidget* widget);
// A context drawing into image, which the caller keeps alive until DeleteDC.
PLATFORM_API HDC AfxCreateImageDC(QImage* image);
// Deletes the windows whose deletion waited for the toolkit to be idle.
PLATFORM_API void AfxDeletePendingWindows();
