// The main frame's own drawing on displays of more than 256 colours: the toolbar's background and
// buttons in the theme's colours, and the menu bar painted over the non-client area in the flat
// menu look. Windows draws the classic menu bar whenever it paints the frame, so the menu is
// taken off the window while Windows paints and the bar is painted by the frame afterwards.

#include "gui/app/MainFrame.h"

#include "gui/controls/GdiSelectors.h"
#include "gui/controls/MenuXP.h"
#include "gui/controls/ThemeManager.h"

#include <algorithm>

bool g_bMenuBarAttached = true;
bool g_bInDeferredNcPaint = false;

namespace
{
// Covers the toolbar's indent and the gap before it.
const int kToolBarBackgroundLead = 10;
const int kButtonImageSize = 32;
const int kButtonImageLeft = 3;
const int kButtonTextGap = 5;
const int kMenuBarItemCount = 4;

// A region of the window's rectangle in screen coordinates, for a WM_NCPAINT of the whole frame.
class CWindowRegion : public CRgn
{
public:
    explicit CWindowRegion(HWND hWnd)
    {
        RECT rcWindow;
        ::GetWindowRect(hWnd, &rcWindow);
        CreateRectRgnIndirect(&rcWindow);
    }
};
}   // namespace

BOOL CMainFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    if (pHeader->code != NM_CUSTOMDRAW || pHeader->hwndFrom != m_wndToolBar.m_hWnd || !IsHighColorDisplay())
        return CFrameWnd::OnNotify(wParam, lParam, pResult);
    *pResult = OnToolBarCustomDraw(reinterpret_cast<NMTBCUSTOMDRAW*>(lParam));
    return TRUE;
}

LRESULT CMainFrame::OnToolBarCustomDraw(NMTBCUSTOMDRAW* pDraw)
{
    switch (pDraw->nmcd.dwDrawStage)
    {
    case CDDS_PREPAINT:
    {
        ::SelectClipRgn(pDraw->nmcd.hdc, nullptr);
        CBorrowedDC dc(pDraw->nmcd.hdc);
        CRect rcBar(pDraw->nmcd.rc);
        rcBar.left -= kToolBarBackgroundLead;
        GetThemePainter()->FillVertGradient(&dc, &rcBar);
        return CDRF_NOTIFYITEMDRAW;
    }
    case CDDS_ITEMPREPAINT: DrawToolbarButton(pDraw); return CDRF_SKIPDEFAULT;
    case CDDS_ITEMPOSTPAINT:
    case CDDS_ITEMPREERASE:
    case CDDS_ITEMPOSTERASE: return CDRF_SKIPDEFAULT;
    default: return CDRF_DODEFAULT;
    }
}

void CMainFrame::DrawToolbarButton(NMTBCUSTOMDRAW* pDraw)
{
    const UINT nCommand = (UINT)pDraw->nmcd.dwItemSpec;
    char szText[128] = "";
    TBBUTTONINFOA info = {};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_COMMAND | TBIF_IMAGE | TBIF_LPARAM | TBIF_SIZE | TBIF_STATE | TBIF_STYLE | TBIF_TEXT;
    info.pszText = szText;
    info.cchText = sizeof(szText);
    m_wndToolBar.SendMsg(TB_GETBUTTONINFOA, nCommand, (LPARAM)&info);
    m_wndToolBar.SendMsg(TB_GETBUTTONTEXTA, nCommand, (LPARAM)szText);

    const bool bEnabled = (info.fsState & TBSTATE_ENABLED) != 0;
    const bool bPressed = (info.fsState & TBSTATE_PRESSED) != 0;
    const LRESULT nIndex = m_wndToolBar.SendMsg(TB_COMMANDTOINDEX, nCommand);
    // A button that went disabled under the mouse (Backup once a backup runs) stays the hot item.
    const bool bHot = bEnabled && m_wndToolBar.SendMsg(TB_GETHOTITEM) == nIndex;
    const HIMAGELIST hImages = (HIMAGELIST)m_wndToolBar.SendMsg(bEnabled ? TB_GETIMAGELIST : TB_GETDISABLEDIMAGELIST);

    CBorrowedDC dc(pDraw->nmcd.hdc);
    const CRect rcItem(pDraw->nmcd.rc);
    if (bPressed || bHot)
    {
        CRect rcFace(rcItem);
        rcFace.top += 1;
        if (bPressed)
            DrawPressedGradient(&dc, &rcFace);
        else
            DrawHotGradient(&dc, &rcFace);
        CBrush border;
        border.CreateSolidBrush(GetThemeBorderColor());
        dc.FrameRect(&rcFace, &border);
    }

    CFontSelector menuFont(dc.m_hDC);
    const int nOldMode = dc.SetBkMode(TRANSPARENT);
    const CSize sizeText = dc.GetTextExtent(szText, (int)strlen(szText));
    const int nMiddle = rcItem.top + rcItem.bottom;
    ::ImageList_Draw(hImages, info.iImage, dc.m_hDC, rcItem.left + kButtonImageLeft, (nMiddle - kButtonImageSize) / 2,
                     ILD_TRANSPARENT);
    {
        CGdiSelection guiFont(dc.m_hDC, ::GetStockObject(DEFAULT_GUI_FONT));
        ::DrawStateA(dc.m_hDC, nullptr, nullptr, (LPARAM)szText, 0,
                     rcItem.left + kButtonImageLeft + kButtonImageSize + kButtonTextGap, (nMiddle - sizeText.cy) / 2,
                     sizeText.cx, sizeText.cy, DST_TEXT | (bEnabled ? 0 : DSS_DISABLED));
    }
    dc.SetBkMode(nOldMode);
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsHighColorDisplay())
        return CFrameWnd::WindowProc(message, wParam, lParam);
    if (message == WM_NCACTIVATE)
        return OnThemedNcActivate(wParam, lParam);
    if (message == WM_NCPAINT)
        return OnThemedNcPaint(wParam, lParam);
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

LRESULT CMainFrame::CallWithMenuDetached(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Taking the menu off a maximised or minimised window makes the system take the window's
    // current rectangle as its normal one, and the size to restore would be lost: there the bar
    // is painted over the system's own instead.
    if (::IsZoomed(m_hWnd) || ::IsIconic(m_hWnd))
        return CFrameWnd::WindowProc(message, wParam, lParam);
    const HMENU hMenu = ::GetMenu(m_hWnd);
    g_bMenuBarAttached = false;
    ::SetMenu(m_hWnd, nullptr);
    const LRESULT nResult = CFrameWnd::WindowProc(message, wParam, lParam);
    ::SetMenu(m_hWnd, hMenu);
    g_bMenuBarAttached = true;
    return nResult;
}

LRESULT CMainFrame::OnThemedNcActivate(WPARAM wParam, LPARAM lParam)
{
    const LRESULT nResult = CallWithMenuDetached(WM_NCACTIVATE, wParam, lParam);
    CWindowRegion region(m_hWnd);
    SendMsg(WM_NCPAINT, (WPARAM)region.m_hObject);
    return nResult;
}

LRESULT CMainFrame::OnThemedNcPaint(WPARAM wParam, LPARAM lParam)
{
    if (g_bInDeferredNcPaint)
    {
        const LRESULT nResult = CFrameWnd::WindowProc(WM_NCPAINT, wParam, lParam);
        PaintMenuBar();
        return nResult;
    }
    if (!g_bMenuBarAttached || ::GetMenu(m_hWnd) == nullptr)
    {
        // Paints asked for while the menu is off the window: one paint of the whole frame later.
        KillTimer(NC_PAINT_TIMER);
        SetTimer(NC_PAINT_TIMER, NC_PAINT_DELAY_MS);
        return 1;
    }
    const LRESULT nResult = CallWithMenuDetached(WM_NCPAINT, wParam, lParam);
    PaintMenuBar();
    return nResult;
}

void CMainFrame::OnDeferredNcPaint()
{
    KillTimer(NC_PAINT_TIMER);
    // An open popup of the menu bar would be painted over.
    if (CMenuXP::IsPopupOpen())
        return;
    CWindowRegion region(m_hWnd);
    g_bInDeferredNcPaint = true;
    SendMsg(WM_NCPAINT, (WPARAM)region.m_hObject);
    g_bInDeferredNcPaint = false;
    Default();
}

void CMainFrame::PaintMenuBar()
{
    if (::GetMenu(m_hWnd) == nullptr || ::IsIconic(m_hWnd))
        return;
    CWindowDC dc(this);
    PaintMenuBar(&dc);
}

void CMainFrame::PaintMenuBar(CDC* pDC)
{
    const HMENU hMenu = ::GetMenu(m_hWnd);
    if (hMenu == nullptr)
        return;
    CRect rcWindow;
    ::GetWindowRect(m_hWnd, &rcWindow);
    // The bar's rows are its items' rows: worked out from the metrics they lay a pixel off the
    // items (the bar then showed in two pieces with a step between them), and the bar's own
    // rectangle reaches a row into the client area.
    MENUBARINFO bar = {sizeof(bar)};
    CRect rcFirst;
    if (!::GetMenuBarInfo(m_hWnd, OBJID_MENU, 0, &bar) || !::GetMenuItemRect(m_hWnd, hMenu, 0, &rcFirst))
        return;
    CRect rcBar(bar.rcBar.left, rcFirst.top, bar.rcBar.right, rcFirst.bottom);
    rcBar.OffsetRect(-rcWindow.left, -rcWindow.top);
    GetThemePainter()->FillBarGradient(pDC, &rcBar);
    CRect rcLine(rcBar.left, rcBar.bottom - 1, rcBar.right, rcBar.bottom);
    pDC->FillSolidRect(&rcLine, GetThemeBorderColor());

    const bool bActive = ::GetActiveWindow() == m_hWnd;
    for (int nItem = 0; nItem < kMenuBarItemCount; ++nItem)
    {
        DRAWITEMSTRUCT draw = {};
        draw.CtlType = ODT_MENU;
        draw.itemID = (UINT)(UINT_PTR)::GetSubMenu(hMenu, nItem);
        draw.itemAction = ODA_DRAWENTIRE;
        draw.itemState = ODS_NOACCEL | (bActive ? 0 : ODS_INACTIVE);
        draw.hwndItem = (HWND)hMenu;
        draw.hDC = pDC->m_hDC;
        ::GetMenuItemRect(m_hWnd, hMenu, nItem, &draw.rcItem);
        ::OffsetRect(&draw.rcItem, -rcWindow.left, -rcWindow.top);
        // The line under the bar runs under the items too.
        draw.rcItem.bottom = std::min(draw.rcItem.bottom, rcLine.top);
        CMenuXP::DrawItem(&draw, m_hWnd);
    }
}

void CMainFrame::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* pParams)
{
    // Keeps the client area where it is while the menu is off the window.
    if (::GetMenu(m_hWnd) == nullptr)
        pParams->rgrc[0].top += ::GetSystemMetrics(SM_CYMENU);
    CFrameWnd::OnNcCalcSize(bCalcValidRects, pParams);
}

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    CFrameWnd::OnSize(nType, cx, cy);
    SendMsg(WM_NCPAINT, 0);
}

void CMainFrame::OnSysColorChange()
{
    CFrameWnd::OnSysColorChange();
    ResetThemeColors();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

BOOL CMainFrame::OnEraseBkgnd(CDC*)
{
    return TRUE;
}
