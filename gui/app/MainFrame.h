#pragma once
// CMainFrame: the top-level window of the user's program: menu bar, toolbar with text buttons,
// status bar with the state and last-run panes, the balloon that points at Backup after a new set
// was made, and the client window. It remembers its placement and which bars show under the
// program's settings ("Settings\Main", "Settings\View") when it closes, and restores them when it
// is made; a stored placement that is not sound is ignored.

#include "gui/controls/StatusBarXP.h"
#include "gui/controls/ToolBarXP.h"
#include "gui/controls/ToolTipCtrlEx.h"
#include "ui/FrameWnd.h"

#include <memory>

class CMainView;

class CMainFrame : public CFrameWnd
{
public:
    static const int MIN_TRACK_CX = 440;
    static const int MIN_TRACK_CY = 300;

    // Non-client paints asked for while the menu is off the window become one paint this much
    // later.
    static const UINT_PTR NC_PAINT_TIMER = 1;
    static const UINT NC_PAINT_DELAY_MS = 100;

    CMainFrame();
    ~CMainFrame() override;

    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, void* pContext = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // "Ready" only while the engine is idle; the running operation's state while one runs,
    // "Unknown" while what the engine does cannot be told (its status polls fail), and that there
    // is no connection while an engine that went away during an operation does not answer.
    CString GetIdleMessage() const override;

    // The title with the state of a running operation ("Backing up... - Vaultkeep"); null: the
    // title alone.
    void SetStateTitle(const char* pszState);
    // A new set was committed while the frame is made: the balloon then points at Backup.
    void SetNewSetConfigured() { m_bNewSetConfigured = true; }

    CToolBarXP& GetToolBar() { return m_wndToolBar; }
    CStatusBarXP& GetStatusBar() { return m_wndStatusBar; }
    CToolTipCtrlEx& GetBalloon() { return m_wndBalloon; }
    CMainView* GetMainView() { return m_pView.get(); }

    // The menu bar in the flat look over the non-client area: into the window's own DC, or into
    // pDC in window coordinates.
    void PaintMenuBar();
    void PaintMenuBar(CDC* pDC);

protected:
    DECLARE_MESSAGE_MAP()
    // The client window with id AFX_IDW_PANE_FIRST; it gets the commands before the frame.
    virtual CWnd* CreateView();
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void DrawToolbarButton(NMTBCUSTOMDRAW* pDraw);

    int OnCreate(LPCREATESTRUCTA pCreate);
    void OnClose();
    void OnSetFocus(CWnd* pOldWnd);
    void OnTimer(UINT_PTR nIDEvent);
    void OnGetMinMaxInfo(MINMAXINFO* pInfo);
    void OnInitMenuPopup(CMenu* pPopup, UINT nIndex, BOOL bSysMenu);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT pMeasure);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT pDraw);
    LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);
    void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* pParams);
    void OnSize(UINT nType, int cx, int cy);
    void OnSysColorChange();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnHelpContents();
    void OnWebPage();
    void OnSendFeedback();

    void LoadBarState();
    void SaveBarState();

private:
    bool CreateToolBar();
    bool CreateStatusBar();
    void AddNewSetBalloon();
    void ShowNewSetBalloon();
    LRESULT OnToolBarCustomDraw(NMTBCUSTOMDRAW* pDraw);
    LRESULT CallWithMenuDetached(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnThemedNcActivate(WPARAM wParam, LPARAM lParam);
    LRESULT OnThemedNcPaint(WPARAM wParam, LPARAM lParam);
    void OnDeferredNcPaint();

    CStatusBarXP m_wndStatusBar;
    CToolBarXP m_wndToolBar;
    std::unique_ptr<CMainView> m_pView;
    CToolTipCtrlEx m_wndBalloon;
    bool m_bNewSetConfigured = false;
};
