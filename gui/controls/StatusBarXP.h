#pragma once
// CStatusBarXP: the main frame's status bar, painted flat on the theme's bar background with
// framed panes (all but the first) and a drawn size grip.

#include "ui/StatusBar.h"

class CStatusBarXP : public CStatusBar
{
public:
    // The panes of the ids, at least 20 pixels high, without the control's own pane borders.
    BOOL SetIndicators(const UINT* pIDs, int nCount);

protected:
    DECLARE_MESSAGE_MAP()
    void OnPaint();

private:
    void DrawPanes(CDC* pDC);
    void DrawSizeGrip(CDC* pDC, const CRect& rcClient);
};
