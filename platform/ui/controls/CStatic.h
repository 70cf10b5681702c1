#pragma once

#include "platform/ui/window/CWnd.h"

// A static text (or group box frame drawn by the dialog).
class PLATFORM_API CStatic : public CWnd
{
};
