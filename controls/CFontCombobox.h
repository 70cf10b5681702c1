#pragma once

#include "platform/ui/controls/CComboBox.h"

// A combo box of the installed font families: scalable outline fonts without a symbol encoding,
// each once, filled when the control is attached.
class CFontCombobox : public CComboBox
{
public:
    CFontCombobox() = default;
    ~CFontCombobox() override = default;

protected:
    void PreSubclassWindow() override;
};
