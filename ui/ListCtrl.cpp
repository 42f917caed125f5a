/*
 * Implements the list calls that must fill in a structure before sending a list view message.
 * Column and row inserts set mask bits just for the fields given, so the control ignores the rest.
 */
#include "ui/ListCtrl.h"

int CListCtrl::InsertColumn(int nCol, const char* pszHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<char*>(pszHeading);
    column.fmt = nFormat;
    if (nWidth != -1)
    {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1)
    {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return (int)SendMsg(LVM_INSERTCOLUMNA, nCol, (LPARAM)&column);
}

int CListCtrl::InsertItem(int nItem, const char* pszText, int nImage)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = const_cast<char*>(pszText);
    if (nImage != -1)
    {
        item.mask |= LVIF_IMAGE;
        item.iImage = nImage;
    }
    return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, const char* pszText)
{
    // This message takes the row from wParam, so iItem and mask stay zero.
    LVITEMA item = {};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<char*>(pszText);
    return (BOOL)SendMsg(LVM_SETITEMTEXTA, nItem, (LPARAM)&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // The control copies at most the buffer's size: grow until the text fits.
    for (int nSize = 256;; nSize *= 4)
    {
        CString strText;
        LVITEMA item = {};
        item.iSubItem = nSubItem;
        item.pszText = strText.GetBuffer(nSize);
        item.cchTextMax = nSize;
        int nLength = (int)SendMsg(LVM_GETITEMTEXTA, nItem, (LPARAM)&item);
        strText.ReleaseBuffer(nLength);
        // A result that fills the buffer may be cut text, so it is read again: 255 characters in
        // 256 bytes go on to 1024. At 65536 the loop gives up and returns what fitted.
        if (nLength < nSize - 1 || nSize >= 65536)
            return strText;
    }
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR nData)
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = (LPARAM)nData;
    return SetItem(&item);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // 0 stands for a failed read as well as for stored data of 0.
    return GetItem(&item) ? (DWORD_PTR)item.lParam : 0;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEMA item = {};
    item.state = nState;
    item.stateMask = nMask;
    return (BOOL)SendMsg(LVM_SETITEMSTATE, nItem, (LPARAM)&item);
}

BOOL CListCtrl::GetItemRect(int nItem, RECT* pRect, UINT nCode) const
{
    // The left field carries the request code in and the rectangle's edge out.
    pRect->left = (LONG)nCode;
    return (BOOL)SendMsg(LVM_GETITEMRECT, nItem, (LPARAM)pRect);
}

BOOL CListCtrl::GetSubItemRect(int nItem, int nSubItem, int nArea, RECT* pRect) const
{
    // Here top selects the column and left the area before the control overwrites both.
    pRect->top = nSubItem;
    pRect->left = nArea;
    return (BOOL)SendMsg(LVM_GETSUBITEMRECT, nItem, (LPARAM)pRect);
}
