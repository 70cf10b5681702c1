#pragma once

// The module exports its five entry points and the extension class; everything else is hidden.
#define ROWQUILT_API __attribute__((visibility("default")))
