/*
 * Lays out a dialog's controls as it is resized, by adding a share of the size gained to the place
 * each had in the designed layout. Init records the designed sizes, makes the grip and then grows
 * the window; the size messages that follow reach CDialogResizer::OnSize, which applies the
 * anchors and repaints once. Init must come before any anchor is added, since both the gain and
 * the smallest window size are reckoned from what it records.
 */
#include "gui/controls/ResizingDialog.h"

#include <algorithm>

namespace
{
const UINT kGripId = 0xFFFF;

// The system's size grip as the frame controls draw it, on the dialog's face colour. The old
// size-box bitmap (OBM_SIZE) is a small black hook on some systems (wine).
HBITMAP DrawGripBitmap(HWND hDialog)
{
    const int cx = ::GetSystemMetrics(SM_CXVSCROLL);
    const int cy = ::GetSystemMetrics(SM_CYHSCROLL);
    HDC hDialogDC = ::GetDC(hDialog);
    if (!hDialogDC)
        return nullptr;
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hDialogDC, cx, cy);
    HDC hDC = ::CreateCompatibleDC(hDialogDC);
    if (hBitmap && hDC)
    {
        HGDIOBJ hOld = ::SelectObject(hDC, hBitmap);
        RECT rc = {0, 0, cx, cy};
        ::FillRect(hDC, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
        ::DrawFrameControl(hDC, &rc, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
        ::SelectObject(hDC, hOld);
    }
    if (hDC)
        ::DeleteDC(hDC);
    ::ReleaseDC(hDialog, hDialogDC);
    // The caller owns the bitmap, which is null when the dialog's device context or the bitmap
    // could not be had.
    return hBitmap;
}

BYTE Percent(int n)
{
    // Clamped before the cast, which would otherwise wrap: 300 becomes 255, not 44, and -5 becomes
    // 0.
    return (BYTE)std::clamp(n, 0, 255);
}
}

CResizeAnchor::CResizeAnchor(HWND hWnd, BYTE nLeft, BYTE nRight, BYTE nTop, BYTE nBottom, const RECT& rcPlaced)
    : m_hWnd(hWnd), m_nPercent{nLeft, nRight, nTop, nBottom}, m_rcPlaced(rcPlaced)
{
}

CRect CResizeAnchor::GetRect(int dx, int dy) const
{
    // Reckoned from the placed rectangle and not the current one, so rounding does not add up over
    // many sizings. With dx = 30, a left of 0 and a right of 50 percent keep the left edge and
    // move the right one by 15.
    return CRect(m_rcPlaced.left + dx * m_nPercent[0] / 100, m_rcPlaced.top + dy * m_nPercent[2] / 100,
                 m_rcPlaced.right + dx * m_nPercent[1] / 100, m_rcPlaced.bottom + dy * m_nPercent[3] / 100);
}

void CResizeAnchor::Apply(int dx, int dy) const
{
    const CRect rc = GetRect(dx, dy);
    ::SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOREDRAW);
}

CRect CDialogResizer::GrowRect(const CRect& rcWindow, int nPercent, DWORD dwDirections, const CRect& rcWork)
{
    CRect rc = rcWindow;
    if (dwDirections & RESIZE_HORIZONTAL)
    {
        // Added on both sides: 10 percent of a 400 pixel width gives e = 80, so the window becomes
        // 560 wide, or less when its left edge stops at the work area.
        const int e = nPercent * rcWindow.Width() / 50;
        rc.left = std::max<int>(rc.left - e, rcWork.left);
        rc.right += e;
    }
    if (dwDirections & RESIZE_VERTICAL)
    {
        const int e = nPercent * rcWindow.Height() / 50;
        rc.top = std::max<int>(rc.top - e, rcWork.top);
        rc.bottom += e;
    }
    return rc;
}

BOOL CDialogResizer::Init(int nGrowPercent)
{
    CRect rcClient;
    m_pDialog->GetClientRect(&rcClient);
    WINDOWPLACEMENT placement = {sizeof(placement)};
    ::GetWindowPlacement(m_pDialog->m_hWnd, &placement);
    // Setting this makes IsInitialized true, which CreateGrip needs for its anchor. The sizes are
    // taken before Grow, so that the growth itself counts as size gained.
    m_nInitWidth = rcClient.Width();
    m_nInitHeight = rcClient.Height();
    m_nInitWindowWidth = placement.rcNormalPosition.right - placement.rcNormalPosition.left;
    m_nInitWindowHeight = placement.rcNormalPosition.bottom - placement.rcNormalPosition.top;
    if (m_bShowGrip)
        CreateGrip();
    if (nGrowPercent != 0)
        Grow(nGrowPercent);
    return TRUE;
}

void CDialogResizer::CreateGrip()
{
    m_bmpGrip.Attach(DrawGripBitmap(m_pDialog->m_hWnd));
    const CRect rcGrip(m_nInitWidth - 24, m_nInitHeight - 24, m_nInitWidth, m_nInitHeight);
    if (!m_bmpGrip.m_hObject ||
        !m_wndGrip.CreateEx(WS_EX_TRANSPARENT, "STATIC", nullptr, 0x4000000E, rcGrip.left, rcGrip.top, rcGrip.Width(),
                            rcGrip.Height(), m_pDialog->m_hWnd, (HMENU)(UINT_PTR)kGripId))
    {
        // Without a grip the dialog still resizes; only the flag records the failure.
        m_bShowGrip = false;
        return;
    }
    m_wndGrip.SendMsg(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)m_bmpGrip.m_hObject);
    // The static control may have taken the bitmap's size with the image, so the corner position
    // is worked out from the size it has now.
    CRect rcShown;
    m_wndGrip.GetWindowRect(&rcShown);
    m_wndGrip.SetWindowPos((const CWnd*)nullptr, m_nInitWidth - rcShown.Width(), m_nInitHeight - rcShown.Height(), 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Anchored while the dialog still has its designed size, so Grow carries the grip along to the
    // new corner.
    if (!AddAnchor(m_wndGrip.m_hWnd, 2, 2))
    {
        m_wndGrip.DestroyWindow();
        m_bShowGrip = false;
        return;
    }
    m_wndGrip.ShowWindow(SW_SHOW);
}

void CDialogResizer::Grow(int nPercent)
{
    CRect rcWindow;
    m_pDialog->GetWindowRect(&rcWindow);
    MONITORINFO monitor = {sizeof(monitor)};
    ::GetMonitorInfoA(::MonitorFromRect(&rcWindow, MONITOR_DEFAULTTONEAREST), &monitor);
    const CRect rc = GrowRect(rcWindow, nPercent, m_dwDirections, monitor.rcWork);
    ::SetWindowPos(m_pDialog->m_hWnd, nullptr, rc.left, rc.top, rc.Width(), rc.Height(),
                   SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

CResizeAnchor* CDialogResizer::AddAnchor(HWND hWnd, int nHorizontal, int nVertical)
{
    auto edges = [](int nMode, int& nNear, int& nFar) {
        // Equal shares for both edges move the control (mode 2 by all of the gain, mode 3 by
        // half); 0 and 100 in mode 1 stretch it.
        nNear = nMode == 2 ? 100 : nMode == 3 ? 50 : 0;
        nFar = nMode == 1 || nMode == 2 ? 100 : nMode == 3 ? 50 : 0;
    };
    int nLeft, nRight, nTop, nBottom;
    edges(nHorizontal, nLeft, nRight);
    edges(nVertical, nTop, nBottom);
    return AddAnchorPercent(hWnd, nLeft, nRight, nTop, nBottom);
}

CResizeAnchor* CDialogResizer::AddAnchorPercent(HWND hWnd, int nLeft, int nRight, int nTop, int nBottom)
{
    // All shares zero means a fixed control, which needs no anchor: null is then no failure.
    if (!::IsWindow(m_pDialog->m_hWnd) || !::IsWindow(hWnd) || !IsInitialized() ||
        (nLeft | nRight | nTop | nBottom) == 0)
        return nullptr;
    // The current place is taken as the designed one, so a control must be anchored before
    // anything else moves it.
    WINDOWPLACEMENT placement = {sizeof(placement)};
    ::GetWindowPlacement(hWnd, &placement);
    m_lstAnchors.push_front(std::make_unique<CResizeAnchor>(hWnd, Percent(nLeft), Percent(nRight), Percent(nTop),
                                                            Percent(nBottom), placement.rcNormalPosition));
    CRect rcClient;
    m_pDialog->GetClientRect(&rcClient);
    // The dialog may have grown already, so the new anchor catches up at once with the size gained
    // so far.
    m_lstAnchors.front()->Apply(std::max<int>(rcClient.Width() - m_nInitWidth, 0),
                                std::max<int>(rcClient.Height() - m_nInitHeight, 0));
    // The list keeps ownership; the pointer holds until DeleteAnchors, however many anchors are
    // added later.
    return m_lstAnchors.front().get();
}

void CDialogResizer::OnSize(UINT nType, int cx, int cy)
{
    // A minimized window reports a client size of zero, which says nothing about the layout.
    if (nType == SIZE_MINIMIZED || !IsInitialized())
        return;
    // Below the designed size the gain counts as 0, so controls stay at their designed places and
    // do not overlap.
    const int dx = std::max(cx - m_nInitWidth, 0);
    const int dy = std::max(cy - m_nInitHeight, 0);
    for (const auto& pAnchor : m_lstAnchors)
        pAnchor->Apply(dx, dy);
    ::RedrawWindow(m_pDialog->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CDialogResizer::OnGetMinMaxInfo(MINMAXINFO* pInfo)
{
    if (!IsInitialized())
        return;
    pInfo->ptMinTrackSize = {m_nInitWindowWidth, m_nInitWindowHeight};
    // On an axis that may not be resized the maximum equals the minimum, which locks it.
    if (!(m_dwDirections & RESIZE_HORIZONTAL))
        pInfo->ptMaxTrackSize.x = m_nInitWindowWidth;
    if (!(m_dwDirections & RESIZE_VERTICAL))
        pInfo->ptMaxTrackSize.y = m_nInitWindowHeight;
}

BEGIN_MESSAGE_MAP(CResizingDialog, CDialog)
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

CResizingDialog::~CResizingDialog()
{
    m_resizer.DeleteAnchors();
}

BOOL CResizingDialog::DestroyWindow()
{
    // Cleared first, so that a size message during destruction finds no anchors to apply.
    m_resizer.DeleteAnchors();
    return CDialog::DestroyWindow();
}

BOOL CResizingDialog::OnInitDialog()
{
    // A derived class can override InitResizing to choose another growth.
    return InitResizing(10);
}

BOOL CResizingDialog::InitResizing(int nGrowPercent)
{
    CDialog::OnInitDialog();
    const BOOL bResult = m_resizer.Init(nGrowPercent);
    // Grow and the anchors move windows with SWP_NOREDRAW, so the whole dialog is painted here.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return bResult;
}

void CResizingDialog::OnSize(UINT nType, int cx, int cy)
{
    m_resizer.OnSize(nType, cx, cy);
    Default();
}

void CResizingDialog::OnGetMinMaxInfo(MINMAXINFO* pInfo)
{
    // The default handling goes first, so that the resizer's limits have the last word.
    Default();
    m_resizer.OnGetMinMaxInfo(pInfo);
}
