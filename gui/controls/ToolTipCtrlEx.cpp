#include "gui/controls/ToolTipCtrlEx.h"

#include <cmath>

namespace
{
// The balloon stays while the cursor is this close to where it points.
const int kNearAnchor = 10;

int Distance(const POINT& a, const POINT& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return (int)std::sqrt(dx * dx + dy * dy);
}

bool MoreRoom(int nFirst, int nSecond)
{
    return nFirst > 1.3 * nSecond;
}
}   // namespace

BEGIN_MESSAGE_MAP(CToolTipCtrlEx, CToolTipWndEx)
ON_WM_TIMER()
END_MESSAGE_MAP()

void CToolTipCtrlEx::AddTool(UINT nID, CWnd* pWnd, const CString& strText, HICON hIcon, BOOL bCloseButton,
                             BOOL bCheckBox, const CString& strCloseCaption, const CString& strCheckCaption)
{
    std::unique_ptr<CToolTipExTool> pTool(new CToolTipExTool);
    pTool->nID = nID;
    pTool->hWnd = SafeHwnd(pWnd);
    pTool->nFlags = (strText.IsEmpty() ? 0 : PART_TEXT) | (hIcon != nullptr ? PART_ICON : 0) |
                    (bCloseButton ? PART_CLOSE : 0) | (bCheckBox && pTool->hWnd != nullptr ? PART_CHECK : 0);
    pTool->strText = strText;
    pTool->hIcon = hIcon;
    pTool->strCloseCaption = strCloseCaption;
    pTool->strCheckCaption = strCheckCaption;
    m_lstTools.push_back(std::move(pTool));
}

void CToolTipCtrlEx::RemoveAllTools()
{
    StopHoverTimer();
    m_pCurrentTool = nullptr;
    m_lstTools.clear();
}

int CToolTipCtrlEx::GetToolPolicy(UINT)
{
    return POLICY_HOVER | POLICY_REQUEST;
}

CToolTipExTool* CToolTipCtrlEx::FindTool(UINT nID) const
{
    for (const auto& pTool : m_lstTools)
        if (pTool->nID == nID)
            return pTool.get();
    return nullptr;
}

CRect CToolTipCtrlEx::GetOwnerRect() const
{
    CRect rc(0, 0, 0, 0);
    ::GetWindowRect(::GetWindow(m_hWnd, GW_OWNER), &rc);
    return rc;
}

void CToolTipCtrlEx::ShowToolNow(CToolTipExTool* pTool, UINT nDelay)
{
    if (!(GetToolPolicy(pTool->nID) & POLICY_HOVER))
        return;
    // A balloon still shown is closed as its own tool's, before the next tool takes its place.
    Hide();
    m_pCurrentTool = pTool;
    SetIcon(pTool->hIcon);
    SetText(pTool->strText);
    m_nNewFlags = pTool->nFlags;
    SetCloseCaption(pTool->strCloseCaption);
    m_btnCheck.SetChecked(FALSE);
    m_btnCheck.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    SetTimer(SHOW_TIMER, nDelay);
    m_bHoverTimer = true;
    m_bRequested = false;
}

void CToolTipCtrlEx::StopHoverTimer()
{
    if (!m_bHoverTimer)
        return;
    KillTimer(SHOW_TIMER);
    m_bHoverTimer = false;
    m_pCurrentTool = nullptr;
}

void CToolTipCtrlEx::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == SHOW_TIMER)
    {
        POINT ptCursor = {0, 0};
        ::GetCursorPos(&ptCursor);
        if (m_bRequested || Distance(ptCursor, m_ptAnchor) < kNearAnchor)
        {
            const CRect rcParent = GetOwnerRect();
            ShowAt(&m_ptAnchor, &rcParent);
        }
        KillTimer(SHOW_TIMER);
        m_bHoverTimer = false;
    }
    Default();
}

POINT CToolTipCtrlEx::ComputeAnchor(const RECT& r, const RECT& rcParent)
{
    const int nWidth = r.right - r.left;
    const int xSide = MoreRoom(rcParent.right - r.right, r.left - rcParent.left) ? r.right - 5 : r.left + 5;
    POINT pt;
    if (nWidth > r.bottom - r.top)
    {
        pt.y = MoreRoom(rcParent.bottom - r.bottom, r.top - rcParent.top) ? r.bottom - 5 : r.top + 5;
        const bool bParentTwiceAsWide = nWidth > 0 && (rcParent.right - rcParent.left) / nWidth >= 2;
        pt.x = bParentTwiceAsWide ? (r.left + r.right) / 2 : xSide;
    }
    else
    {
        pt.x = xSide;
        pt.y = (r.top + r.bottom) / 2;
    }
    return pt;
}

void CToolTipCtrlEx::ShowTool(UINT nID, const RECT* prcItem)
{
    const POINT ptAnchor = ComputeAnchor(*prcItem, GetOwnerRect());
    CToolTipExTool* pTool = FindTool(nID);
    if (pTool == nullptr || !(GetToolPolicy(nID) & POLICY_REQUEST))
        return;
    StopHoverTimer();
    m_ptAnchor = ptAnchor;
    ShowToolNow(pTool, REQUEST_DELAY_MS);
    m_bRequested = true;
}

void CToolTipCtrlEx::OnHide()
{
    if (m_pCurrentTool != nullptr)
        OnToolClosed(m_pCurrentTool->nID, !m_btnCheck.IsChecked());
    m_bRequested = false;
    m_pCurrentTool = nullptr;
}

CToolTipExTool* CToolTipCtrlEx::FindToolUnderCursor(const POINT& pt) const
{
    for (const auto& pTool : m_lstTools)
    {
        if (pTool->hWnd == nullptr)
            continue;
        CRect rc;
        ::GetWindowRect(pTool->hWnd, &rc);
        if (rc.PtInRect(pt))
            return pTool.get();
    }
    return nullptr;
}

void CToolTipCtrlEx::OnMouseMoveEvent()
{
    if (m_bRequested)
        return;
    StopHoverTimer();
    POINT pt = {0, 0};
    ::GetCursorPos(&pt);
    if (m_bShown)
    {
        CRgn rgn;
        rgn.CreateRectRgn(0, 0, 0, 0);
        CRect rcBox(0, 0, 0, 0);
        if (::GetWindowRgn(m_hWnd, rgn) != ERROR)
            rgn.GetRgnBox(&rcBox);
        CRect rcWindow;
        GetWindowRect(&rcWindow);
        rcBox.OffsetRect(rcWindow.left, rcWindow.top);
        if (!rcBox.PtInRect(pt) && Distance(pt, m_ptAnchor) > kNearAnchor)
            Hide();
        return;
    }
    CToolTipExTool* pTool = FindToolUnderCursor(pt);
    if (pTool != nullptr && (pt.x != m_ptAnchor.x || pt.y != m_ptAnchor.y) && ::IsWindowVisible(pTool->hWnd))
    {
        m_ptAnchor = pt;
        ShowToolNow(pTool, HOVER_DELAY_MS);
    }
}

void CToolTipCtrlEx::RelayEvent(const MSG* pMsg)
{
    if (m_hWnd == nullptr || pMsg == nullptr)
        return;
    switch (pMsg->message)
    {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: OnMouseMoveEvent(); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    {
        POINT pt = {0, 0};
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        if (m_bShown && !GetBodyRect().PtInRect(pt))
            Hide();
        StopHoverTimer();
        break;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
        Hide();
        StopHoverTimer();
        break;
    default: break;
    }
}
