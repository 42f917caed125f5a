// How the list draws: each row off-screen from the data source, and the background below and
// beside the rows with the sort column's tint.
#include "gui/controls/MyListCtrl.h"

#include <algorithm>

void CMyListCtrl::DrawItem(LPDRAWITEMSTRUCT pDraw)
{
    const int nItem = (int)pDraw->itemID;
    const UINT nState = pDraw->itemState;
    CRect rcBounds;
    if (!GetItemRect(nItem, &rcBounds, LVIR_BOUNDS) || rcBounds.IsRectEmpty())
        return;

    CDC dcMem;
    CBitmap bitmap;
    if (!dcMem.CreateCompatibleDC(CDC::FromHandle(pDraw->hDC)) ||
        !bitmap.CreateCompatibleBitmap(pDraw->hDC, rcBounds.Width(), rcBounds.Height()))
        return;
    CGdiSelection selectBitmap(dcMem.m_hDC, bitmap.m_hObject);
    CGdiSelection selectFont(dcMem.m_hDC, (HGDIOBJ)SendMsg(WM_GETFONT));
    dcMem.SetBkMode(TRANSPARENT);

    // Every rectangle in the row's own coordinates: a row scrolled sideways starts left of 0.
    const CPoint offset(-rcBounds.left, -rcBounds.top);
    CRect rcRow(0, 0, rcBounds.Width(), rcBounds.Height());
    const int nRowLeft = rcRow.left;
    const bool bFocus = ::GetFocus() == m_hWnd;
    const bool bSelected = (nState & ODS_SELECTED) != 0;
    if (!m_pDataSource || !m_pDataSource->DrawBackground(&dcMem, nItem, &rcRow, nState, bFocus && bSelected))
    {
        int nBack = COLOR_WINDOW;
        int nText = COLOR_WINDOWTEXT;
        if (bSelected && bFocus)
            nBack = COLOR_HIGHLIGHT, nText = COLOR_HIGHLIGHTTEXT;
        else if (bSelected)
            nBack = COLOR_BTNFACE;
        dcMem.FillSolidRect(&rcRow, ::GetSysColor(nBack));
        dcMem.SetTextColor(::GetSysColor(nText));
    }

    const CPoint ptImage(rcRow.left, rcRow.top);
    m_nFirstColumnMinWidth = std::max<int>(m_nFirstColumnMinWidth, rcRow.left - nRowLeft + 16);
    int x0 = rcRow.left + 16;
    CRect rcFirstLabel;
    if (GetSubItemRect(nItem, 0, LVIR_LABEL, &rcFirstLabel))
        x0 = std::min<int>(x0, rcFirstLabel.right + offset.x);

    DrawRowCells(&dcMem, nItem, nState, rcRow, x0);

    if (m_pDataSource && m_pDataSource->HasImage(nItem) && !m_pDataSource->DrawImage(&dcMem, nItem, &ptImage))
    {
        const int nImage = m_pDataSource->GetImage(nItem);
        if (nImage != -1)
            ::ImageList_Draw(GetImageList(LVSIL_SMALL), nImage, dcMem.m_hDC, ptImage.x, ptImage.y, ILD_TRANSPARENT);
    }
    if ((nState & ODS_FOCUS) && bFocus)
    {
        dcMem.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
        CRect rcFocus(x0, rcRow.top, rcRow.right, rcRow.bottom);
        dcMem.DrawFocusRect(&rcFocus);
    }
    ::BitBlt(pDraw->hDC, rcBounds.left, rcBounds.top, rcBounds.Width(), rcBounds.Height(), dcMem.m_hDC, 0, 0, SRCCOPY);
}

void CMyListCtrl::DrawRowCells(CDC* pDC, int nItem, UINT nState, const CRect& rcRow, int x0)
{
    const CPoint offset = [&] {
        CRect rcBounds;
        GetItemRect(nItem, &rcBounds, LVIR_BOUNDS);
        return CPoint(-rcBounds.left, -rcBounds.top);
    }();
    const int nCount = (int)::SendMessageA(GetHeaderCtrl(), HDM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < nCount; ++i)
    {
        CRect rcCell;
        CRect rcLabel;
        if (!GetSubItemRect(nItem, i, LVIR_BOUNDS, &rcCell) || !GetSubItemRect(nItem, i, LVIR_LABEL, &rcLabel))
            continue;
        rcCell.right = rcLabel.right;
        rcCell.OffsetRect(offset.x, offset.y);
        rcLabel.OffsetRect(offset.x, offset.y);
        CRect rcText = rcLabel;
        if (rcText.left - rcRow.left < 40)
            rcText.left = x0;
        rcText.left += 4;
        if (rcText.IsRectEmpty() || !m_pDataSource)
            continue;
        const int nId = GetColumnId(i);
        if (!(nState & ODS_SELECTED) && nId == m_nSortColumn)
            pDC->FillSolidRect(&rcCell, m_crSortTint);
        if (m_pDataSource->DrawCell(pDC, nId, nItem, nState, &rcText, &rcCell))
            m_setTruncated.insert(CellKey(nItem, i));
        else
            m_setTruncated.erase(CellKey(nItem, i));
    }
}

BOOL CMyListCtrl::OnEraseBkgnd(CDC* pDC)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    const int nTop = GetTopIndex();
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
            pDC->ExcludeClipRect(&rcStrip);
        }
        break;
    }
    pDC->FillSolidRect(&rcClient, ::GetSysColor(COLOR_WINDOW));
    pDC->SelectClipRgn(nullptr);
    return TRUE;
}
