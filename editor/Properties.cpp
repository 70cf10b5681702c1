#include "core/CSitewrightExtension.h"

void CSitewrightExtension::Properties(HWND) {}
