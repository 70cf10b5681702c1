#pragma once

#include "platform/Resources.h"

// The module's own resources, embedded at build time.
const ResourceTable& RowquiltResources();

// The module's handle in the platform's module chain; set when the module is loaded (or by a
// test that links the module's code directly).
HMODULE RowquiltModule();
void SetRowquiltModule(HMODULE module);
