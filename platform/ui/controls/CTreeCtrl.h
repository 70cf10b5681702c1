/*
 * Declares the interface of the tree view control. Items are named by the HTREEITEM handles that
 * InsertItem returns and the other calls take, so a tree is built from the top down: a parent has
 * to be inserted before its children can name it.
 */
#pragma once

#include "platform/ui/window/CWnd.h"

class CImageList;

// A tree view: items with texts, images and item data.
class PLATFORM_API CTreeCtrl : public CWnd
{
public:
    HTREEITEM InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    // With both defaults the new item goes last at the top level.
    HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCWSTR text);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    HTREEITEM GetRootItem() const;
    // Together with GetNextSiblingItem this visits one level: the child first, then sibling after
    // sibling.
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    BOOL Expand(HTREEITEM item, UINT code);
    BOOL EnsureVisible(HTREEITEM item);
    BOOL SelectItem(HTREEITEM item);
    HTREEITEM GetSelectedItem() const;
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    UINT GetCount() const;
    CImageList* SetImageList(CImageList* imageList, int type);
};
