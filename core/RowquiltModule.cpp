/*
 * Holds the handle shared by the module's code, null until set.
 */
#include "core/RowquiltModule.h"

namespace
{
HMODULE g_module = nullptr;
}

HMODULE RowquiltModule()
{
    return g_module;
}

void SetRowquiltModule(HMODULE module)
{
    g_module = module;
}
