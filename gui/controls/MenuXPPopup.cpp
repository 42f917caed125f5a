#include "gui/controls/MenuXPPopup.h"

#include "gui/controls/ColorHLS.h"
#include "gui/controls/GdiSelectors.h"
#include "gui/controls/MemoryDC.h"
#include "gui/controls/MenuXP.h"
#include "gui/controls/ThemeManager.h"
#include "gui/controls/WindowsVersion.h"

namespace
{
const int SHADOW = 4;
const int GUTTER_WIDTH = 27;

bool IsBeforeXP()
{
    return GetWindowsVersion() < 8;
}

// Where the window will be once the change is made (screen coordinates).
CRect ShownRect(HWND hWnd, const WINDOWPOS& pos)
{
    CRect rc;
    ::GetWindowRect(hWnd, &rc);
    if (!(pos.flags & SWP_NOMOVE))
        rc.OffsetRect(pos.x - rc.left, pos.y - rc.top);
    if (!(pos.flags & SWP_NOSIZE))
    {
        rc.right = rc.left + pos.cx;
        rc.bottom = rc.top + pos.cy;
    }
    return rc;
}
}   // namespace

void CMenuXPPopup::OnWindowPosChanging(WINDOWPOS* pPos)
{
    if (IsBeforeXP())
    {
        pPos->cx += SHADOW;
        pPos->cy += SHADOW;
    }
    pPos->y -= 1;
    m_x = pPos->x;
    m_y = pPos->y;
    // Wine shows a menu before it erases it, so the erase comes too late to see the screen under
    // it: the showing itself is the last moment the window is still hidden.
    if ((pPos->flags & SWP_SHOWWINDOW) && IsBeforeXP() && !::IsWindowVisible(m_hWnd))
        CaptureBackgroundAt(ShownRect(m_hWnd, *pPos));
}

void CMenuXPPopup::CaptureBackground()
{
    if (::IsWindowVisible(m_hWnd))
        return;
    CRect rcClient;
    ::GetClientRect(m_hWnd, &rcClient);
    // Two 3-pixel frames and the shadow.
    CaptureBackgroundAt(CRect(m_x, m_y, m_x + rcClient.Width() + 10, m_y + rcClient.Height() + 10));
}

void CMenuXPPopup::CaptureBackgroundAt(const CRect& rcScreen)
{
    m_bmpBackground.DeleteObject();
    m_bmpBackground.Attach(CaptureScreenRect(&rcScreen));
}

void CMenuXPPopup::OnNcPaint()
{
    CWindowDC dc(m_hWnd);
    CRect rcWindow;
    ::GetWindowRect(m_hWnd, &rcWindow);
    m_x = rcWindow.left;
    m_y = rcWindow.top;
    rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
    if (rcWindow == m_rcLast)
        return;
    m_rcLast = rcWindow;
    DrawFrame(&dc, rcWindow, GetThemeBorderColor(), GetOSVersionCode() >= 0x8004, true);
    if (!IsBeforeXP())
        return;
    // Without a picture of the screen under the window (a system that erased the window after
    // showing it), the bands as first painted stand in for it: shading always starts from the
    // same pixels, so a repaint does not darken the shadow again.
    if (m_bmpBackground.m_hObject == nullptr)
        m_bmpBackground.Attach(CaptureDCRect(dc.m_hDC, &rcWindow));
    DrawShadowFromBackground(&dc, rcWindow);
}

void CMenuXPPopup::DrawPrintFrame(CDC* pDC, bool bItemsDrawn)
{
    CRect rcWindow;
    ::GetWindowRect(m_hWnd, &rcWindow);
    rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
    m_rcLast = rcWindow;
    DrawFrame(pDC, rcWindow, ::GetSysColor(COLOR_3DDKSHADOW), false, bItemsDrawn);
    if (IsBeforeXP())
        DrawShadowFromBackground(pDC, rcWindow);
}

// The screen under the two bands, shaded. Nothing but this paints the bands, and a window's own
// pixels there are not the screen under it everywhere (wine gives every window a surface of its
// own, black where nothing painted it).
void CMenuXPPopup::DrawShadowFromBackground(CDC* pDC, const CRect& rcWindow)
{
    CDC dcBackground;
    if (m_bmpBackground.m_hObject == nullptr || !dcBackground.CreateCompatibleDC(pDC))
        return;
    HGDIOBJ hOld = dcBackground.SelectGdiObject(m_bmpBackground);
    const int W = rcWindow.Width(), H = rcWindow.Height();
    pDC->BitBlt(W - SHADOW, 0, SHADOW, H, &dcBackground, W - SHADOW, 0, SRCCOPY);
    pDC->BitBlt(0, H - SHADOW, W, SHADOW, &dcBackground, 0, H - SHADOW, SRCCOPY);
    CMenuXP::DrawShadow(&dcBackground, pDC, rcWindow);
    dcBackground.SelectGdiObject(hOld);
}

void CMenuXPPopup::DrawFrame(CDC* pDC, CRect rc, COLORREF crOuter, bool bGutter, bool bJoin)
{
    const CRect rcFull = rc;
    HGDIOBJ hOldBrush = pDC->SelectStockObject(NULL_BRUSH);
    if (IsBeforeXP())
    {
        rc.right -= SHADOW;
        rc.bottom -= SHADOW;
    }
    {
        CPenSelector pen(*pDC, crOuter);
        pDC->Rectangle(&rc);
        pen.SetColor(AdjustColorHLS(GetThemeFaceColor(), 75, 0));
        for (int i = 0; i < 2; ++i)
        {
            rc.DeflateRect(1, 1);
            pDC->Rectangle(&rc);
        }
    }
    pDC->SelectGdiObject(hOldBrush);
    if (bGutter)
    {
        CRect rcGutter(rcFull.left, rcFull.top, rcFull.left + GUTTER_WIDTH, rcFull.bottom);
        rcGutter.DeflateRect(1, 1);
        GetThemePainter()->FillGutterGradient(pDC, &rcGutter);
    }
    const RECT& rcPushed = CMenuXP::PushedItemRect();
    if (bJoin && !::IsRectEmpty(&rcPushed) && rcPushed.bottom == m_y + 1)
    {
        CPenSelector pen(*pDC, AdjustColorHLS(GetThemeFaceColor(), 20, 0));
        pDC->MoveTo(rcPushed.left - m_x - 3, 0);
        pDC->LineTo(rcPushed.right - m_x - 5, 0);
    }
}
