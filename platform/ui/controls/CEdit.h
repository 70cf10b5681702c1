#pragma once

#include "platform/ui/window/CWnd.h"

// A single-line edit, or a multi-line one (ES_MULTILINE) whose text has CR LF line ends.
class PLATFORM_API CEdit : public CWnd
{
public:
};
