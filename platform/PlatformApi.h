#pragma once

// Everything the platform library offers to the host and to extension modules is marked with
// PLATFORM_API; the rest of the library stays hidden like the module's own internals.
#define PLATFORM_API __attribute__((visibility("default")))
