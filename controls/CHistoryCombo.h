#pragma once

#include "controls/CRegKeyEx.h"
#include "platform/ui/controls/CComboBox.h"

// An editable combo box that remembers the texts typed into it, per user, below the host
// application's registry key.
class CHistoryCombo : public CComboBox
{
public:
    CHistoryCombo() = default;
    ~CHistoryCombo() override;

    void LoadHistory(const WCHAR* section);
    // Remembers text's field 0 (or the edit text when text is null); the list position, or -1 when
    // the text is not one to remember.
    int AddToHistory(const WCHAR* text = nullptr);
    void SaveHistory();

    CString m_strSection;
    CRegKeyEx m_regKey;
    int m_bItemData = 1;
    int m_nMaxItems = 16;

protected:
    void OnDestroy() override;

private:
    void FreeItemData();
    CString* ItemText(int index) const;
};
