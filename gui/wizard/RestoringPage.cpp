#include "gui/wizard/RestoringPage.h"

#include "foundation/AppPaths.h"
#include "gui/app/EngineClient.h"
#include "gui/app/OperationStatusPoller.h"
#include "gui/wizard/BackupWizard.h"
#include "gui/wizard/EngineOperationWatch.h"
#include "gui/wizard/RestoringPageIds.h"
#include "ui/FileDialog.h"

namespace
{
const UINT_PTR kPollTimer = 1;
const UINT kPollMilliseconds = 1000;
} // namespace

BEGIN_MESSAGE_MAP(CRestoringPage, CWizardPage)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CRestoringPage::CRestoringPage(CEngineOperationWatch* pWatch)
    : CWizardPage(IDD_RESTORING_PAGE, PSWIZB_BACK | PSWIZB_FINISH), m_pWatch(pWatch)
{
}

void CRestoringPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_RESTORING_PROGRESS, m_progress);
    DDX_Text(pDX, IDC_RESTORING_STATE, m_strState);
    DDX_Text(pDX, IDC_RESTORING_DESCRIPTION, m_strDescription);
}

BOOL CRestoringPage::OnInitDialog()
{
    m_strState = "Restoring...";
    m_strDescription = "Restore started.";
    CWizardPage::OnInitDialog();
    CreateLogView();
    m_progress.SetRange32(0, 100);
    return FALSE;
}

// The log view is created in place of the template's frame.
void CRestoringPage::CreateLogView()
{
    HWND hFrame = GetItemHwnd(IDC_RESTORING_LOG);
    CRect rect;
    ::GetWindowRect(hFrame, &rect);
    ScreenToClient(&rect);
    ::DestroyWindow(hFrame);
    m_logView.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                         ES_AUTOHSCROLL | ES_READONLY,
                     rect, this, IDC_RESTORING_LOG);
    m_logView.StartTail();
    m_logView.SetFocus();
    m_logView.Open(GetLogFilePath().c_str());
}

BOOL CRestoringPage::OnSetActive()
{
    CWizardPage::OnSetActive();
    GetSheet()->SetWizardButtons(PSWIZB_DISABLEDFINISH);
    GetSheet()->SetItemText(IDCANCEL, "Stop");
    PollStatus();
    SetTimer(kPollTimer, kPollMilliseconds);
    return TRUE;
}

void CRestoringPage::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kPollTimer)
        PollStatus();
    Default();
}

void CRestoringPage::PollStatus()
{
    const bool bEnded = m_pWatch->Poll();
    const COperationStatus& status = m_pWatch->GetStatus();
    // Until this restore shows, the status is still that of the operation before it.
    if (bEnded || !IsIdleEngineState(status.nState))
    {
        m_strDescription = status.strStatus.c_str();
        m_strState = GetOperationStateText(status.nState);
        m_progress.SetPos((int)(status.dProgress * 100));
        UpdateData(FALSE);
    }
    ShowRunning(!bEnded);
}

void CRestoringPage::ShowRunning(bool bRunning)
{
    GetSheet()->SetWizardButtons(bRunning ? PSWIZB_DISABLEDFINISH : PSWIZB_FINISH);
    if (HWND hStop = GetSheet()->GetItemHwnd(IDCANCEL))
        ::EnableWindow(hStop, bRunning);
}

BOOL CRestoringPage::OnQueryCancel()
{
    if (m_pWatch->HasEnded())
        return TRUE;
    return AppMessageBox("Restore is not complete.\nAre you sure you want to stop restore process?",
                         MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

void CRestoringPage::OnCancel()
{
    if (!m_pWatch->HasEnded())
    {
        bool bStopped = false;
        SendKernelRequest(GetSheet()->m_pClient->m_channel, KernelCommand::StopBackup, true, bStopped);
    }
    CWizardPage::OnCancel();
}
