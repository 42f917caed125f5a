#pragma once
// CFrameWnd: a top-level window with a menu bar, accelerators, control bars and a client window
// (the child with id AFX_IDW_PANE_FIRST) that fills what the bars leave. LoadFrame takes the
// menu, accelerator table, title string and icon of one resource id.
//
// Commands arrive through OnCmdMsg: the active view first (SetActiveView; a view with panes
// passes the command on to them in its own OnCmdMsg), then the frame's own map, then the
// application's. A derived frame does not route again. Menus and bars
// follow the update handlers on the same route: popups when they open, bars when the
// application is idle. The frame answers ID_VIEW_TOOLBAR and ID_VIEW_STATUS_BAR (show or hide
// the bar, checked while shown), shows the prompts of menu items and toolbar buttons (the
// string with the command id: prompt, then "\n" and the tooltip), and ends the program when it
// is the main window and closes. A frame is made with new: it deletes itself after its window.

#include "ui/ControlBar.h"
#include "ui/Wnd.h"

const DWORD FWS_ADDTOTITLE = 0x00008000;

class CFrameWnd : public CWnd
{
public:
    CFrameWnd();
    ~CFrameWnd() override;

    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, void* pContext = nullptr);
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PostNcDestroy() override;

    // Places the bars and the client window (after size changes and when a bar shows or hides).
    virtual void RecalcLayout();
    void ShowControlBar(CControlBar* pBar, BOOL bShow);
    CControlBar* GetControlBar(UINT nID) const;
    // The text of the status bar's message pane; SetMessageText(id) shows the prompt of command id.
    void SetMessageText(const char* pszText);
    void SetMessageText(UINT nID);
    // The message pane's text while no menu prompt shows ("Ready" unless a frame says otherwise).
    virtual CString GetIdleMessage() const;
    // Shows the idle text anew when the pane shows it now (it changed with the frame's state), or
    // shows nothing yet.
    void RefreshIdleMessage();
    const CString& GetTitle() const { return m_strTitle; }
    void SetTitle(const char* pszTitle) { m_strTitle = pszTitle; }
    // The window that gets commands and their updates before the frame (null: none).
    CWnd* GetActiveView() const { return CWnd::FromHandlePermanent(m_hActiveView); }
    void SetActiveView(CWnd* pView) { m_hActiveView = SafeHwnd(pView); }
    // A close was asked for while a modal loop ran; it happens once the code that entered the
    // loop has returned. The code after a loop asks this before it carries on with its command.
    bool IsClosePending() const { return m_bClosePending; }

    CString m_strTitle;
    HACCEL m_hAccelTable = nullptr;
    BOOL m_bAutoMenuEnable = TRUE;   // menu items without any handler are disabled
    BOOL m_bAutoDelete = TRUE;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSize(UINT nType, int cx, int cy);
    void OnClose();
    // A close that comes through a modal loop ends the loop (as if cancelled) and waits until the
    // code that entered it has returned: true when the close was put off so.
    bool PutOffCloseDuringModalLoop();
    void OnNcDestroy();
    void OnInitMenuPopup(CMenu* pPopup, UINT nIndex, BOOL bSysMenu);
    LRESULT OnMenuSelect(WPARAM wParam, LPARAM lParam);
    LRESULT OnExitMenuLoop(WPARAM, LPARAM);
    LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    void OnSetFocus(CWnd* pOldWnd);
    // Passes a change of the system colours on to the bars and the client window.
    void OnSysColorChange() { CWnd::OnSysColorChange(); }
    BOOL OnBarCheck(UINT nID);
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    void OnToolTipText(UINT nID, NMHDR* pHeader, LRESULT* pResult);

private:
    static void CALLBACK RetryClose(HWND hWnd, UINT, UINT_PTR nIDEvent, DWORD);

    CMenu m_menu;
    UINT m_nIDResource = 0;
    UINT m_nPromptID = 0;
    HWND m_hActiveView = nullptr;   // a handle: a view that has gone is found no more
    bool m_bClosePending = false;
};
