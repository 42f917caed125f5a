/*
 * Lays out a main pane above a list of captioned panes, draws the captions itself and turns mouse
 * input on them into collapsing, resizing and highlighting. Layout stores each caption's
 * rectangle, and both hit testing and drawing work from those, so it must run before a repaint
 * whenever a height or state changes. The mouse handlers share the ids of the pressed, dragged and
 * hot pane, -1 meaning none. Create comes first, then AddPane for each pane, then LoadState, which
 * restores only panes already in the list.
 */
#include "gui/app/PaneStack.h"

#include "gui/controls/HandCursor.h"
#include "gui/controls/ThemeManager.h"
#include "model/RegistryValue.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
// Reaches to both sides of a caption's top: with the top at 200, rows 196 to 203 are the edge.
const int kEdgeZone = 4;
const int kMinAbove = 100;
const int kCollapseHeight = 15;
// A hot caption also looks for the pointer itself: under wine a pointer that goes where no window of
// the program is may bring no WM_MOUSELEAVE.
const UINT_PTR kHoverTimer = 1;
const UINT kHoverCheckMs = 250;

// "height" and pane 3 give "height_3", so each pane has its own pair of registry values as long as
// the ids differ.
std::string ValueName(const char* pszName, int nId)
{
    char szName[32];
    std::snprintf(szName, sizeof(szName), "%s_%d", pszName, nId);
    return szName;
}

// The bottom row is excluded, so adjoining ranges share no row.
bool InRows(int y, int nTop, int nBottom)
{
    return y >= nTop && y < nBottom;
}
}   // namespace

BEGIN_MESSAGE_MAP(CPaneStack, CWnd)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_TIMER()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

BOOL CPaneStack::Create(CWnd* pMainPane, CWnd* pParent, UINT nId)
{
    CRect rcClient;
    ::GetClientRect(pParent->m_hWnd, &rcClient);
    if (!CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, rcClient.left, rcClient.top, rcClient.Width(),
                  rcClient.Height(), pParent->m_hWnd, (HMENU)(UINT_PTR)nId))
        return FALSE;
    // Set only after the window exists: a WM_SIZE sent during creation finds no main pane, and
    // OnSize skips the layout.
    m_pMainPane = pMainPane;
    ::SetParent(pMainPane->m_hWnd, m_hWnd);
    LOGFONTA font = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    font.lfWeight = 800;
    m_fontCaption.CreateFromLogFont(&font);
    return TRUE;
}

BOOL CPaneStack::AddPane(CWnd* pWnd, int nId, int nHeight, const CString& strCaption)
{
    ::SetParent(pWnd->m_hWnd, m_hWnd);
    // Panes stand in the list from top to bottom, so a new one goes below the others. Nothing is
    // laid out here; the next size message or LoadState does that.
    m_lstPanes.push_back(Pane{pWnd, nId, nHeight, {0, 0, 0, 0}, 0, strCaption});
    return TRUE;
}

CPaneStack::Pane* CPaneStack::FindPane(int nId)
{
    for (Pane& pane : m_lstPanes)
        if (pane.nId == nId)
            return &pane;
    return nullptr;
}

void CPaneStack::SetPaneCaption(int nId, const CString& strCaption)
{
    Pane* pPane = FindPane(nId);
    // An equal caption is not drawn again, so callers may set it as often as they like.
    if (pPane != nullptr && pPane->strCaption != strCaption)
    {
        pPane->strCaption = strCaption;
        RedrawCaption(nId);
    }
}

void CPaneStack::LoadState(const char* pszKey)
{
    // A value that cannot be read leaves the height or state that the pane already has.
    for (Pane& pane : m_lstPanes)
    {
        DWORD dwValue = 0;
        if (CRegistryValue(GetAppRegValue(pszKey, ValueName("height", pane.nId).c_str())).GetDword(dwValue))
            pane.nHeight = (int)dwValue;
        if (CRegistryValue(GetAppRegValue(pszKey, ValueName("state", pane.nId).c_str())).GetDword(dwValue))
            pane.nState = (int)dwValue;
        pane.pWnd->ShowWindow(pane.nState == 1 ? SW_HIDE : SW_SHOW);
    }
    Layout();
    Repaint();
}

void CPaneStack::SaveState(const char* pszKey)
{
    for (const Pane& pane : m_lstPanes)
    {
        // The height stored is the one asked for, not the one laid out, so a low window does not
        // shrink the panes for the next run.
        CRegistryValue(GetAppRegValue(pszKey, ValueName("height", pane.nId).c_str())).WriteDword((DWORD)pane.nHeight);
        CRegistryValue(GetAppRegValue(pszKey, ValueName("state", pane.nId).c_str())).WriteDword((DWORD)pane.nState);
    }
}

BOOL CPaneStack::OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo)
{
    CWnd* pTarget = m_pMainPane;
    const HWND hFocus = ::GetFocus();
    // Only focus on the pane's own window counts; with the focus on a child of a pane the main
    // pane stays the target.
    for (const Pane& pane : m_lstPanes)
        if (pane.pWnd->m_hWnd == hFocus)
            pTarget = pane.pWnd;
    return pTarget != nullptr && pTarget->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// A client area too low for the panes lays them out with no height rather than a negative one.
void CPaneStack::Layout()
{
    CRect rc;
    GetClientRect(&rc);
    int y = (int)rc.bottom;
    // Works from the bottom up, y being the lowest row still free. With a client height of 600 and
    // one expanded pane of 150, the pane takes 450 to 600, its caption 426 to 450 and the main
    // pane 0 to 426.
    for (auto it = m_lstPanes.rbegin(); it != m_lstPanes.rend(); ++it)
    {
        Pane& pane = *it;
        if (pane.nState == 1)
        {
            pane.rcCaption = {rc.left, (LONG)(y - kCaptionHeight), rc.right, (LONG)y};
            y -= kCaptionHeight;
            continue;
        }
        // Leaves 100 pixels above the pane, its caption included: with y at 180, a pane of 150
        // gets 80. nHeight itself stays, so the pane grows back with the window.
        const int h = std::max(std::min(pane.nHeight, y - kMinAbove), 0);
        pane.pWnd->MoveWindow(rc.left, y - h, rc.Width(), h, TRUE);
        pane.rcCaption = {rc.left, (LONG)(y - h - kCaptionHeight), rc.right, (LONG)(y - h)};
        y -= h + kCaptionHeight;
    }
    if (m_pMainPane)
        m_pMainPane->MoveWindow(rc.left, rc.top, rc.Width(), std::max(y - (int)rc.top, 0), TRUE);
}

// Tested against the captions as laid out: a pane laid out shorter than its stored height has
// its caption lower than that height would put it.
int CPaneStack::HitTest(CPoint point, int& nPart) const
{
    // The lower pane is asked first and its edge reaches 4 rows above its caption. With two
    // collapsed captions at 552 to 576 and 576 to 600, row 573 is the lower pane's edge, not the
    // upper one's caption. nPart is set only on a hit.
    for (auto it = m_lstPanes.rbegin(); it != m_lstPanes.rend(); ++it)
    {
        const RECT& rc = it->rcCaption;
        if (point.x < rc.left || point.x >= rc.right)
            continue;
        if (InRows(point.y, rc.top - kEdgeZone, rc.top + kEdgeZone))
        {
            nPart = kHitEdge;
            return it->nId;
        }
        if (InRows(point.y, rc.top, rc.bottom))
        {
            nPart = kHitCaption;
            return it->nId;
        }
    }
    return -1;
}

void CPaneStack::DrawCaption(CDC* pDC, const Pane& pane, bool bPressed)
{
    CThemeManager& theme = CThemeManager::Instance();
    theme.DrawCaption(pDC->m_hDC, &pane.rcCaption, pane.strCaption, pane.nState != 1, m_nHotPane == pane.nId, bPressed);
    // One pixel wider on each side, the frame has its side lines outside the client area and only
    // the horizontal ones show.
    RECT rcFrame = pane.rcCaption;
    ::InflateRect(&rcFrame, 1, 0);
    // A collapsed pane's bottom line moves one row down, where it meets the top line of the
    // caption below or falls outside the window.
    if (pane.nState == 1)
        ++rcFrame.bottom;
    HBRUSH hBorder = ::CreateSolidBrush(theme.GetThemeBorderColor());
    ::FrameRect(pDC->m_hDC, &rcFrame, hBorder);
    ::DeleteObject(hBorder);
}

void CPaneStack::RedrawCaption(int nId, bool bPressed)
{
    Pane* pPane = FindPane(nId);
    if (pPane == nullptr || m_hWnd == nullptr)
        return;
    CClientDC dc(this);
    DrawCaption(&dc, *pPane, bPressed);
}

void CPaneStack::OnSize(UINT, int, int)
{
    Default();
    if (m_hWnd && m_pMainPane)
        Layout();
}

// Only the captions need painting, since Layout covers the rest with the panes. TRUE keeps the
// system from erasing.
BOOL CPaneStack::OnEraseBkgnd(CDC* pDC)
{
    for (auto it = m_lstPanes.rbegin(); it != m_lstPanes.rend(); ++it)
        DrawCaption(pDC, *it, false);
    return TRUE;
}

void CPaneStack::OnLButtonDown(UINT, CPoint point)
{
    int nPart = 0;
    const int nId = HitTest(point, nPart);
    if (nId != -1)
    {
        Pane* pPane = FindPane(nId);
        // A press on the caption only marks it; the toggle waits for the release. An edge starts a
        // drag only when the pane is expanded.
        if (nPart == kHitCaption)
        {
            ::SetCapture(m_hWnd);
            m_nPressedPane = nId;
            RedrawCaption(nId, true);
        }
        else if (pPane->nState == 0)
        {
            ::SetCapture(m_hWnd);
            m_nDragY = point.y;
            m_nDragPane = nId;
            m_nHotPane = -1;
        }
    }
    Default();
}

void CPaneStack::OnLButtonUp(UINT, CPoint point)
{
    if (m_nPressedPane != -1)
    {
        int nPart = 0;
        const int nPressed = m_nPressedPane;
        m_nPressedPane = -1;
        // The press ends wherever the button is let go: no capture outlives it.
        ::ReleaseCapture();
        // Only the pane is compared, not the part hit, so a release on the caption's edge rows
        // toggles as well. Let go elsewhere, the caption is just drawn unpressed.
        if (HitTest(point, nPart) == nPressed)
            TogglePane(nPressed);
        else
            RedrawCaption(nPressed);
    }
    if (m_nDragPane != -1)
    {
        ::ReleaseCapture();
        const int nDragged = m_nDragPane;
        m_nDragPane = -1;
        // A dragged pane is expanded, so the toggle can only collapse it.
        if (FindPane(nDragged)->nHeight <= kCollapseHeight)
            TogglePane(nDragged);
    }
    // The capture hid the mouse's leaving from the system: a caption still hot hears of it anew.
    if (m_nHotPane != -1)
        TrackMouseLeave();
    Default();
}

// Moves the boundary between the dragged pane and the one before it in the list; what one gains
// the other loses. From row 300 to 260, a dragged pane of 150 grows to 190 and an upper one of 100
// shrinks to 60. The first pane has none before it, and there Layout takes the room from the main
// pane.
void CPaneStack::Drag(CPoint point)
{
    Pane* pAbove = nullptr;
    Pane* pDragged = nullptr;
    for (Pane& pane : m_lstPanes)
    {
        if (pane.nId == m_nDragPane)
        {
            pDragged = &pane;
            break;
        }
        pAbove = &pane;
    }
    if (pDragged == nullptr)
        return;
    int y = point.y;
    // Stops where the upper pane reaches height 0: in that example no higher than row 200.
    if (pAbove && pAbove->nHeight + y - m_nDragY < 0)
        y = m_nDragY - pAbove->nHeight;
    if (pDragged->nState == 1)
    {
        pDragged->nState = 0;
        pDragged->pWnd->ShowWindow(SW_SHOW);
    }
    const int s = m_nDragY + pDragged->nHeight;
    if (s - y < 0)
        y = s;
    pDragged->nHeight = s - y;
    if (pAbove)
        pAbove->nHeight += y - m_nDragY;
    // Keeps the limited row, not the pointer's, so the next move is measured from where the
    // caption really stopped.
    m_nDragY = y;
    Layout();
    Repaint();
}

void CPaneStack::TrackHot(CPoint point)
{
    int nPart = 0;
    const int nId = HitTest(point, nPart);
    if (nId == m_nHotPane)
        return;
    const int nOld = m_nHotPane;
    // Changed before the redraws, because DrawCaption reads it to decide which caption is
    // highlighted.
    m_nHotPane = nId;
    if (nOld != -1)
        RedrawCaption(nOld);
    // The system tells when the mouse leaves, also for a pointer that goes where no window of this
    // program is. The mouse is not captured for it: the accelerators (F1, Ctrl+B) do nothing while
    // a window holds the capture, and the display may send no move that would release it.
    if (nId != -1)
    {
        RedrawCaption(nId);
        TrackMouseLeave();
        SetTimer(kHoverTimer, kHoverCheckMs);
    }
}

void CPaneStack::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kHoverTimer)
    {
        Default();
        return;
    }
    if (!IsPointerOver())
        OnMouseLeave();
}

void CPaneStack::OnMouseLeave()
{
    // A press or a drag holds the capture and sees every move itself.
    if (m_nPressedPane != -1 || m_nDragPane != -1)
        return;
    // Stopped before the test below, because a drag or a toggle clears the hot pane while the
    // timer still runs.
    KillTimer(kHoverTimer);
    if (m_nHotPane == -1)
        return;
    const int nOld = m_nHotPane;
    m_nHotPane = -1;
    RedrawCaption(nOld);
}

void CPaneStack::OnMouseMove(UINT, CPoint point)
{
    if (m_nDragPane != -1)
        Drag(point);
    else
        TrackHot(point);
    // The system sends no WM_SETCURSOR while the mouse is captured, so the cursor is set from here
    // during a press or a drag.
    OnSetCursor(this, HTCLIENT, WM_MOUSEMOVE);
    Default();
}

BOOL CPaneStack::OnSetCursor(CWnd*, UINT, UINT)
{
    CPoint point;
    ::GetCursorPos(&point);
    ::ScreenToClient(m_hWnd, &point);
    int nPart = 0;
    const int nId = HitTest(point, nPart);
    if (nId != -1)
    {
        if (nPart == kHitEdge && FindPane(nId)->nState == 0)
        {
            ::SetCursor(::LoadCursor(nullptr, IDC_SIZENS));
            return FALSE;
        }
        if (nPart == kHitCaption)
        {
            SetHandCursor();
            return FALSE;
        }
    }
    return (BOOL)Default();
}

void CPaneStack::TogglePane(int nId)
{
    Pane* pPane = FindPane(nId);
    if (pPane == nullptr)
        return;
    pPane->nState = pPane->nState == 1 ? 0 : 1;
    pPane->pWnd->ShowWindow(pPane->nState == 1 ? SW_HIDE : SW_SHOW);
    // The captions are about to move under the pointer; the next mouse move finds the hot one
    // anew.
    m_nHotPane = -1;
    ::ReleaseCapture();
    // Must precede the repaint, which draws the captions at the rectangles stored here.
    Layout();
    Repaint();
}
