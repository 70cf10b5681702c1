#pragma once

#include "platform/ui/window/CWnd.h"

// An up-down control; with UDS_SETBUDDYINT it writes its position into its buddy as a decimal.
class PLATFORM_API CSpinButtonCtrl : public CWnd
{
public:
    void SetRange32(int lower, int upper);
    void GetRange32(int& lower, int& upper) const;
    int SetPos32(int pos);
    int GetPos32(BOOL* error = nullptr) const;
    CWnd* GetBuddy() const;
};
