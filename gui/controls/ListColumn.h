#pragma once
// What the owner of an owner-data list supplies: the description of each column, the source of
// the rows' cells, images and backgrounds, and the record that comes with its notifications.

#include "ui/Gdi.h"
#include "ui/String.h"

#include <windows.h>

class CMyListCtrl;

// A column as the owner describes it; the list copies it.
struct CListColumn
{
    int nId = 0;          // positive and unique: header-menu command and registry value number
    CString strName;      // header text
    CString strToolTip;   // the header item's tooltip, may be empty
    bool bVisible = true;
    int nFormat = 0;         // bit 0 right-aligned, bit 1 centred
    int nDefaultWidth = 0;   // percent, kept for the owner
    int nWidth = 0;          // percent of the client width
    int nMinWidth = 0;       // pixels
    // Pixels down to which the column gives its room to the others when the shown columns would
    // not fit the list at their least widths (a column with nothing to show); -1: never below
    // nMinWidth.
    int nYieldWidth = -1;
};

class IListDataSource
{
public:
    virtual ~IListDataSource() = default;
    // True when the source drew the row's image itself.
    virtual bool DrawImage(CDC* pDC, int nItem, const POINT* pPosition) = 0;
    // True when the text did not fit into the text rectangle.
    virtual bool DrawCell(CDC* pDC, int nColumnId, int nItem, UINT nState, RECT* pText, const RECT* pCell) = 0;
    // True when the source painted the background and chose the text colour; it may move the
    // row's left edge (indented rows).
    virtual bool DrawBackground(CDC* pDC, int nItem, RECT* pRow, UINT nState, bool bFocusedSelected) = 0;
    virtual int GetImage(int nItem) = 0;   // index in the small image list, -1 none
    virtual bool HasImage(int nItem) = 0;
    virtual int GetTextWidth(CDC* pDC, int nItem, int nColumnId) = 0;
    virtual CString GetText(int nColumnId, int nItem) = 0;
};

// Sent with the owner notification (WPARAM the code, LPARAM this record).
const UINT WM_LIST_NOTIFY_OWNER = WM_USER + 0x200;
// The owner is asked to sort its items: first argument the column id, second the direction.
const int LIST_NOTIFY_SORT = 6;

struct ListNotifyInfo
{
    CMyListCtrl* pList;
    int nCode;
    int nArg1;
    int nArg2;
    int nResult;   // 1 on entry; the owner sets 0 to refuse
};
