// The module's entry: it registers the module and its resources with the platform when the
// shared object is loaded, and withdraws them when it is unloaded. Nothing else happens at load.
#include "core/RowquiltModule.h"

namespace
{
__attribute__((constructor)) void AttachModule()
{
    SetRowquiltModule(
        AfxRegisterModule(&RowquiltResources(), reinterpret_cast<const void*>(&AttachModule)));
}

__attribute__((destructor)) void DetachModule()
{
    AfxUnregisterModule(RowquiltModule());
    SetRowquiltModule(nullptr);
}
} // namespace
