/*
 * Wraps tree view messages by filling a zeroed item structure and passing it to InsertItem,
 * GetItem or SetItem. The mask names the fields that count, so a setter leaves the item's other
 * properties alone. The object caches nothing here; texts, images and data live in the control.
 */
#include "ui/TreeCtrl.h"

HTREEITEM CTreeCtrl::InsertItem(const char* pszText, HTREEITEM hParent, HTREEITEM hAfter)
{
    TVINSERTSTRUCTA insert = {};
    insert.hParent = hParent;
    insert.hInsertAfter = hAfter;
    insert.item.mask = TVIF_TEXT;
    // The structure serves reading and writing alike and so has a non-const pointer; on insertion
    // the control only reads the text.
    insert.item.pszText = const_cast<char*>(pszText);
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(const char* pszText, int nImage, int nSelectedImage, HTREEITEM hParent, HTREEITEM hAfter)
{
    TVINSERTSTRUCTA insert = {};
    insert.hParent = hParent;
    insert.hInsertAfter = hAfter;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<char*>(pszText);
    insert.item.iImage = nImage;
    insert.item.iSelectedImage = nSelectedImage;
    return InsertItem(&insert);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    // Holds 1023 characters and the terminator, so a longer text is cut. It starts empty, so a
    // failed GetItem gives an empty text.
    char szText[1024] = "";
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = hItem;
    item.pszText = szText;
    item.cchTextMax = sizeof(szText);
    GetItem(&item);
    return CString(szText);
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, const char* pszText)
{
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = hItem;
    item.pszText = const_cast<char*>(pszText);
    return SetItem(&item);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    TVITEMA item = {};
    item.mask = TVIF_PARAM;
    item.hItem = hItem;
    // 0 can mean either a failure or a stored value of 0.
    return GetItem(&item) ? (DWORD_PTR)item.lParam : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR nData)
{
    TVITEMA item = {};
    item.mask = TVIF_PARAM;
    item.hItem = hItem;
    item.lParam = (LPARAM)nData;
    return SetItem(&item);
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nMask)
{
    TVITEMA item = {};
    item.mask = TVIF_STATE;
    item.hItem = hItem;
    item.state = nState;
    // Only the bits in nMask change: nState TVIS_BOLD with nMask TVIS_BOLD | TVIS_CUT sets bold
    // and clears cut.
    item.stateMask = nMask;
    return SetItem(&item);
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
    TVITEMA item = {};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = hItem;
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    return SetItem(&item);
}

// TVM_GETITEMRECT expects the item handle at the start of the rectangle it will fill, so the
// caller's old contents are overwritten. Use pRect only when the result is TRUE; the message fails
// for an item that is not visible.
BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, RECT* pRect, BOOL bTextOnly) const
{
    *reinterpret_cast<HTREEITEM*>(pRect) = hItem;
    return (BOOL)SendMsg(TVM_GETITEMRECT, bTextOnly, (LPARAM)pRect);
}

HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* pFlags) const
{
    TVHITTESTINFO info = {};
    info.pt = point;
    // The point is in client coordinates. The result is null when no item is there, and the flags
    // then tell where the point lies.
    HTREEITEM hItem = (HTREEITEM)SendMsg(TVM_HITTEST, 0, (LPARAM)&info);
    if (pFlags)
        *pFlags = info.flags;
    return hItem;
}
