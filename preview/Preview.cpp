#include "core/CSitewrightExtension.h"

void CSitewrightExtension::LoadLogo() {}

void CSitewrightExtension::Draw(HDC, const RECT*) {}
