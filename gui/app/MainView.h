#pragma once
// CMainView: the client window of the main frame. The task panel on the left (the summary and
// status pads), on the right the pane stack with the backup-set view and the engine's log. It
// carries out the commands of the File, View and Tools menus, the toolbar and the pads' links:
// each one edits the set and sends it, sends one request, or runs a wizard. A hidden status
// poller follows the engine; its news arrives as a posted message that reloads the listing and
// rebuilds the pads.
//
// The commands that change the set are enabled only while the engine is idle; a change the
// engine refuses anyway (an operation started meanwhile) is reported and the set read again, so
// the window never shows a set the engine does not hold. One wizard or sheet runs at a time.

#include "gui/app/BackupSetView.h"
#include "gui/app/EngineClient.h"
#include "gui/app/LogView.h"
#include "gui/app/OperationStatusDlg.h"
#include "gui/app/PaneStack.h"
#include "gui/app/TaskPanel.h"
#include "ui/Wnd.h"

class CMainView : public CWnd, public IStatusListener, public IEngineLossListener
{
public:
    // Carries a change of the engine's state (wParam old, lParam new); 0, 0 asks for the pads.
    static const UINT WM_STATE_CHANGED = WM_USER + 4;
    static const UINT LOG_PANE_ID = 2;

    explicit CMainView(CEngineClient* pClient);
    ~CMainView() override;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

    void LoadSettings();
    void SaveSettings();
    void ReloadSetView();
    void UpdatePads();
    void RunNewSetWizard();
    void ApplySourceChange();
    // The set was changed by another program's request: the view reads it again now and once
    // the engine's refresh of it has had time to end.
    void ShowSetChangedElsewhere();

    // A wizard or the Properties sheet runs: it puts back its own copy of the set when it ends.
    bool IsSheetRunning() const { return m_bSheetRunning; }
    // Idle: the last poll was answered, with Ready, Finished, Error or Canceled.
    bool IsEngineIdle() const;
    // Busy: the engine's last answer was a running operation.
    bool IsEngineBusy() const;
    // The last poll was answered: the engine is there.
    bool IsEngineReachable() const;
    // The status tells what the engine does (see COperationStatusPoller::IsStateKnown).
    bool IsStateKnown() const;
    const COperationStatus& GetStatus() const { return m_wndStatus.GetStatus(); }

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnStateChanged(int nOldState, int nNewState) override;
    void OnAnswerComing() override;
    void OnEngineLost() override;

    int OnCreate(LPCREATESTRUCTA pCreate);
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();
    void PaintBackground(CDC* pDC);
    void OnSetFocus(CWnd* pOldWnd);
    void OnInitMenuPopup(CMenu* pPopup, UINT nIndex, BOOL bSysMenu);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT pMeasure);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT pDraw);
    LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);

    void OnBackupAll();
    void OnStop();
    void OnRefresh();
    void OnBackupProperties();
    void OnRestoreFromBackup();
    void OnToggleSummaryPad();
    void OnLogDetail(UINT nID);
    void OnClearLog();
    void OnCopy();
    void OnSaveConfiguration();
    void OnLoadConfiguration();
    void OnAddToBackup();
    void OnAddSource(UINT nID);
    void OnUpdateWhenIdle(CCmdUI* pCmdUI);
    void OnUpdateWhenReachable(CCmdUI* pCmdUI);
    void OnUpdateWhenBusy(CCmdUI* pCmdUI);
    void OnUpdateProperties(CCmdUI* pCmdUI);
    void OnUpdateAddSource(CCmdUI* pCmdUI);
    void OnUpdateSummaryPad(CCmdUI* pCmdUI);
    void OnUpdateLogDetail(CCmdUI* pCmdUI);
    void OnUpdateCopy(CCmdUI* pCmdUI);
    void OnUpdateStatePane(CCmdUI* pCmdUI);
    void OnUpdateLastRunPane(CCmdUI* pCmdUI);

    // The questions and reports of the commands, apart so that they read as the user sees them.
    virtual bool AskKeepExistingData();
    virtual void ReportError(const char* pszText);

private:
    void UpdateSummaryPad();
    void UpdateStatusPad();
    void Layout();
    // Sends the set (request 1, or 2 without the clean-up); a refusal is reported and the set
    // read again. True when the engine took it.
    bool SendSet(const CStaticProperties& props, bool bCleanup);
    void ReadSetAgain();
    bool SendRequestChecked(int nCommand, const CBackupFilter& filter);
    void SetReloadTimer(UINT nMilliseconds);
    void SetNewSetConfigured();
    // The set's present place holds copies that it stored there: only then can a move leave
    // backups behind, and only then is the user asked whether to keep them.
    bool HoldsCopies();
    // The program is on its way out (the engine went, the frame closes): a command that comes
    // back from a question goes no further.
    bool IsClosing() const;
    // With an empty set at the start: the engine's error, when it reports one.
    void ReportEngineStartProblem();

    CEngineClient* m_pClient;
    CPaneStack m_wndPanes;
    COperationStatusDlg m_wndStatus;
    CLogView m_wndLog;
    CBackupSetView m_wndSetView;
    CTaskPanel m_wndTasks;
    BOOL m_bSummaryPad = TRUE;
    int m_nSummaryGroup = -1;
    int m_nStatusGroup = -1;
    // A wizard or the Properties sheet runs: a second one would edit the same set.
    bool m_bSheetRunning = false;
    // Whether the engine answered when the pads and the status bar were last brought up to date.
    bool m_bShownReachable = false;
};
