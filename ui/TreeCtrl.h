/*
 * Drives a tree view by turning nearly every call into one TVM_ message to the control's window
 * and casting the reply. The tree lives in the control, and the class adds no fields of its own,
 * so a window has to be created or subclassed before the other calls mean anything. Item handles
 * come from the control and are dead once their item is deleted. The navigation methods all go
 * through GetNextItem, with a null handle meaning no such item.
 */
#pragma once
// CTreeCtrl: the tree view control.

#include "ui/ImageList.h"
#include "ui/Wnd.h"

#include <commctrl.h>

class CTreeCtrl : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        // The window has no caption, and CWnd::Create adds WS_CHILD, so dwStyle needs only the
        // TVS_ and other window styles.
        return CWnd::Create(WC_TREEVIEWA, nullptr, dwStyle, rect, pParentWnd, nID);
    }

    HTREEITEM InsertItem(const TVINSERTSTRUCTA* pInsert) { return (HTREEITEM)SendMsg(TVM_INSERTITEMA, 0, (LPARAM)pInsert); }
    HTREEITEM InsertItem(const char* pszText, HTREEITEM hParent = TVI_ROOT, HTREEITEM hAfter = TVI_LAST);
    HTREEITEM InsertItem(const char* pszText, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                         HTREEITEM hAfter = TVI_LAST);
    BOOL DeleteItem(HTREEITEM hItem) { return (BOOL)SendMsg(TVM_DELETEITEM, 0, (LPARAM)hItem); }
    // Deleting the pseudo-item TVI_ROOT empties the whole tree in one message.
    BOOL DeleteAllItems() { return (BOOL)SendMsg(TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT); }
    // The caller fills in hItem and mask first; for text it also supplies pszText and cchTextMax.
    BOOL GetItem(TVITEMA* pItem) const { return (BOOL)SendMsg(TVM_GETITEMA, 0, (LPARAM)pItem); }
    BOOL SetItem(const TVITEMA* pItem) { return (BOOL)SendMsg(TVM_SETITEMA, 0, (LPARAM)pItem); }
    CString GetItemText(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, const char* pszText);
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR nData);
    UINT GetItemState(HTREEITEM hItem, UINT nMask) const { return (UINT)SendMsg(TVM_GETITEMSTATE, (WPARAM)hItem, nMask); }
    BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nMask);
    BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
    // Looks for an inserted child, not at the cChildren value, so an item that only shows an
    // expand button still gives FALSE.
    BOOL ItemHasChildren(HTREEITEM hItem) const { return GetChildItem(hItem) != nullptr; }

    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const { return (HTREEITEM)SendMsg(TVM_GETNEXTITEM, nCode, (LPARAM)hItem); }
    // Returns the first top-level item; the others are its siblings, reached with
    // GetNextSiblingItem.
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    // A null item clears the selection.
    BOOL SelectItem(HTREEITEM hItem) { return (BOOL)SendMsg(TVM_SELECTITEM, TVGN_CARET, (LPARAM)hItem); }
    BOOL Expand(HTREEITEM hItem, UINT nCode) { return (BOOL)SendMsg(TVM_EXPAND, nCode, (LPARAM)hItem); }
    BOOL EnsureVisible(HTREEITEM hItem) { return (BOOL)SendMsg(TVM_ENSUREVISIBLE, 0, (LPARAM)hItem); }
    BOOL GetItemRect(HTREEITEM hItem, RECT* pRect, BOOL bTextOnly) const;
    HTREEITEM HitTest(POINT point, UINT* pFlags = nullptr) const;
    UINT GetCount() const { return (UINT)SendMsg(TVM_GETCOUNT); }
    // A null pointer removes the images. The control does not own its image lists: the caller
    // destroys both the new one and the returned previous one. A bare nullptr is ambiguous between
    // the two overloads and needs a cast.
    HIMAGELIST SetImageList(CImageList* pImageList, int nType) { return (HIMAGELIST)SendMsg(TVM_SETIMAGELIST, nType, (LPARAM)(pImageList ? pImageList->m_hImageList : nullptr)); }
    HIMAGELIST SetImageList(HIMAGELIST hImageList, int nType) { return (HIMAGELIST)SendMsg(TVM_SETIMAGELIST, nType, (LPARAM)hImageList); }
    HIMAGELIST GetImageList(int nType) const { return (HIMAGELIST)SendMsg(TVM_GETIMAGELIST, nType); }
    COLORREF SetBkColor(COLORREF cr) { return (COLORREF)SendMsg(TVM_SETBKCOLOR, 0, cr); }
};
