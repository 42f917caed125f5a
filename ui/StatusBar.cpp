/*
 * Keeps the panes of a status bar in m_panes and mirrors them into the common control.
 * SetIndicators builds the list from ids, UpdateParts turns it into part edges and ShowPaneText
 * sends one pane's text and border. The setters compare with the stored value first, so the update
 * handlers, which run through CStatusCmdUI, can repeat a text or style without redrawing the bar.
 * The window must exist, with its font set, before SetIndicators, because the pane widths are
 * measured in that font.
 */
#include "ui/StatusBar.h"

#include "ui/FrameWnd.h"

#include <algorithm>

namespace
{
// A pane of the bar while its update handler runs.
class CStatusCmdUI : public CCmdUI
{
public:
    // Clears the disabled bit first and adds it back only when needed, so the pane's other style
    // bits survive. The stored text survives too and shows again once the pane is enabled.
    void Enable(BOOL bOn = TRUE) override
    {
        // The downcast holds because OnUpdateCmdUI sets m_pOther to the bar itself.
        CStatusBar* pBar = static_cast<CStatusBar*>(m_pOther);
        UINT nStyle = pBar->GetPaneStyle(m_nIndex) & ~SBPS_DISABLED;
        pBar->SetPaneStyle(m_nIndex, bOn ? nStyle : nStyle | SBPS_DISABLED);
        m_bEnableChanged = TRUE;
    }
    // A checked pane is drawn raised; any nonzero nCheck counts as checked.
    void SetCheck(int nCheck = 1) override
    {
        CStatusBar* pBar = static_cast<CStatusBar*>(m_pOther);
        UINT nStyle = pBar->GetPaneStyle(m_nIndex) & ~SBPS_POPOUT;
        pBar->SetPaneStyle(m_nIndex, nCheck ? nStyle | SBPS_POPOUT : nStyle);
    }
    void SetText(const char* pszText) override { static_cast<CStatusBar*>(m_pOther)->SetPaneText(m_nIndex, pszText); }
};
}

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, 0, dwStyle, nID);
}

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID)
{
    // The CBRS_ bits are kept in the object and masked out of the window style, where the same
    // bits would have other meanings.
    m_dwStyle = dwStyle & CBRS_ALL;
    DWORD dwWindowStyle = (dwStyle & ~CBRS_ALL) | dwCtrlStyle | CCS_BOTTOM | CCS_NODIVIDER;
    CRect rect(0, 0, 0, 0);
    if (!CWnd::CreateEx(0, STATUSCLASSNAMEA, nullptr, dwWindowStyle | WS_CHILD, rect, pParentWnd, nID))
        return FALSE;
    SetFont((HFONT)::GetStockObject(DEFAULT_GUI_FONT), FALSE);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* pIDArray, int nIDCount)
{
    if (!m_hWnd)
        return FALSE;
    m_panes.clear();
    CClientDC dc(this);
    // Without the bar's own font selected, the extents would be those of the DC's default font and
    // the panes would get wrong widths.
    CGdiSelection font(dc, (HGDIOBJ)SendMsg(WM_GETFONT));
    bool bStretchTaken = false;
    for (int i = 0; i < nIDCount; ++i)
    {
        // Width 0 stays for a second or later ID_SEPARATOR, which becomes a plain pane only as
        // wide as the margin.
        Pane pane = { pIDArray[i], SBPS_NORMAL, 0, CString() };
        if (pane.nID == ID_SEPARATOR && !bStretchTaken)
        {
            pane.nStyle = SBPS_STRETCH | SBPS_NOBORDERS;
            bStretchTaken = true;
        }
        else if (pane.nID != ID_SEPARATOR)
        {
            pane.strText.LoadFromResource(pane.nID);
            // The width comes from the first text and stays; SetPaneText does not measure again,
            // so the string resource should be as wide as the widest text to be shown.
            pane.cxWidth = dc.GetTextExtent(pane.strText).cx;
        }
        m_panes.push_back(pane);
    }
    UpdateParts();
    return TRUE;
}

int CStatusBar::CommandToIndex(UINT nID) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].nID == nID)
            return (int)i;
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[nIndex].nID : 0;
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    // at() throws std::out_of_range on a bad index, including the -1 of CommandToIndex, where
    // GetItemID returns 0 and SetPaneText returns FALSE.
    const Pane& pane = m_panes.at(nIndex);
    nID = pane.nID;
    nStyle = pane.nStyle;
    cxWidth = pane.cxWidth;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    Pane& pane = m_panes.at(nIndex);
    pane.nID = nID;
    pane.nStyle = nStyle;
    pane.cxWidth = cxWidth;
    UpdateParts();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    return m_panes.at(nIndex).nStyle;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (m_panes.at(nIndex).nStyle == nStyle)
        return;
    m_panes[nIndex].nStyle = nStyle;
    ShowPaneText(nIndex);
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    return m_panes.at(nIndex).strText;
}

BOOL CStatusBar::SetPaneText(int nIndex, const char* pszText, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    CString strText(pszText);
    if (m_panes[nIndex].strText == strText)
        return TRUE;
    m_panes[nIndex].strText = strText;
    // With bUpdate FALSE the text is only stored; it appears at the next ShowPaneText for this
    // pane.
    if (bUpdate)
        ShowPaneText(nIndex);
    return TRUE;
}

void CStatusBar::ShowPaneText(int nIndex)
{
    const Pane& pane = m_panes[nIndex];
    // A disabled pane shows no text; the pane's border style goes with the text.
    const char* pszText = (pane.nStyle & SBPS_DISABLED) ? "" : pane.strText.GetString();
    // SB_SETTEXT takes the part index in the low byte and the drawing flags above it. The mask
    // drops SBPS_DISABLED and SBPS_STRETCH, which mean nothing to the control.
    UINT nType = pane.nStyle & (SBT_NOBORDERS | SBT_POPOUT | SBT_OWNERDRAW);
    SendMsg(SB_SETTEXTA, nIndex | nType, (LPARAM)pszText);
}

void CStatusBar::UpdateParts()
{
    if (!m_hWnd || m_panes.empty())
        return;
    CRect client;
    GetClientRect(&client);
    // Each pane gets its text width and a margin; the grip keeps its square at the right end.
    const int nMargin = 10;
    int nFixed = 0;
    for (const Pane& pane : m_panes)
        if (!(pane.nStyle & SBPS_STRETCH))
            nFixed += pane.cxWidth + nMargin;
    int nGrip = (GetStyle() & SBARS_SIZEGRIP) ? client.Height() : 0;
    // For a client 400 wide and 20 high with a grip, and fixed panes of 30 and 25, nFixed is 75
    // and the stretching pane gets 400 - 75 - 20 = 305. In a narrow window it shrinks to 0, not
    // below.
    int nStretch = std::max(0, (int)client.Width() - nFixed - nGrip);

    std::vector<int> rights;
    int nRight = 0;
    for (const Pane& pane : m_panes)
    {
        nRight += (pane.nStyle & SBPS_STRETCH) ? nStretch : pane.cxWidth + nMargin;
        // SB_SETPARTS wants right edges, not widths: with the stretching pane first, the example
        // gives 305, 345 and 380, the last of which becomes -1.
        rights.push_back(nRight);
    }
    rights.back() = -1;   // the last pane reaches the right edge
    SendMsg(SB_SETPARTS, rights.size(), (LPARAM)rights.data());
    for (int i = 0; i < GetCount(); ++i)
        ShowPaneText(i);
}

void CStatusBar::OnSize(UINT nType, int cx, int cy)
{
    // The base class handles the size first, so UpdateParts measures the client area afterwards.
    CControlBar::OnSize(nType, cx, cy);
    UpdateParts();
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
    CStatusCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = (UINT)GetCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex)
    {
        state.m_nID = m_panes[state.m_nIndex].nID;
        // The message pane belongs to the frame; the others follow their update handlers
        // (indicators have no commands, so a missing command handler disables nothing).
        if (state.m_nID != ID_SEPARATOR)
            state.DoUpdate(pTarget, FALSE);
    }
}
