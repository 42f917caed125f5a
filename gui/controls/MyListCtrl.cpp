/*
 * A list control whose column widths are percentages of its client width. m_lstColumns owns the
 * column descriptions and m_mapPosition points from header positions into it, so the two must be
 * rebuilt together, as UpdateColumns does. FittedWidths turns percentages into pixels, YieldRoom
 * takes back what does not fit, and ApplyWidths sets the result; AdjustColumns does this without
 * forcing a fit and skips the work if nothing changes. Sort requests go to the owner window
 * through NotifyOwner, and text widths for auto-sizing come from m_pDataSource.
 */
#include "gui/controls/MyListCtrl.h"

#include "gui/controls/ControlsResource.h"
#include "ui/ResourceModule.h"

#include <algorithm>
#include <cmath>

namespace
{
COLORREF DarkenBy10(COLORREF cr)
{
    // Stops at 0 instead of wrapping: 255 becomes 245 and 4 becomes 0.
    auto channel = [](int n) { return n >= 10 ? n - 10 : 0; };
    return RGB(channel(GetRValue(cr)), channel(GetGValue(cr)), channel(GetBValue(cr)));
}

// Keeps the list's window from drawing while it lives.
class CWindowUpdateLock
{
public:
    // Only one window can be locked at a time, so the call may fail. The result is kept so that
    // the destructor never releases a lock held by someone else.
    explicit CWindowUpdateLock(HWND hWnd) : m_bLocked(::LockWindowUpdate(hWnd) != FALSE) {}
    ~CWindowUpdateLock()
    {
        if (m_bLocked)
            ::LockWindowUpdate(nullptr);
    }
    // A copy would release the lock a second time, and too early.
    CWindowUpdateLock(const CWindowUpdateLock&) = delete;
    CWindowUpdateLock& operator=(const CWindowUpdateLock&) = delete;

private:
    bool m_bLocked;
};
}

CMyListCtrl::CMyListCtrl()
    : m_dtp{sizeof(DRAWTEXTPARAMS), 0, 0, 0, 0}, m_crSortTint(DarkenBy10(::GetSysColor(COLOR_WINDOW)))
{
}

CMyListCtrl::~CMyListCtrl() = default;

// Keeps two separate copies, the live one and the one ResetColumns restores. The header does not
// show the column until UpdateColumns runs.
void CMyListCtrl::AddColumn(const CListColumn& column)
{
    m_lstColumns.push_back(std::make_unique<CListColumn>(column));
    m_lstDefaultColumns.push_back(std::make_unique<CListColumn>(column));
}

// Hidden columns have no position, so only visible ones are found here.
CListColumn* CMyListCtrl::GetColumnAt(int nPos) const
{
    auto it = m_mapPosition.find(nPos);
    return it == m_mapPosition.end() ? nullptr : it->second;
}

int CMyListCtrl::GetColumnId(int nPos) const
{
    CListColumn* pColumn = GetColumnAt(nPos);
    return pColumn ? pColumn->nId : -1;
}

CListColumn* CMyListCtrl::FindColumn(int nId) const
{
    for (const auto& pColumn : m_lstColumns)
        if (pColumn->nId == nId)
            return pColumn.get();
    return nullptr;
}

// The first column takes the larger of two minimums: with its own at 30 and m_nFirstColumnMinWidth
// at 50 it gets 50.
int CMyListCtrl::GetMinWidth(int nPos) const
{
    CListColumn* pColumn = GetColumnAt(nPos);
    int nMin = pColumn ? pColumn->nMinWidth : 0;
    return nPos == 0 ? std::max(nMin, m_nFirstColumnMinWidth) : nMin;
}

void CMyListCtrl::CreateHeaderImages()
{
    // Once the image list exists, later calls return at once; if creating it fails, the next call
    // tries again.
    if (m_imgHeader.GetSafeHandle() || !m_imgHeader.Create(5, 3, ILC_COLOR32 | ILC_MASK, 4, 4))
        return;
    HBITMAP hArrows = (HBITMAP)::LoadImageA(GetResourceModule(), MAKEINTRESOURCEA(IDB_SORT_ARROWS), IMAGE_BITMAP, 0, 0,
                                            LR_CREATEDIBSECTION);
    if (hArrows)
    {
        // Magenta becomes the transparent colour. The image list copies the bitmap, so the
        // original can be deleted right after.
        m_imgHeader.Add(hArrows, RGB(255, 0, 255));
        ::DeleteObject(hArrows);
    }
    ::SendMessageA(GetHeaderCtrl(), HDM_SETIMAGELIST, HDSIL_NORMAL, (LPARAM)m_imgHeader.GetSafeHandle());
}

void CMyListCtrl::InsertListColumn(const CListColumn& column)
{
    // A list whose window was not made has no header to hold the column.
    CHeaderCtrl* pHeader = static_cast<CHeaderCtrl*>(CWnd::FromHandle(GetHeaderCtrl()));
    if (!pHeader)
        return;
    const int nPos = pHeader->GetItemCount();
    // Bit 1 means right-aligned and bit 2 centred; right wins if both are set.
    const int nListFormat = (column.nFormat & 1) ? LVCFMT_RIGHT : (column.nFormat & 2) ? LVCFMT_CENTER : LVCFMT_LEFT;
    // The 30 pixels are provisional; FitColumns sets the real width once all columns are in.
    if (InsertColumn(nPos, column.strName, nListFormat, 30) < 0)
        return;
    HDITEMA item = {};
    item.mask = HDI_FORMAT | HDI_LPARAM | HDI_IMAGE | HDI_TEXT;
    item.fmt = HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT |
               ((column.nFormat & 1)   ? HDF_RIGHT
                : (column.nFormat & 2) ? HDF_CENTER
                                       : 0);
    item.pszText = const_cast<char*>((const char*)column.strName);
    item.lParam = column.nId;
    // With the callback value the header asks for the image whenever it draws, so the arrow is not
    // fixed in the item.
    item.iImage = I_IMAGECALLBACK;
    pHeader->SetItem(nPos, &item);
    // Keeps a pointer, so the column passed in must be an element of m_lstColumns and not a
    // temporary.
    m_mapPosition[nPos] = const_cast<CListColumn*>(&column);
}

void CMyListCtrl::UpdateColumns()
{
    // With drawing off the list also skips its layout after each column: rebuilding the columns
    // costs a fraction of what it costs while drawing.
    SetDrawing(false);
    CreateHeaderImages();
    // Deletes the first column until the call fails, which is when none are left.
    while (DeleteColumn(0))
        ;
    m_mapPosition.clear();
    for (const auto& pColumn : m_lstColumns)
        if (pColumn->bVisible)
            InsertListColumn(*pColumn);
    // Forced, because new columns have only their provisional width and must be sized even if the
    // percentages do not add up to about 100.
    FitColumns(true);
    SetDrawing(true);
    Invalidate();
}

void CMyListCtrl::SetDrawing(bool bDraw)
{
    // Drawing again may size the list: its fit is the caller's.
    m_bSuspendAdjust = true;
    SendMsg(WM_SETREDRAW, bDraw ? TRUE : FALSE);
    // Set to false rather than to its earlier value, so this must not be called where adjusting
    // has to stay suspended afterwards.
    m_bSuspendAdjust = false;
}

// Returns one pixel width per header position, with -1 for a position without a column. An empty
// result means that the current widths should stay.
std::vector<int> CMyListCtrl::FittedWidths(bool bForce) const
{
    int nSum = 0;
    for (const auto& position : m_mapPosition)
        nSum += position.second->nWidth;
    // A sum of 98 to 102 counts as a full layout with rounding errors. Other sums, such as those
    // left by auto-sizing, are not refitted unless forced or the list was narrow at its last fit.
    const bool bInRange = !m_mapPosition.empty() && nSum >= 98 && nSum <= 102;
    if (!bInRange && !bForce && !m_bNarrow)
        return {};
    // A sum of 101 is brought back below the full width. With 500 pixels and five columns each is
    // scaled by 0.998, so 20 percent gives 99.8, and the last column loses a further 5 pixels.
    const int nExcess = nSum == 101 ? 1 : 0;

    CRect rcClient;
    GetClientRect(&rcClient);
    const double dWidth = rcClient.Width();
    const int nCount = (int)::SendMessageA(GetHeaderCtrl(), HDM_GETITEMCOUNT, 0, 0);
    const double dScale = nCount > 0 ? 1.0 - nExcess * 0.01 / nCount : 1.0;
    std::vector<int> widths(nCount > 0 ? nCount : 0, -1);
    for (int i = 0; i < nCount; ++i)
    {
        CListColumn* pColumn = GetColumnAt(i);
        if (!pColumn)
            continue;
        double dColumn = dWidth * pColumn->nWidth * dScale * 0.01;
        const int nMin = GetMinWidth(i);
        if (dColumn <= nMin)
            dColumn = nMin;
        if (i == nCount - 1)
            dColumn -= dWidth * nExcess * 0.01;
        widths[i] = (int)LOWORD((int)dColumn);
    }
    // Minimum widths can push the row past the client width, so room is taken back only after all
    // widths are known.
    YieldRoom(widths, (int)dWidth);
    return widths;
}

// A row wider than the list would scroll sideways and hide the cells at its end: the columns that
// may give room give it, each down to its yield width, last column first.
void CMyListCtrl::YieldRoom(std::vector<int>& widths, int nClientWidth) const
{
    // Starts at minus the client width, so a positive total is the overflow. With a client width
    // of 300, widths 150, 120, 80 and yield widths of 80 and 60 for the last two, the excess is
    // 50: the last gives 20, the middle 30, leaving 150, 90, 60.
    int nExcess = -nClientWidth;
    for (int nColumnWidth : widths)
        nExcess += std::max(nColumnWidth, 0);
    for (int i = (int)widths.size() - 1; i >= 0 && nExcess > 0; --i)
    {
        const CListColumn* pColumn = GetColumnAt(i);
        // A negative yield width marks a column that never gives room. If too few columns can
        // give, the rest of the excess remains.
        if (pColumn == nullptr || pColumn->nYieldWidth < 0 || widths[i] <= pColumn->nYieldWidth)
            continue;
        const int nGiven = std::min(nExcess, widths[i] - pColumn->nYieldWidth);
        widths[i] -= nGiven;
        nExcess -= nGiven;
    }
}

void CMyListCtrl::ApplyWidths(const std::vector<int>& widths)
{
    m_bFitting = true;
    m_bSuspendAdjust = true;
    // Which cells are cut off depends on the widths, so the old marks no longer hold.
    m_setTruncated.clear();
    for (size_t i = 0; i < widths.size(); ++i)
        if (widths[i] >= 0)
            SetColumnWidth((int)i, widths[i]);
    m_bFitting = false;
    m_bSuspendAdjust = false;
    UpdateNarrow();
}

// FittedWidths reads this flag at the next fit, so a list that grows back from under 100 pixels is
// fitted again whatever its percentages add up to.
void CMyListCtrl::UpdateNarrow()
{
    CRect rcClient;
    GetClientRect(&rcClient);
    m_bNarrow = rcClient.Width() < 100;
}

void CMyListCtrl::FitColumns(bool bForce)
{
    const std::vector<int> widths = FittedWidths(bForce);
    if (!widths.empty())
        ApplyWidths(widths);
}

void CMyListCtrl::AdjustColumns()
{
    if (m_bTracking)
        return;
    const std::vector<int> widths = FittedWidths(false);
    if (widths.empty())
        return;
    // A size change that leaves every width as it is (a frame being made and shown sizes its
    // lists several times) draws nothing anew.
    bool bSame = true;
    for (size_t i = 0; i < widths.size() && bSame; ++i)
        bSame = widths[i] < 0 || widths[i] == GetColumnWidth((int)i);
    if (bSame)
    {
        // The client width may have crossed 100 pixels even though no column changed.
        UpdateNarrow();
        return;
    }
    SetDrawing(false);
    ApplyWidths(widths);
    SetDrawing(true);
}

void CMyListCtrl::AutoSizeColumn(int nPos)
{
    CListColumn* pColumn = GetColumnAt(nPos);
    if (!m_pDataSource || !pColumn)
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    // A collapsed layout has no width to take a percentage of.
    if (rcClient.Width() <= 0)
        return;
    int nWidth = 0;
    {
        CClientDC dc(this);
        // A fresh DC has the system's default font, so the list's own must be selected for the
        // measured widths to be right.
        CGdiSelection font(dc.m_hDC, (HGDIOBJ)SendMsg(WM_GETFONT));
        nWidth = dc.GetTextExtent(pColumn->strName).cx + 8;
        const int nItems = GetItemCount();
        for (int i = 0; i < nItems; ++i)
        {
            // Only the first column shows an image, which needs 16 pixels more.
            const int nExtra = nPos == 0 && m_pDataSource->HasImage(i) ? 16 : 0;
            nWidth = std::max(nWidth, m_pDataSource->GetTextWidth(&dc, i, pColumn->nId) + nExtra + 6);
        }
    }
    SetColumnWidth(nPos, nWidth);
    // Stored as a percentage too, so that later fits start from the new width. It is rounded up:
    // 123 of 500 pixels is 24.6 and becomes 25.
    pColumn->nWidth = (int)std::ceil(nWidth * 100.0 / rcClient.Width());
}

void CMyListCtrl::AutoSizeAllColumns()
{
    CWindowUpdateLock lock(m_hWnd);
    const int nCount = (int)::SendMessageA(GetHeaderCtrl(), HDM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < nCount; ++i)
        AutoSizeColumn(i);
}

void CMyListCtrl::ResetColumns()
{
    m_lstColumns.clear();
    // The map points into the columns just deleted, so it must not outlive them.
    m_mapPosition.clear();
    for (const auto& pColumn : m_lstDefaultColumns)
        m_lstColumns.push_back(std::make_unique<CListColumn>(*pColumn));
    UpdateColumns();
}

void CMyListCtrl::SortByColumn(int nId)
{
    // Choosing the same column again flips the direction between its positive and negative value;
    // a different column keeps the current direction.
    if (nId == m_nSortColumn)
        m_nSortDirection = -m_nSortDirection;
    else
        m_nSortColumn = nId;
    RequestSort();
}

void CMyListCtrl::RequestSort()
{
    // Zero from the owner leaves rows and selection alone. Otherwise the selection is cleared,
    // since after a sort the same indexes can stand for other rows.
    if (NotifyOwner(LIST_NOTIFY_SORT, m_nSortColumn, m_nSortDirection) == 0)
        return;
    Invalidate();
    for (int i = GetNextItem(-1, LVNI_SELECTED); i != -1; i = GetNextItem(i, LVNI_SELECTED))
        SetItemState(i, 0, LVIS_SELECTED);
}

int CMyListCtrl::NotifyOwner(int nCode, int nArg1, int nArg2)
{
    if (!m_pOwner)
        m_pOwner = GetParent();
    // The result starts at 1, so an owner that leaves it alone, or a missing owner, counts as
    // agreement. The structure lives on the stack, so the owner must not keep its address.
    ListNotifyInfo info = {this, nCode, nArg1, nArg2, 1};
    if (m_pOwner)
        m_pOwner->SendMsg(WM_LIST_NOTIFY_OWNER, (WPARAM)nCode, (LPARAM)&info);
    return info.nResult;
}

void CMyListCtrl::SetItemCount(int nItems)
{
    // The marks are kept by item index and would carry over to different rows.
    m_setTruncated.clear();
    m_nFirstColumnMinWidth = 50;
    CListCtrl::SetItemCount(nItems, LVSICF_NOSCROLL);
}

void CMyListCtrl::SetEmptyText(const CString& strText)
{
    if (m_strEmptyText == strText)
        return;
    m_strEmptyText = strText;
    if (m_hWnd != nullptr && GetItemCount() == 0)
        Invalidate();
}

int CMyListCtrl::GetSelectedItem() const
{
    return GetNextItem(-1, LVNI_SELECTED);
}

void CMyListCtrl::ClearSelection()
{
    // Unlike the loop in RequestSort this also takes the focus from the selected rows. Each search
    // goes on after row i, so deselecting row i does not disturb it.
    for (int i = GetNextItem(-1, LVNI_SELECTED); i != -1; i = GetNextItem(i, LVNI_SELECTED))
        SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
}

void CMyListCtrl::SelectAll()
{
    // Item -1 stands for every item of the list; the list refuses to focus them all.
    SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
}

bool CMyListCtrl::DrawCellText(CDC* pDC, RECT* prcText, const CString& strText, int nColumnId)
{
    CListColumn* pColumn = FindColumn(nColumnId);
    // Cell texts are names and values: an "&" in them is a character, never a mnemonic.
    // A path loses its middle, any other text its end: both kinds at once on one text make
    // DrawText fail an assertion of its own in a narrow cell, which ends the program.
    UINT nFormat = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    nFormat |= strText.Find('\\') >= 0 ? DT_PATH_ELLIPSIS : DT_WORD_ELLIPSIS;
    if (pColumn && (pColumn->nFormat & 1))
        nFormat |= DT_RIGHT;
    // Measures the whole text before any ellipsis. A text 120 pixels wide in a cell of 100 returns
    // true, which tells the caller that it was cut.
    const CSize extent = pDC->GetTextExtent(strText);
    ::DrawTextExA(pDC->m_hDC, const_cast<char*>((const char*)strText), strText.GetLength(), prcText, nFormat, &m_dtp);
    return extent.cx > prcText->right - prcText->left;
}

bool CMyListCtrl::IsCellTruncated(int nItem, int nColumn) const
{
    // Answers from recorded marks without measuring. ApplyWidths and SetItemCount empty the set,
    // so the answer is false until a cell is marked again.
    return m_setTruncated.count(CellKey(nItem, nColumn)) != 0;
}
