#include "gui/wizard/RestoringPage.h"

#include "foundation/AppPaths.h"
#include "gui/app/EngineClient.h"
#include "gui/app/OperationStatusPoller.h"
#include "gui/controls/UxTheme.h"
#include "gui/wizard/BackupWizard.h"
#include "gui/wizard/EngineOperationWatch.h"
#include "gui/wizard/LoggedFailure.h"
#include "gui/wizard/RestoringPageIds.h"
#include "ui/FileDialog.h"
#include "ui/Gdi.h"

namespace
{
const UINT_PTR kPollTimer = 1;
const UINT kPollMilliseconds = 1000;
const COLORREF kFailedBarColor = RGB(200, 48, 40);
const COLORREF kStoppedBarColor = RGB(224, 176, 0);
} // namespace

BEGIN_MESSAGE_MAP(CRestoringPage, CWizardPage)
    ON_WM_TIMER()
    ON_EN_CHANGE(IDC_RESTORING_LOG, OnLogRead)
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
    m_progress.SetRange32(0, 100);
    CreateLogView();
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
    m_logView.NotifyParentOfReads();
    m_logView.StartTail();
    m_logView.SetFocus();
    // The restore's own lines: those of the download before it stay out.
    m_logView.OpenFrom(GetLogFilePath().c_str(), m_pWatch->GetLogStart());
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

// A state read after each lines the view shows is never older than they are.
void CRestoringPage::OnLogRead()
{
    if (m_pWatch->HasStarted() && !m_bReadingEnd)
        PollStatus();
}

// The engine logs how a restore ended before it reports the end. The end (its state, the full bar,
// Finish) shows once the log has shown what was written by then: until that the page shows the
// restore running, so that the page and its log never tell two stories.
bool CRestoringPage::HasLogCaughtUp()
{
    m_bReadingEnd = true;
    m_logView.Poll();
    m_bReadingEnd = false;
    return !m_logView.IsCatchingUp();
}

void CRestoringPage::PollStatus()
{
    const bool bEnded = m_pWatch->Poll() && HasLogCaughtUp();
    const COperationStatus& status = m_pWatch->GetStatus();
    // Until this restore shows, the status is still that of the operation before it.
    if (bEnded || (!m_pWatch->HasEnded() && !IsIdleEngineState(status.nState)))
    {
        m_strDescription = status.strStatus.c_str();
        if (bEnded && status.nState == OPERATION_ERROR)
            m_strDescription += ReadFailureReason().c_str();
        m_strState = GetOperationStateText(status.nState);
        m_progress.SetPos((int)(status.dProgress * 100));
        ShowOutcome(bEnded ? status.nState : OPERATION_RESTORE);
        UpdateData(FALSE);
        if (bEnded)
            FitDescription();
    }
    ShowRunning(!bEnded);
}

// The reason of a failed restore is in the log, above one line for every file that was not
// restored after it: the page says it below the engine's "finished with errors", where it is seen
// at the end without scrolling the log. A line break and the reason; empty when no error names one.
std::string CRestoringPage::ReadFailureReason() const
{
    CLoggedFailure failure(GetLogFilePath());
    failure.MarkAt(0);
    const std::string strReason = failure.ReadFirstNamedReason("Restore started.");
    return strReason.empty() ? std::string() : "\r\n" + strReason;
}

// The description shows whole: a text longer than its lines takes room from the log below it.
void CRestoringPage::FitDescription()
{
    HWND hDescription = GetItemHwnd(IDC_RESTORING_DESCRIPTION);
    if (hDescription == nullptr || m_logView.m_hWnd == nullptr)
        return;
    CRect rcText;
    ::GetWindowRect(hDescription, &rcText);
    ScreenToClient(&rcText);
    CRect rcNeeded(0, 0, rcText.Width(), 0);
    {
        CClientDC dc(this);
        CGdiSelection font(dc.m_hDC, (HGDIOBJ)::SendMessageA(hDescription, WM_GETFONT, 0, 0));
        ::DrawTextA(dc.m_hDC, (const char*)m_strDescription, -1, &rcNeeded, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    }
    const int nGrow = rcNeeded.Height() - rcText.Height();
    CRect rcLog;
    m_logView.GetWindowRect(&rcLog);
    ScreenToClient(&rcLog);
    // The log keeps a few lines of its own.
    if (nGrow <= 0 || rcLog.Height() - nGrow < rcLog.Height() / 3)
        return;
    ::SetWindowPos(hDescription, nullptr, 0, 0, rcText.Width(), rcNeeded.Height(), SWP_NOMOVE | SWP_NOZORDER);
    for (HWND hBelow = ::GetWindow(hDescription, GW_HWNDNEXT); hBelow != nullptr;
         hBelow = ::GetWindow(hBelow, GW_HWNDNEXT))
    {
        CRect rcBelow;
        ::GetWindowRect(hBelow, &rcBelow);
        ScreenToClient(&rcBelow);
        if (rcBelow.top < rcText.bottom)
            continue;
        const bool bLog = hBelow == m_logView.m_hWnd;
        ::SetWindowPos(hBelow, nullptr, rcBelow.left, rcBelow.top + nGrow, rcBelow.Width(),
                       bLog ? rcBelow.Height() - nGrow : rcBelow.Height(), SWP_NOZORDER);
    }
    Invalidate();
}

// A bar filled to its end in the style's colour would look like success whatever the end was. The
// styles draw the bar in their own colour, so a failed or stopped end leaves the style (a name
// that no style has: an empty one does not leave it everywhere).
void CRestoringPage::ShowOutcome(int nState)
{
    COLORREF crBar = CLR_DEFAULT;
    if (nState == OPERATION_ERROR)
        crBar = kFailedBarColor;
    else if (nState == OPERATION_CANCELED)
        crBar = kStoppedBarColor;
    if (crBar == CLR_DEFAULT || m_bOutcomeShown)
        return;
    m_bOutcomeShown = true;
    g_UxTheme.SetWindowTheme(m_progress.m_hWnd, L" ", L" ");
    m_progress.SendMsg(PBM_SETBARCOLOR, 0, crBar);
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
