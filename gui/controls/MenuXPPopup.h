#pragma once
// CMenuXPPopup: one popup-menu window taken over by the XP-look menus. It frames the window in
// its non-client area, fills the image gutter (Windows XP and later), joins the popup to the
// open menu-bar item above it and, before Windows XP, shades the 4-pixel bands at its right and
// bottom that the window was widened by.

#include "ui/Gdi.h"

#include <windows.h>

class CMenuXPPopup
{
public:
    explicit CMenuXPPopup(HWND hWnd) : m_hWnd(hWnd) {}

    // Before Windows XP the window grows by the shadow; it always moves up 1 pixel so that it
    // overlaps the menu bar.
    void OnWindowPosChanging(WINDOWPOS* pPos);
    // The screen under the window, taken while it is not visible yet.
    void CaptureBackground();
    void CaptureBackgroundAt(const CRect& rcScreen);
    void OnNcPaint();
    // WM_PRINT (menu animation): always draws, into pDC.
    void DrawPrintFrame(CDC* pDC, bool bItemsDrawn);

    HWND m_hWnd;
    CRect m_rcLast;     // the last window rectangle painted, relative to the window
    int m_x = -65535;   // the window's screen position
    int m_y = -65535;
    CBitmap m_bmpBackground;

private:
    // Frames and, on request, gutter and join line of the window rectangle rcWindow.
    void DrawFrame(CDC* pDC, CRect rcWindow, COLORREF crOuter, bool bGutter, bool bJoin);
    void DrawShadowFromBackground(CDC* pDC, const CRect& rcWindow);
};
