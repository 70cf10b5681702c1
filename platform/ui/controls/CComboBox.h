#pragma once

#include "platform/ui/window/CWnd.h"

// A combo box: drop-down list (CBS_DROPDOWNLIST) or editable drop-down (CBS_DROPDOWN). With
// CBS_SORT new items go to their place ignoring letter case.
class PLATFORM_API CComboBox : public CWnd
{
public:
    int AddString(LPCWSTR text);
    int DeleteString(UINT index);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetLBText(int index, CString& text) const;
    // The first item after start (-1: from the top) that begins with text, ignoring letter case,
    // wrapping around; CB_ERR if none.
    int FindString(int start, LPCWSTR text) const;
    // The same for items equal to text ignoring letter case.
    int FindStringExact(int start, LPCWSTR text) const;
    int SelectString(int start, LPCWSTR text);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int SetItemDataPtr(int index, void* data);
    void* GetItemDataPtr(int index) const;
};
