/*
 * Gives the native list view a typed interface: the calls turn into window messages, and rows,
 * columns and colours stay in the control rather than in this class. For a report view, insert the
 * columns first, then rows through InsertItem, then the other cells through SetItemText, since
 * column 0 shows the row's own text. Item data ties a row to the caller's record.
 */
#pragma once
// CListCtrl: the list view control (report view, owner data, owner-drawn rows, check boxes).
// An owner-drawn list (LVS_OWNERDRAWFIXED) draws its rows in DrawItem, which the parent's
// reflected WM_DRAWITEM calls.

#include "ui/ImageList.h"
#include "ui/StandardControls.h"

#include <commctrl.h>

class CListCtrl : public COwnerDrawControl
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(WC_LISTVIEWA, nullptr, dwStyle, rect, pParentWnd, nID);
    }

    int InsertColumn(int nCol, const char* pszHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
    BOOL DeleteColumn(int nCol) { return (BOOL)SendMsg(LVM_DELETECOLUMN, nCol); }
    int GetColumnWidth(int nCol) const { return (int)SendMsg(LVM_GETCOLUMNWIDTH, nCol); }
    BOOL SetColumnWidth(int nCol, int cx) { return (BOOL)SendMsg(LVM_SETCOLUMNWIDTH, nCol, MAKELPARAM(cx, 0)); }
    BOOL GetColumn(int nCol, LVCOLUMNA* pColumn) const { return (BOOL)SendMsg(LVM_GETCOLUMNA, nCol, (LPARAM)pColumn); }
    BOOL SetColumn(int nCol, const LVCOLUMNA* pColumn) { return (BOOL)SendMsg(LVM_SETCOLUMNA, nCol, (LPARAM)pColumn); }
    HWND GetHeaderCtrl() const { return (HWND)SendMsg(LVM_GETHEADER); }

    int InsertItem(int nItem, const char* pszText, int nImage = -1);
    // Returns the row actually used, or -1 on failure. A sorted list, or an index past the end,
    // puts the row elsewhere than asked, so later calls should use the result.
    int InsertItem(const LVITEMA* pItem) { return (int)SendMsg(LVM_INSERTITEMA, 0, (LPARAM)pItem); }
    BOOL SetItem(const LVITEMA* pItem) { return (BOOL)SendMsg(LVM_SETITEMA, 0, (LPARAM)pItem); }
    BOOL GetItem(LVITEMA* pItem) const { return (BOOL)SendMsg(LVM_GETITEMA, 0, (LPARAM)pItem); }
    BOOL SetItemText(int nItem, int nSubItem, const char* pszText);
    CString GetItemText(int nItem, int nSubItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR nData);
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    UINT GetItemState(int nItem, UINT nMask) const { return (UINT)SendMsg(LVM_GETITEMSTATE, nItem, nMask); }
    BOOL DeleteItem(int nItem) { return (BOOL)SendMsg(LVM_DELETEITEM, nItem); }
    BOOL DeleteAllItems() { return (BOOL)SendMsg(LVM_DELETEALLITEMS); }
    int GetItemCount() const { return (int)SendMsg(LVM_GETITEMCOUNT); }
    // Owner data lists: the number of rows the owner supplies.
    BOOL SetItemCount(int nItems, DWORD dwFlags = LVSICF_NOINVALIDATEALL) { return (BOOL)SendMsg(LVM_SETITEMCOUNT, nItems, dwFlags); }
    // The search starts after nItem, so -1 includes row 0. Feeding each result back in with
    // LVNI_SELECTED walks the selected rows until -1 comes back.
    int GetNextItem(int nItem, int nFlags) const { return (int)SendMsg(LVM_GETNEXTITEM, nItem, MAKELPARAM(nFlags, 0)); }
    UINT GetSelectedCount() const { return (UINT)SendMsg(LVM_GETSELECTEDCOUNT); }
    BOOL GetCheck(int nItem) const { return ((GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) - 1) > 0; }
    // The check box is a state image whose index sits in bits 12 to 15: 2 (0x2000) is checked, 1
    // (0x1000) unchecked. The mask limits the change to those bits, so selection and focus stay as
    // they are.
    BOOL SetCheck(int nItem, BOOL bCheck = TRUE) { return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(bCheck ? 2 : 1), LVIS_STATEIMAGEMASK); }
    BOOL GetItemRect(int nItem, RECT* pRect, UINT nCode) const;
    BOOL GetSubItemRect(int nItem, int nSubItem, int nArea, RECT* pRect) const;
    int HitTest(LVHITTESTINFO* pInfo) const { return (int)SendMsg(LVM_HITTEST, 0, (LPARAM)pInfo); }
    // The caller sets pInfo->pt in client coordinates; unlike HitTest, this also reports the
    // column in iSubItem.
    int SubItemHitTest(LVHITTESTINFO* pInfo) { return (int)SendMsg(LVM_SUBITEMHITTEST, 0, (LPARAM)pInfo); }
    BOOL EnsureVisible(int nItem, BOOL bPartialOK) { return (BOOL)SendMsg(LVM_ENSUREVISIBLE, nItem, bPartialOK); }
    BOOL RedrawItems(int nFirst, int nLast) { return (BOOL)SendMsg(LVM_REDRAWITEMS, nFirst, nLast); }
    int GetTopIndex() const { return (int)SendMsg(LVM_GETTOPINDEX); }
    int GetCountPerPage() const { return (int)SendMsg(LVM_GETCOUNTPERPAGE); }
    // A null pointer removes the list. Without LVS_SHAREIMAGELISTS the control destroys its image
    // lists along with itself, so a CImageList that keeps its handle needs that style; otherwise
    // it must be detached.
    HIMAGELIST SetImageList(CImageList* pImageList, int nType) { return SetImageList(pImageList ? pImageList->m_hImageList : nullptr, nType); }
    HIMAGELIST SetImageList(HIMAGELIST hImageList, int nType) { return (HIMAGELIST)SendMsg(LVM_SETIMAGELIST, nType, (LPARAM)hImageList); }
    HIMAGELIST GetImageList(int nType) const { return (HIMAGELIST)SendMsg(LVM_GETIMAGELIST, nType); }
    DWORD GetExtendedStyle() const { return (DWORD)SendMsg(LVM_GETEXTENDEDLISTVIEWSTYLE); }
    // A mask of 0 replaces the whole set: to add one style, combine it with GetExtendedStyle
    // first.
    DWORD SetExtendedStyle(DWORD dwStyle) { return (DWORD)SendMsg(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwStyle); }
    COLORREF SetBkColor(COLORREF cr) { return (COLORREF)SendMsg(LVM_SETBKCOLOR, 0, cr); }
    COLORREF SetTextColor(COLORREF cr) { return (COLORREF)SendMsg(LVM_SETTEXTCOLOR, 0, cr); }
    COLORREF SetTextBkColor(COLORREF cr) { return (COLORREF)SendMsg(LVM_SETTEXTBKCOLOR, 0, cr); }
    // The callback receives the item data of the two rows, not their indices, so SetItemData must
    // come first; nData is its third argument.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR nData) { return (BOOL)SendMsg(LVM_SORTITEMS, nData, (LPARAM)pfnCompare); }
};
