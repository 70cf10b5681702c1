#pragma once

#include "platform/ui/window/CWnd.h"

// A list view in report mode: rows of texts in columns; a column of width 0 is hidden.
class PLATFORM_API CListCtrl : public CWnd
{
public:
    int InsertColumn(int column, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1,
                     int subItem = -1);
    int GetColumnWidth(int column) const;
    int GetColumnCount() const;
    int InsertItem(int index, LPCWSTR text);
    BOOL SetItemText(int index, int subItem, LPCWSTR text);
    CString GetItemText(int index, int subItem) const;
    int GetItemCount() const;
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    BOOL SetItemState(int index, UINT state, UINT mask);
    UINT GetItemState(int index, UINT mask) const;
    int GetNextItem(int start, int flags) const;
    DWORD GetExtendedStyle() const;
    DWORD SetExtendedStyle(DWORD style);
    BOOL EnsureVisible(int index, BOOL partialOK);
};
