#pragma once

#include "platform/ui/window/CWnd.h"

// A single-line edit, or a multi-line one (ES_MULTILINE) whose text has CR LF line ends.
class PLATFORM_API CEdit : public CWnd
{
public:
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    void LimitText(int maxChars = 0);
};
