/*
 * Builds the demo frame's child windows and routes its commands. The message map ties each command
 * to a handler and an update handler in the class; the context menu runs through the same update
 * handlers.
 */
#include "DemoFrame.h"

BEGIN_MESSAGE_MAP(CDemoFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_CONTEXTMENU()
    ON_COMMAND(ID_DEMO_ACTION, OnAction)
    ON_UPDATE_COMMAND_UI(ID_DEMO_ACTION, OnUpdateAction)
    ON_COMMAND(ID_DEMO_FLAG, OnFlag)
    ON_UPDATE_COMMAND_UI(ID_DEMO_FLAG, OnUpdateFlag)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_FLAG, OnUpdateIndicatorFlag)
END_MESSAGE_MAP()

int CDemoFrame::OnCreate(LPCREATESTRUCTA pCreate)
{
    if (CFrameWnd::OnCreate(pCreate) == -1)
        return -1;
    static const UINT indicators[] = { ID_SEPARATOR, ID_INDICATOR_FLAG };
    CRect empty;
    // The chain stops at the first part that fails, and -1 then refuses the window.
    if (!m_view.CreateEx(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, empty, this, AFX_IDW_PANE_FIRST) ||
        !m_toolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS) ||
        !m_toolBar.LoadToolBar(IDR_DEMO_FRAME) || !m_statusBar.Create(this) ||
        !m_statusBar.SetIndicators(indicators, 2))
        return -1;
    return 0;
}

void CDemoFrame::OnContextMenu(CWnd*, CPoint point)
{
    CMenu menu;
    if (!menu.LoadFromResource(IDR_DEMO_CONTEXT))
        return;
    CMenu* pPopup = menu.GetSubMenu(0);
    // Item states must be set before the popup shows.
    UpdatePopupCommandUI(pPopup, this, FALSE);
    pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}
