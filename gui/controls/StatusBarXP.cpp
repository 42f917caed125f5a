#include "gui/controls/StatusBarXP.h"

#include "gui/controls/GdiSelectors.h"
#include "gui/controls/ThemeManager.h"
#include "ui/WindowMessages.h"

namespace
{
const int MIN_HEIGHT = 20;
}   // namespace

BEGIN_MESSAGE_MAP(CStatusBarXP, CStatusBar)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CStatusBarXP::SetIndicators(const UINT* pIDs, int nCount)
{
    // The bar draws its size grip at the right end: the panes are laid out beside it, not under
    // it, and the grip sizes the window as it shows.
    if (m_hWnd)
        ModifyStyle(0, SBARS_SIZEGRIP);
    if (!CStatusBar::SetIndicators(pIDs, nCount))
        return FALSE;
    SendMsg(SB_SETMINHEIGHT, MIN_HEIGHT);
    for (int i = 0; i < nCount; ++i)
    {
        UINT nID = 0, nStyle = 0;
        int cxWidth = 0;
        GetPaneInfo(i, nID, nStyle, cxWidth);
        SetPaneInfo(i, nID, nStyle | SBPS_NOBORDERS, cxWidth);
    }
    return TRUE;
}

void CStatusBarXP::OnPaint()
{
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    CPenSelector pen(dc, GetThemeBorderColor());
    CFontSelector font(dc, DEFAULT_GUI_FONT);
    dc.Rectangle(&rcClient);
    CRect rcBar = rcClient;
    rcBar.top += 1;
    GetThemePainter()->FillBarGradient(&dc, &rcBar);
    {
        CGdiSelection brush(dc, ::GetStockObject(NULL_BRUSH));
        dc.SetBkMode(TRANSPARENT);
        DrawPanes(&dc);
    }
    DrawSizeGrip(&dc, rcClient);
}

// The first pane has no outline; the text sits 5 pixels in from the pane's left.
void CStatusBarXP::DrawPanes(CDC* pDC)
{
    for (int i = 0; i < GetCount(); ++i)
    {
        CRect rc;
        GetItemRect(i, &rc);
        rc.InflateRect(0, 2, 3, 1);
        if (i > 0)
            pDC->Rectangle(&rc);
        rc.DeflateRect(5, 2, 2, 2);
        pDC->DrawString(GetPaneText(i), &rc, DT_VCENTER | DT_SINGLELINE);
    }
}

void CStatusBarXP::DrawSizeGrip(CDC* pDC, const CRect& rcClient)
{
    const int nSide = rcClient.Height();
    const CRect rcSquare(rcClient.right - nSide, rcClient.top, rcClient.right, rcClient.bottom);
    for (int k = 1; k <= 3; ++k)
    {
        const int x = rcSquare.left + nSide * k / 4;
        const int y = rcSquare.top + nSide * k / 4;
        {
            CPenSelector pen(*pDC, GetThemeBkColor());
            pDC->MoveTo(x, rcSquare.bottom);
            pDC->LineTo(rcSquare.right, y);
        }
        CPenSelector pen(*pDC, GetThemeBorderColor());
        pDC->MoveTo(x + 1, rcSquare.bottom);
        pDC->LineTo(rcSquare.right, y + 1);
    }
}
