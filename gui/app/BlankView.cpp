/*
 * Fills the client area with the system's workspace colour and reports it erased.
 */
#include "gui/app/BlankView.h"

BEGIN_MESSAGE_MAP(CBlankView, CWnd)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CBlankView::OnEraseBkgnd(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, ::GetSysColor(COLOR_APPWORKSPACE));
    return TRUE;
}
