// How the list draws: each row off-screen from the data source, and the background below and
// beside the rows with the sort column's tint. The rows of one paint share the off-screen bitmap
// and the cells' places, which are the same in every row's own coordinates.
#include "gui/controls/MyListCtrl.h"
#include "gui/controls/ThemeManager.h"

#include <algorithm>

// Marks the span of a WM_PAINT. The list calls DrawItem for the visible rows inside the base call,
// so those rows can share one bitmap, one font and focus reading and one set of cell places, and
// EndRows drops them once the last row is done.
LRESULT CMyListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return CAdjustListCtrl::WindowProc(message, wParam, lParam);
    m_bPainting = true;
    const LRESULT lResult = CAdjustListCtrl::WindowProc(message, wParam, lParam);
    m_bPainting = false;
    EndRows();
    return lResult;
}

// The layout's key holds no column widths, and font and focus are read just once, so all of it
// must be dropped between paints or the next one would draw with old values.
void CMyListCtrl::EndRows()
{
    m_rowPaint.bValid = false;
    m_rowLayout.bValid = false;
    m_rowCanvas.Release();
}

// The result refers to m_rowLayout, so it holds only until the next call or EndRows. The places
// are measured on the first row asked for and reused while left edge, size and indent stay the
// same.
const CMyListCtrl::RowLayout& CMyListCtrl::GetRowLayout(int nItem, const CRect& rcBounds, int nRowLeft)
{
    RowLayout& layout = m_rowLayout;
    // Rows differ only in their top.
    if (layout.bValid && layout.nLeft == rcBounds.left && layout.size == rcBounds.Size() && layout.nRowLeft == nRowLeft)
        return layout;
    layout.nLeft = rcBounds.left;
    layout.size = rcBounds.Size();
    layout.nRowLeft = nRowLeft;
    layout.cells.clear();
    // Every rectangle in the row's own coordinates: a row scrolled sideways starts left of 0.
    const CPoint offset(-rcBounds.left, -rcBounds.top);
    // x0 is where the first label may start, 16 pixels after the row's left edge, where the image
    // is drawn, but not beyond the label's right end. With nRowLeft 0 and a label ending at 120 it
    // is 16; with one ending at 10 it is 10.
    layout.x0 = nRowLeft + 16;
    CRect rcFirstLabel;
    if (GetSubItemRect(nItem, 0, LVIR_LABEL, &rcFirstLabel))
        layout.x0 = std::min<int>(layout.x0, rcFirstLabel.right + offset.x);

    const int nCount = (int)::SendMessageA(GetHeaderCtrl(), HDM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < nCount; ++i)
    {
        CRect rcCell;
        CRect rcLabel;
        if (!GetSubItemRect(nItem, i, LVIR_BOUNDS, &rcCell) || !GetSubItemRect(nItem, i, LVIR_LABEL, &rcLabel))
            continue;
        // For column 0 LVIR_BOUNDS gives the whole row, so the right edge has to come from the
        // label.
        rcCell.right = rcLabel.right;
        rcCell.OffsetRect(offset.x, offset.y);
        rcLabel.OffsetRect(offset.x, offset.y);
        CRect rcText = rcLabel;
        // Text starting within 40 pixels of the row's edge is moved to x0, so it follows the
        // indent. With nRowLeft 20, x0 is 36 and the text starts at 40 after the 4-pixel padding.
        if (rcText.left - nRowLeft < 40)
            rcText.left = layout.x0;
        rcText.left += 4;
        // A column too narrow for text gets no cell, hence neither tint nor DrawCell: a label from
        // 100 to 104 is empty after the padding.
        if (!rcText.IsRectEmpty())
            layout.cells.push_back({i, GetColumnId(i), rcCell, rcText});
    }
    layout.bValid = true;
    return layout;
}

void CMyListCtrl::DrawItem(LPDRAWITEMSTRUCT pDraw)
{
    const int nItem = (int)pDraw->itemID;
    CRect rcBounds;
    if (!GetItemRect(nItem, &rcBounds, LVIR_BOUNDS) || rcBounds.IsRectEmpty())
        return;
    if (!m_rowPaint.bValid)
        m_rowPaint = {true, (HFONT)SendMsg(WM_GETFONT), ::GetFocus() == m_hWnd};
    if (CDC* pDC = m_rowCanvas.Begin(pDraw->hDC, rcBounds.Size(), m_rowPaint.hFont))
    {
        DrawRow(pDC, nItem, pDraw->itemState, rcBounds);
        ::BitBlt(pDraw->hDC, rcBounds.left, rcBounds.top, rcBounds.Width(), rcBounds.Height(), pDC->m_hDC, 0, 0,
                 SRCCOPY);
    }
    // A row drawn outside a WM_PAINT has no WindowProc bracket to end it, so it cleans up here.
    if (!m_bPainting)
        EndRows();
}

// Later layers cover earlier ones: background, tint and cells, image, focus rectangle. All
// coordinates start at 0,0 of the off-screen bitmap; DrawItem copies the result to the row's
// place.
void CMyListCtrl::DrawRow(CDC* pDC, int nItem, UINT nState, const CRect& rcBounds)
{
    CRect rcRow(0, 0, rcBounds.Width(), rcBounds.Height());
    const bool bFocus = m_rowPaint.bFocus;
    const bool bSelected = (nState & ODS_SELECTED) != 0;
    if (!m_pDataSource || !m_pDataSource->DrawBackground(pDC, nItem, &rcRow, nState, bFocus && bSelected))
    {
        COLORREF crBack = ::GetSysColor(COLOR_WINDOW);
        int nText = COLOR_WINDOWTEXT;
        if (bSelected && bFocus)
            crBack = ::GetSysColor(COLOR_HIGHLIGHT), nText = COLOR_HIGHLIGHTTEXT;
        else if (bSelected)
            crBack = GetInactiveSelectionColor();
        pDC->FillSolidRect(&rcRow, crBack);
        pDC->SetTextColor(::GetSysColor(nText));
    }

    // The background may have moved the row's left edge (an indent).
    const CPoint ptImage(rcRow.left, rcRow.top);
    // Grows with the deepest indent drawn: an indent of 34 still fits the initial 50, one of 40
    // raises it to 56.
    m_nFirstColumnMinWidth = std::max<int>(m_nFirstColumnMinWidth, rcRow.left + 16);
    const RowLayout& layout = GetRowLayout(nItem, rcBounds, rcRow.left);
    DrawRowCells(pDC, nItem, nState, layout);

    if (m_pDataSource && m_pDataSource->HasImage(nItem) && !m_pDataSource->DrawImage(pDC, nItem, &ptImage))
    {
        const int nImage = m_pDataSource->GetImage(nItem);
        if (nImage != -1)
            ::ImageList_Draw(GetImageList(LVSIL_SMALL), nImage, pDC->m_hDC, ptImage.x, ptImage.y, ILD_TRANSPARENT);
    }
    if ((nState & ODS_FOCUS) && bFocus)
    {
        pDC->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
        CRect rcFocus(layout.x0, rcRow.top, rcRow.right, rcRow.bottom);
        pDC->DrawFocusRect(&rcFocus);
    }
}

void CMyListCtrl::DrawRowCells(CDC* pDC, int nItem, UINT nState, const RowLayout& layout)
{
    if (!m_pDataSource)
        return;
    for (const CellPlace& cell : layout.cells)
    {
        if (!(nState & ODS_SELECTED) && cell.nId == m_nSortColumn)
            pDC->FillSolidRect(&cell.rcCell, m_crSortTint);
        // DrawCell gets a copy because it may change the rectangle, while the layout serves the
        // following rows too.
        CRect rcText = cell.rcText;
        if (m_pDataSource->DrawCell(pDC, cell.nId, nItem, nState, &rcText, &cell.rcCell))
            m_setTruncated.insert(CellKey(nItem, cell.nPos));
        else
            m_setTruncated.erase(CellKey(nItem, cell.nPos));
    }
}

BOOL CMyListCtrl::OnEraseBkgnd(CDC* pDC)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    const int nTop = GetTopIndex();
    // The page count covers only fully visible rows, so the range runs one further to take in a
    // partly visible one: top 10 with 20 per page ends at 30. Without items nLast is -1 and the
    // loop does nothing.
    const int nLast = std::min(nTop + GetCountPerPage(), GetItemCount() - 1);
    for (int i = nTop; i <= nLast; ++i)
    {
        CRect rcItem;
        if (GetItemRect(i, &rcItem, LVIR_BOUNDS))
            pDC->ExcludeClipRect(&rcItem);
    }
    CRect rcHeader;
    ::GetWindowRect(GetHeaderCtrl(), &rcHeader);
    ScreenToClient(&rcHeader);
    pDC->ExcludeClipRect(&rcHeader);

    for (const auto& position : m_mapPosition)
    {
        if (m_nSortColumn == -1 || position.second->nId != m_nSortColumn)
            continue;
        CRect rcColumn;
        if (::SendMessageA(GetHeaderCtrl(), HDM_GETITEMRECT, position.first, (LPARAM)&rcColumn))
        {
            // The header window moves with the list's sideways scrolling.
            CRect rcStrip(rcColumn.left + rcHeader.left, rcClient.top, rcColumn.right + rcHeader.left, rcClient.bottom);
            pDC->FillSolidRect(&rcStrip, m_crSortTint);
            // Taken out of the clip so that the window colour filled below does not cover the
            // tint.
            pDC->ExcludeClipRect(&rcStrip);
        }
        break;
    }
    pDC->FillSolidRect(&rcClient, ::GetSysColor(COLOR_WINDOW));
    // The empty text may lie over the sort strip, which is still excluded; without this reset it
    // would be cut there.
    pDC->SelectClipRgn(nullptr);
    if (GetItemCount() == 0)
        DrawEmptyText(pDC, CRect(rcClient.left, rcHeader.bottom, rcClient.right, rcClient.bottom));
    return TRUE;
}

// Where the rows would be, a little below the header: the list's reason for having none.
void CMyListCtrl::DrawEmptyText(CDC* pDC, CRect rcArea)
{
    if (m_strEmptyText.IsEmpty())
        return;
    rcArea.DeflateRect(8, 8);
    if (rcArea.IsRectEmpty())
        return;
    CGdiSelection font(pDC->m_hDC, (HGDIOBJ)SendMsg(WM_GETFONT));
    const int nMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF crOld = pDC->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    ::DrawTextA(pDC->m_hDC, (const char*)m_strEmptyText, -1, &rcArea, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    pDC->SetTextColor(crOld);
    pDC->SetBkMode(nMode);
}
