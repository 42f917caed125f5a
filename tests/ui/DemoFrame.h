#pragma once
// The demo frame of the window tests: a menu, a toolbar and a status bar whose items follow one
// flag through their update handlers, an accelerator, and a context menu.

#include "UiDemoIds.h"

#include "ui/FrameWnd.h"
#include "ui/StatusBar.h"
#include "ui/ToolBar.h"

#include <atomic>

class CDemoFrame : public CFrameWnd
{
public:
    std::atomic<bool> m_bFlag{ false };
    std::atomic<int> m_nActions{ 0 };

protected:
    DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA pCreate);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnAction() { ++m_nActions; }
    void OnUpdateAction(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bFlag); }
    void OnFlag() { m_bFlag = !m_bFlag; }
    void OnUpdateFlag(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bFlag ? 1 : 0); }
    void OnUpdateIndicatorFlag(CCmdUI* pCmdUI) { pCmdUI->SetText(m_bFlag ? "Flag: on" : "Flag: off"); }

private:
    CToolBar m_toolBar;
    CStatusBar m_statusBar;
    CWnd m_view;
};
