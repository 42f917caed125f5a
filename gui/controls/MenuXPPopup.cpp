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
}

void CMenuXPPopup::CaptureBackground()
{
    if (::IsWindowVisible(m_hWnd))
        return;
    CRect rcClient;
    ::GetClientRect(m_hWnd, &rcClient);
    m_bmpBackground.DeleteObject();
    // Two 3-pixel frames and the shadow.
    CRect rcScreen(m_x, m_y, m_x + rcClient.Width() + 10, m_y + rcClient.Height() + 10);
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
    DrawFrame(&dc, rcWindow, GetThemeBorderColor(), GetOSVersionCode() >= 0x8004, true, &dc);
}

void CMenuXPPopup::DrawPrintFrame(CDC* pDC, bool bItemsDrawn)
{
    CRect rcWindow;
    ::GetWindowRect(m_hWnd, &rcWindow);
    rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
    m_rcLast = rcWindow;
    CDC dcBackground;
    CDC* pShadowSource = nullptr;
    if (IsBeforeXP() && m_bmpBackground.m_hObject != nullptr && dcBackground.CreateCompatibleDC(pDC))
    {
        const int W = rcWindow.Width(), H = rcWindow.Height();
        dcBackground.SelectGdiObject(m_bmpBackground);
        pDC->BitBlt(0, H - SHADOW, 2 * SHADOW, SHADOW, &dcBackground, 0, H - SHADOW, SRCCOPY);
        pDC->BitBlt(W - SHADOW, H - SHADOW, SHADOW, SHADOW, &dcBackground, W - SHADOW, H - SHADOW, SRCCOPY);
        pDC->BitBlt(W - SHADOW, 0, SHADOW, 2 * SHADOW, &dcBackground, W - SHADOW, 0, SRCCOPY);
        pShadowSource = &dcBackground;
    }
    DrawFrame(pDC, rcWindow, ::GetSysColor(COLOR_3DDKSHADOW), false, bItemsDrawn, pShadowSource);
}

void CMenuXPPopup::DrawFrame(CDC* pDC, CRect rc, COLORREF crOuter, bool bGutter, bool bJoin, CDC* pShadowSource)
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
    if (IsBeforeXP() && pShadowSource != nullptr)
        CMenuXP::DrawShadow(pShadowSource, pDC, rcFull);
}
