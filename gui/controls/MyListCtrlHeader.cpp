// The list's header: its notifications (sort clicks, divider drags, auto-size), its context menu,
// the tooltips of header items and cut cells, and the keys the list handles itself.
#include "gui/controls/MyListCtrl.h"

#include "gui/controls/MenuXP.h"

#include <algorithm>
#include <cmath>

// The last four entries serve the header's context menu: this window is the owner given to
// TrackPopupMenu, so the menu's messages arrive here.
BEGIN_MESSAGE_MAP(CMyListCtrl, CAdjustListCtrl)
ON_WM_ERASEBKGND()
ON_WM_CONTEXTMENU()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_TIMER()
ON_WM_INITMENUPOPUP()
ON_WM_MEASUREITEM()
ON_WM_DRAWITEM()
ON_WM_MENUCHAR()
END_MESSAGE_MAP()

namespace
{
bool IsCode(UINT nCode, UINT nAnsi, UINT nUnicode)
{
    return nCode == nAnsi || nCode == nUnicode;
}
}

// The header is a child of the list, so its notifications come here first; those OnHeaderNotify
// does not claim go on to the base class.
BOOL CMyListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNotify = reinterpret_cast<NMHDR*>(lParam);
    if (pNotify->hwndFrom == GetHeaderCtrl() && OnHeaderNotify(reinterpret_cast<NMHEADERA*>(lParam), pResult))
        return TRUE;
    return CAdjustListCtrl::OnNotify(wParam, lParam, pResult);
}

BOOL CMyListCtrl::OnHeaderNotify(NMHEADERA* pHeader, LRESULT* pResult)
{
    const UINT nCode = pHeader->hdr.code;
    if (IsCode(nCode, HDN_GETDISPINFOA, HDN_GETDISPINFOW))
    {
        // The image field sits at the same place in the ANSI and Unicode records.
        NMHDDISPINFOA* pInfo = reinterpret_cast<NMHDDISPINFOA*>(pHeader);
        if (!(GetStyle() & LVS_NOSORTHEADER))
        {
            // Header image 0 stands for the sort column with direction 1 or more, 1 for the sort
            // column otherwise, and 2 for the other columns.
            const bool bSorted = (int)pInfo->lParam == m_nSortColumn;
            pInfo->iImage = bSorted ? (m_nSortDirection >= 1 ? 0 : 1) : 2;
        }
        return TRUE;
    }
    if (IsCode(nCode, HDN_ITEMCLICKA, HDN_ITEMCLICKW) || IsCode(nCode, HDN_ITEMDBLCLICKA, HDN_ITEMDBLCLICKW))
    {
        // The second click of a fast pair arrives as a double click; handling both alike makes
        // each click count as a sort request. An empty list ignores them.
        if (GetItemCount() > 0)
            SortByColumn(GetColumnId(pHeader->iItem));
        return TRUE;
    }
    if (IsCode(nCode, HDN_BEGINTRACKA, HDN_BEGINTRACKW))
    {
        m_bClamped = false;
        m_bTracking = true;
        return FALSE;
    }
    if (IsCode(nCode, HDN_ITEMCHANGINGA, HDN_ITEMCHANGINGW))
        return OnHeaderItemChanging(pHeader, pResult);
    if (IsCode(nCode, HDN_ENDTRACKA, HDN_ENDTRACKW))
    {
        OnHeaderEndTrack(pHeader);
        *pResult = 1;
        return TRUE;
    }
    if (IsCode(nCode, HDN_DIVIDERDBLCLICKA, HDN_DIVIDERDBLCLICKW))
    {
        AutoSizeColumn(pHeader->iItem);
        *pResult = 1;
        return TRUE;
    }
    return FALSE;
}

// Returning false leaves the change to the base class; returning true answers the header with
// *pResult, where 1 forbids the change. With a minimum of 50, a request for 60 passes, 45 becomes
// 50, a following 40 is refused, and 55 clears m_bClamped again.
bool CMyListCtrl::OnHeaderItemChanging(NMHEADERA* pHeader, LRESULT* pResult)
{
    // Widths set while m_bFitting is on are not held to the minimum here.
    if (m_bFitting || !pHeader->pitem || !(pHeader->pitem->mask & HDI_WIDTH))
        return false;
    const int nMin = GetMinWidth(pHeader->iItem);
    if (pHeader->pitem->cxy > nMin)
    {
        m_bClamped = false;
        return false;
    }
    // The first request that reaches the minimum passes as the minimum; later ones are refused.
    *pResult = m_bClamped ? 1 : 0;
    pHeader->pitem->cxy = nMin;
    m_bClamped = true;
    return true;
}

void CMyListCtrl::OnHeaderEndTrack(const NMHEADERA* pHeader)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    CListColumn* pColumn = GetColumnAt(pHeader->iItem);
    // A collapsed layout has no width to take a percentage of.
    if (pColumn && pHeader->pitem && rcClient.Width() > 0)
    {
        // Pixels become a percentage of the client width, rounded up: 101 pixels of 400 are 25.25
        // percent and are stored as 26. The fit then works from the stored values.
        pColumn->nWidth = (int)std::ceil(pHeader->pitem->cxy * 100.0 / rcClient.Width());
        FitColumns(true);
    }
    m_bTracking = false;
    Invalidate();
}

// HDM_HITTEST expects the header's client coordinates. Dividers count as part of an item; the
// space beyond the last item gives -1.
int CMyListCtrl::FindHeaderItem(POINT ptScreen) const
{
    HDHITTESTINFO hit = {};
    hit.pt = ptScreen;
    ::ScreenToClient(GetHeaderCtrl(), &hit.pt);
    const int nItem = (int)::SendMessageA(GetHeaderCtrl(), HDM_HITTEST, 0, (LPARAM)&hit);
    return (hit.flags & (HHT_ONHEADER | HHT_ONDIVIDER | HHT_ONDIVOPEN)) ? nItem : -1;
}

// The caller owns both menus. Once this returns true, customize hangs in menu, which destroys it
// along with itself, so the caller must detach customize before its own object goes.
bool CMyListCtrl::BuildHeaderMenu(CMenu& menu, CMenu& customize, int nPos)
{
    if (!menu.CreatePopupMenu() || !customize.CreatePopupMenu())
        return false;
    if (nPos >= 0)
        menu.AppendItem(MF_STRING, (UINT_PTR)(INT_PTR)CMD_REMOVE_COLUMN, "Remove Column");
    menu.AppendItem(MF_STRING, (UINT_PTR)(INT_PTR)CMD_ADJUST_WIDTH, "Adjust Width");
    menu.AppendItem(MF_SEPARATOR, 0, nullptr);
    for (const auto& pColumn : m_lstColumns)
        customize.AppendItem(MF_STRING | (pColumn->bVisible ? MF_CHECKED : MF_UNCHECKED), (UINT_PTR)pColumn->nId,
                             pColumn->strName);
    customize.AppendItem(MF_SEPARATOR, 0, nullptr);
    customize.AppendItem(MF_STRING, (UINT_PTR)(INT_PTR)CMD_SHOW_ALL, "Show All");
    customize.AppendItem(MF_STRING, (UINT_PTR)(INT_PTR)CMD_RESET_COLUMNS, "Reset to Defaults");
    menu.AppendItem(MF_POPUP, (UINT_PTR)customize.GetSafeHmenu(), "Customize");
    return true;
}

// Showing and hiding only change the records; UpdateColumns at the end brings the list in line
// with them. An unknown command leaves without touching the columns.
void CMyListCtrl::RunHeaderCommand(int nCommand, int nPos)
{
    switch (nCommand)
    {
    // TrackPopupMenu returns 0 when nothing was chosen, so 0 cannot serve as a column id in this
    // menu.
    case 0: return;
    case CMD_ADJUST_WIDTH: AutoSizeAllColumns(); return;
    case CMD_RESET_COLUMNS: ResetColumns(); return;
    case CMD_REMOVE_COLUMN:
        if (CListColumn* pColumn = GetColumnAt(nPos))
            pColumn->bVisible = false;
        break;
    case CMD_SHOW_ALL:
        for (const auto& pColumn : m_lstColumns)
            pColumn->bVisible = true;
        break;
    default:
        if (CListColumn* pColumn = FindColumn(nCommand))
            pColumn->bVisible = !pColumn->bVisible;
        else
            return;
    }
    UpdateColumns();
}

void CMyListCtrl::OnContextMenu(CWnd* pWnd, CPoint point)
{
    if (!pWnd || pWnd->m_hWnd != GetHeaderCtrl())
    {
        // Posted with the original window and screen point, so the parent can show its own menu
        // for the rows.
        GetParent()->PostMsg(WM_CONTEXTMENU, (WPARAM)(pWnd ? pWnd->m_hWnd : nullptr), MAKELPARAM(point.x, point.y));
        return;
    }
    const int nPos = FindHeaderItem(point);
    CMenu menu;
    CMenu customize;
    if (!BuildHeaderMenu(menu, customize, nPos))
        return;
    CMenuXP::SetOwnerDraw(this, menu, TRUE, FALSE);
    CMenuXP::SetOwnerDraw(this, customize, TRUE, FALSE);
    // With TPM_RETURNCMD the choice comes back as the return value instead of a WM_COMMAND. The
    // negative commands survive the trip through the menu's unsigned id: -2 comes back as -2.
    const int nCommand = (int)::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y,
                                               0, m_hWnd, nullptr);
    // The submenu belongs to the menu now.
    customize.Detach();
    RunHeaderCommand(nCommand, nPos);
}

void CMyListCtrl::OnKeyDown(UINT nChar, UINT, UINT)
{
    if (nChar == VK_ADD && ::GetKeyState(VK_CONTROL) < 0 && ::GetKeyState(VK_SHIFT) < 0)
    {
        AutoSizeAllColumns();
        return;
    }
    // The list handles the key first, so selection and focus have already moved when the parent
    // gets the posted message. Its lParam carries this list instead of the usual key data. Tab is
    // not passed on.
    Default();
    if (nChar != VK_TAB)
        GetParent()->PostMsg(WM_KEYDOWN, nChar, (LPARAM)this);
}

void CMyListCtrl::OnChar(UINT nChar, UINT, UINT)
{
    // No type-ahead search: only Ctrl+A does something.
    if (nChar == 1)
        SelectAll();
}

void CMyListCtrl::OnInitMenuPopup(CMenu* pPopup, UINT nIndex, BOOL bSysMenu)
{
    CMenuXP::OnInitMenuPopup(this, pPopup, nIndex, bSysMenu);
}

void CMyListCtrl::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT pMeasure)
{
    CMenuXP::OnMeasureItem(this, nIDCtl, pMeasure);
}

// Draws menu items only; the list's own rows come through DrawItem.
void CMyListCtrl::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT pDraw)
{
    CMenuXP::OnDrawItem(this, nIDCtl, pDraw);
}

LRESULT CMyListCtrl::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu)
{
    return CMenuXP::OnMenuChar(this, nChar, nFlags, pMenu);
}

void CMyListCtrl::CreateToolTip()
{
    if (!m_wndToolTip.Create(this, TTS_ALWAYSTIP))
        return;
    // The list and its header are separate windows, so each needs a tool of its own. The
    // placeholder text is replaced on the first mouse move over either.
    m_wndToolTip.AddTool(this, "TEMP_TEXT");
    m_wndToolTip.AddTool(CWnd::FromHandle(GetHeaderCtrl()), "TEMP_TEXT");
    m_wndToolTip.Activate(TRUE);
}

void CMyListCtrl::SetToolText(UINT_PTR nTool, const CString& strText)
{
    // The tools were added without an id, so the window itself identifies the tool.
    m_wndToolTip.UpdateTipText(strText, CWnd::FromHandle((HWND)nTool));
    m_wndToolTip.SendMsg(TTM_UPDATE);
}

CString CMyListCtrl::GetToolText(bool bHeader) const
{
    char szText[1024] = "";
    TTTOOLINFOA info = {};
    info.cbSize = sizeof(info);
    // A tool that is a window is registered under its parent, with its own handle as the id; both
    // must match for the text to be found. Without a tooltip window the buffer stays empty.
    info.hwnd = ::GetParent(bHeader ? GetHeaderCtrl() : m_hWnd);
    info.uId = (UINT_PTR)(bHeader ? GetHeaderCtrl() : m_hWnd);
    info.lpszText = szText;
    if (m_wndToolTip.m_hWnd)
        m_wndToolTip.SendMsg(TTM_GETTEXTA, sizeof(szText), (LPARAM)&info);
    return CString(szText);
}

// m_nHotItem is -2 while the mouse is on the header, apart from rows (0 and up) and nothing (-1).
// Moving from a cell in column 3 to header item 3 therefore still counts as a change and sets the
// text.
void CMyListCtrl::UpdateHeaderToolTip(POINT ptScreen)
{
    const int nPos = FindHeaderItem(ptScreen);
    if (nPos >= 0)
    {
        if (nPos != m_nHotSubItem || m_nHotItem != -2)
        {
            m_nHotSubItem = nPos;
            CListColumn* pColumn = GetColumnAt(nPos);
            SetToolText((UINT_PTR)GetHeaderCtrl(), pColumn ? pColumn->strToolTip : CString());
        }
    }
    else
    {
        SetToolText((UINT_PTR)GetHeaderCtrl(), CString());
        m_nHotSubItem = -1;
    }
    m_nHotItem = -2;
}

void CMyListCtrl::UpdateCellToolTip(POINT ptClient)
{
    LVHITTESTINFO hit = {};
    hit.pt = ptClient;
    SubItemHitTest(&hit);
    // The text is set only when the mouse enters another cell, not on each move. Coming from the
    // header (-2) to row 5 counts as a change; leaving the rows gives -1, which clears the text
    // below, so returning to the same cell sets it again.
    if ((hit.iItem != m_nHotItem && hit.iItem != -1) || (hit.iSubItem != m_nHotSubItem && hit.iSubItem != -1))
    {
        m_nHotItem = hit.iItem;
        m_nHotSubItem = hit.iSubItem;
        if (hit.iItem >= 0 && hit.iSubItem >= 0)
        {
            CString strText;
            if (m_pDataSource && IsCellTruncated(hit.iItem, hit.iSubItem))
                strText = m_pDataSource->GetText(GetColumnId(hit.iSubItem), hit.iItem);
            SetToolText((UINT_PTR)m_hWnd, strText);
        }
    }
    else if (hit.iItem == -1)
        m_nHotItem = -1;
    if (m_nHotItem == -1)
        SetToolText((UINT_PTR)m_hWnd, CString());
}

BOOL CMyListCtrl::PreTranslateMessage(MSG* pMsg)
{
    // The tooltip is made on the first message that passes here, when the list and its header
    // already exist; that message is not relayed to it.
    if (!m_wndToolTip.m_hWnd)
    {
        CreateToolTip();
        return CAdjustListCtrl::PreTranslateMessage(pMsg);
    }
    if (pMsg->message == WM_MOUSEMOVE)
    {
        POINT ptScreen = pMsg->pt;
        CRect rcHeader;
        ::GetWindowRect(GetHeaderCtrl(), &rcHeader);
        // The message's point is in screen coordinates, so it can be compared with the header's
        // window rectangle whichever window the message was meant for.
        if (rcHeader.PtInRect(ptScreen))
            UpdateHeaderToolTip(ptScreen);
        else
        {
            ScreenToClient(&ptScreen);
            UpdateCellToolTip(ptScreen);
        }
    }
    // Relayed after the texts are updated, so the tooltip reacts to the move with the text of the
    // new place.
    m_wndToolTip.RelayEvent(pMsg);
    return CAdjustListCtrl::PreTranslateMessage(pMsg);
}
