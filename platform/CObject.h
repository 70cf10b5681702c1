#pragma once

#include "platform/Types.h"

// The common base of the framework's polymorphic objects.
class PLATFORM_API CObject
{
public:
    virtual ~CObject() = default;
};
