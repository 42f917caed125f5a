/*
 * At idle time a visible bar looks up its parent chain for the nearest frame and updates its items
 * through it; a hidden bar, or one without a frame, does nothing.
 */
#include "ui/ControlBar.h"

#include "ui/FrameWnd.h"

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CFrameWnd* CControlBar::GetParentFrame() const
{
    for (HWND hWnd = ::GetParent(m_hWnd); hWnd; hWnd = ::GetParent(hWnd))
        if (CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(hWnd)))
            return pFrame;
    return nullptr;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (!IsWindowVisible())
        return 0;
    if (CFrameWnd* pTarget = GetParentFrame())
        OnUpdateCmdUI(pTarget, (BOOL)wParam);
    return 0;
}
