#pragma once
// The Restoring page: the restore that the Restore Data page started, its state, text, progress
// and log, with Stop, until it has ended and Finish closes the wizard. The end is the end of this
// restore, never the idle state the engine still shows from the operation before it.

#include "gui/app/LogView.h"
#include "gui/wizard/WizardPage.h"

#include "ui/CommonCtrls.h"

#include <string>

class CEngineOperationWatch;

class CRestoringPage : public CWizardPage
{
public:
    explicit CRestoringPage(CEngineOperationWatch* pWatch);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL Validate() override { return FALSE; }
    // While the restore runs: asks whether to stop it.
    BOOL OnQueryCancel() override;
    // Stops the restore.
    void OnCancel() override;

    void PollStatus();

    CString m_strState;
    CString m_strDescription;

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR nIDEvent);

private:
    void CreateLogView();
    void OnLogRead();
    // Reads what the log holds now; true when the view shows all of it.
    bool HasLogCaughtUp();
    // The bar's colour for the end in nState; a running or finished operation keeps the style's.
    void ShowOutcome(int nState);
    void ShowRunning(bool bRunning);
    std::string ReadFailureReason() const;
    void FitDescription();

    CLogView m_logView;
    CProgressCtrl m_progress;
    CEngineOperationWatch* m_pWatch;
    bool m_bOutcomeShown = false;
    bool m_bReadingEnd = false;
};
