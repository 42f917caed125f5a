#include "gui/app/MainView.h"

#include "engine/SettingsChange.h"
#include "foundation/AppPaths.h"
#include "foundation/Tracer.h"
#include "gui/app/InfoMessageDlg.h"
#include "gui/app/InfoMessageDlgIds.h"
#include "gui/app/LogLineParser.h"
#include "gui/app/MainFrame.h"
#include "gui/app/MainFrameIds.h"
#include "gui/app/MainViewIds.h"
#include "gui/app/StatusPads.h"
#include "gui/app/DisplayFormat.h"
#include "gui/app/OperationStatusDlgIds.h"
#include "gui/controls/ContextMenu.h"
#include "gui/controls/MenuXP.h"
#include "gui/controls/ThemeManager.h"
#include "gui/wizard/BackupWizard.h"
#include "gui/wizard/CommittedSet.h"
#include "gui/wizard/FilePickers.h"
#include "gui/wizard/SourceCommands.h"
#include "gui/wizard/SourceMenusIds.h"
#include "gui/wizard/WizardIds.h"
#include "model/RegistryValue.h"
#include "ui/CmdUI.h"
#include "ui/WinApp.h"

#include <cstdio>
#include <exception>
#include <string>

namespace
{
const UINT TASK_PANEL_ID = 555;
const UINT PANE_STACK_ID = 123;
const UINT LOG_VIEW_ID = 555;
const int LOG_PANE_HEIGHT = 130;
const UINT RELOAD_AFTER_MS = 1000;
const DWORD LOG_VIEW_STYLE = WS_CHILD | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                             ES_READONLY | ES_WANTRETURN;
const int TASK_PANEL_LEFT = 4;
const int TASK_PANEL_TOP = 5;
const int TASK_PANEL_WIDTH = 197;
const int PANES_LEFT_WITH_TASKS = 200;
const int FRAME_CORNER = 23;

const char kMainKey[] = "Settings\\Main";
const char kPanesKey[] = "Settings\\Mdi";
const char kLogKey[] = "Settings\\Log";
const char kViewKey[] = "Settings\\View";
const char kConfigFilter[] = "Vaultkeep Configuration Files (*.vkc)\0*.vkc\0All Files\0*.*\0";

// Clears the flag when the scope ends, also by an exception.
class CRunningScope
{
public:
    explicit CRunningScope(bool& bRunning) : m_bRunning(bRunning) { m_bRunning = true; }
    ~CRunningScope() { m_bRunning = false; }
    CRunningScope(const CRunningScope&) = delete;
    CRunningScope& operator=(const CRunningScope&) = delete;

private:
    bool& m_bRunning;
};

// The committed parts of a sheet: destination, options, source, schedule and actions.
CStaticProperties CommittedParts(const CBackupWizard& wizard, const CStaticProperties& present)
{
    CStaticProperties props = present;
    const CStaticProperties committed = wizard.GetCommitted();
    props.host = committed.host;
    props.config = committed.config;
    props.source = committed.source;
    props.schedule = committed.schedule;
    props.actions = committed.actions;
    return props;
}

std::string FailureText(const char* pszWhat, ErrorID nResult)
{
    return std::string(pszWhat) + "\nReason: " + GetErrorText(nResult);
}

SelectionOffer OfferOf(CBackupSetView& view)
{
    if (view.IsSelectionMissingLocally())
        return SelectionOffer::Restore;
    if (view.CanBackupSelection())
        return SelectionOffer::Backup;
    return SelectionOffer::Nothing;
}
}   // namespace

BEGIN_MESSAGE_MAP(CMainView, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SETFOCUS()
ON_WM_INITMENUPOPUP()
ON_WM_MEASUREITEM()
ON_WM_DRAWITEM()
ON_WM_MENUCHAR()
ON_COMMAND(ID_FILE_BACKUP, OnBackupAll)
ON_UPDATE_COMMAND_UI(ID_FILE_BACKUP, OnUpdateWhenIdle)
ON_COMMAND(ID_FILE_STOP, OnStop)
ON_UPDATE_COMMAND_UI(ID_FILE_STOP, OnUpdateWhenBusy)
ON_COMMAND(ID_FILE_PROPERTIES, OnBackupProperties)
ON_UPDATE_COMMAND_UI(ID_FILE_PROPERTIES, OnUpdateProperties)
ON_COMMAND(ID_FILE_RESTORE, OnRestoreFromBackup)
ON_UPDATE_COMMAND_UI(ID_FILE_RESTORE, OnUpdateProperties)
ON_COMMAND(ID_VIEW_REFRESH, OnRefresh)
ON_UPDATE_COMMAND_UI(ID_VIEW_REFRESH, OnUpdateWhenReachable)
ON_COMMAND(ID_VIEW_SUMMARY_PAD, OnToggleSummaryPad)
ON_UPDATE_COMMAND_UI(ID_VIEW_SUMMARY_PAD, OnUpdateSummaryPad)
ON_COMMAND_RANGE(ID_LOG_BASIC, ID_LOG_FULL, OnLogDetail)
ON_UPDATE_COMMAND_UI_RANGE(ID_LOG_BASIC, ID_LOG_FULL, OnUpdateLogDetail)
ON_COMMAND(ID_LOG_CLEAR, OnClearLog)
ON_COMMAND(ID_EDIT_COPY, OnCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateCopy)
ON_COMMAND(ID_TOOLS_SAVE_CONFIG, OnSaveConfiguration)
ON_COMMAND(ID_TOOLS_LOAD_CONFIG, OnLoadConfiguration)
ON_UPDATE_COMMAND_UI(ID_TOOLS_LOAD_CONFIG, OnUpdateWhenIdle)
ON_COMMAND(ID_ADD_TO_BACKUP_MENU, OnAddToBackup)
ON_UPDATE_COMMAND_UI(ID_ADD_TO_BACKUP_MENU, OnUpdateAddSource)
ON_COMMAND_RANGE(ID_ADD_FOLDER, ID_ADD_PROFILE, OnAddSource)
ON_UPDATE_COMMAND_UI_RANGE(ID_ADD_FOLDER, ID_ADD_PROFILE, OnUpdateAddSource)
ON_COMMAND_RANGE(ID_ADD_REGISTRY_KEY, ID_ADD_OUTLOOK_EXPRESS, OnAddSource)
ON_UPDATE_COMMAND_UI_RANGE(ID_ADD_REGISTRY_KEY, ID_ADD_OUTLOOK_EXPRESS, OnUpdateAddSource)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_STATE, OnUpdateStatePane)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_LAST_RUN, OnUpdateLastRunPane)
END_MESSAGE_MAP()

CMainView::CMainView(CEngineClient* pClient) : m_pClient(pClient), m_wndStatus(nullptr)
{
}

CMainView::~CMainView()
{
    if (m_pClient != nullptr)
        m_pClient->SetLossListener(nullptr);
}

BOOL CMainView::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CWnd::PreCreateWindow(cs))
        return FALSE;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    cs.style &= ~WS_BORDER;
    cs.lpszClass = RegisterWindowClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                                       (HBRUSH)(COLOR_WINDOW + 1));
    return TRUE;
}

BOOL CMainView::OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo)
{
    if (m_wndPanes.m_hWnd != nullptr && m_wndPanes.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

int CMainView::OnCreate(LPCREATESTRUCTA pCreate)
{
    TRACED_OPERATION("int CMainView::OnCreate(LPCREATESTRUCTA pCreate)");
    if (CWnd::OnCreate(pCreate) == -1)
        return -1;
    CMenuXP::SetXPLook(this, TRUE);
    if (!m_wndTasks.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, TASK_PANEL_ID))
        return -1;
    m_wndTasks.SetImage(IDB_TASK_LOGO);
    m_nSummaryGroup = m_wndTasks.AddGroup("Backup Summary");
    m_nStatusGroup = m_wndTasks.AddGroup("Backup Status");

    if (!m_wndSetView.Create(this, m_pClient) || !m_wndPanes.Create(&m_wndSetView, this, PANE_STACK_ID))
        return -1;
    if (!m_wndStatus.Create(IDD_OPERATION_STATUS, &m_wndPanes))
        return -1;
    m_wndStatus.StartPolling(m_pClient, this);
    m_pClient->SetLossListener(this);

    if (!m_wndLog.Create(LOG_VIEW_STYLE, CRect(0, 0, 0, 0), &m_wndPanes, LOG_VIEW_ID))
        return -1;
    m_wndLog.StartTail();
    m_wndLog.OpenLater(GetLogFilePath().c_str());
    m_wndPanes.AddPane(&m_wndLog, LOG_PANE_ID, LOG_PANE_HEIGHT, "Backup Log");
    UpdatePads();

    if (m_pClient->m_props.source.IsEmpty())
    {
        ReportEngineStartProblem();
        RunNewSetWizard();
    }
    return 0;
}

// An engine that could not read its settings starts with an empty set and says in its status
// where it kept the file: the user reads that before the wizard offers a new set.
void CMainView::ReportEngineStartProblem()
{
    const COperationStatus& status = GetStatus();
    if (status.nState == OPERATION_ERROR && !status.strStatus.empty())
        ReportError(status.strStatus.c_str());
}

bool CMainView::IsEngineIdle() const
{
    // An engine whose last poll failed is not idle: what it would do with a request is unknown.
    return m_wndStatus.GetPoller().IsEngineIdle();
}

bool CMainView::IsEngineBusy() const
{
    return m_wndStatus.GetPoller().IsEngineBusy();
}

bool CMainView::IsEngineReachable() const
{
    return m_wndStatus.GetPoller().GetLastPollResult() == ERR_OK;
}

bool CMainView::IsStateKnown() const
{
    return m_wndStatus.GetPoller().IsStateKnown();
}

void CMainView::Layout()
{
    if (m_wndPanes.m_hWnd == nullptr)
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    CRect rcPanes = rcClient;
    if (m_bSummaryPad)
        rcPanes.left = PANES_LEFT_WITH_TASKS;
    rcPanes.DeflateRect(5, 6, 5, 5);
    m_wndPanes.MoveWindow(&rcPanes, TRUE);
    if (m_bSummaryPad)
        m_wndTasks.MoveWindow(TASK_PANEL_LEFT, TASK_PANEL_TOP, TASK_PANEL_WIDTH, rcClient.bottom - TASK_PANEL_TOP, TRUE);
}

void CMainView::OnSize(UINT, int, int)
{
    Default();
    Layout();
}

BOOL CMainView::OnEraseBkgnd(CDC* pDC)
{
    PaintBackground(pDC);
    return TRUE;
}

// The bands around the panes and the task panel, and the frame around the panes. The children's
// rectangles are left out: without WS_CLIPCHILDREN the fill would cover them.
void CMainView::PaintBackground(CDC* pDC)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    const int nSaved = pDC->SaveDC();
    for (CWnd* pChild : {static_cast<CWnd*>(&m_wndPanes), static_cast<CWnd*>(&m_wndTasks)})
    {
        if (pChild->m_hWnd == nullptr || !pChild->IsWindowVisible())
            continue;
        CRect rcChild;
        pChild->GetWindowRect(&rcChild);
        ScreenToClient(&rcChild);
        pDC->ExcludeClipRect(&rcChild);
    }
    pDC->FillSolidRect(&rcClient, GetThemeBkColor());
    pDC->RestoreDC(nSaved);

    CRect rcBorder = rcClient;
    if (m_bSummaryPad)
        rcBorder.left = PANES_LEFT_WITH_TASKS;
    rcBorder.DeflateRect(4, 5, 4, 4);
    CBrush brush;
    brush.CreateSolidBrush(GetThemeBorderColor());
    const int nFrameSaved = pDC->SaveDC();
    pDC->ExcludeClipRect(CRect(rcBorder.right - FRAME_CORNER, rcBorder.top, rcBorder.right, rcBorder.top + FRAME_CORNER));
    pDC->FrameRect(&rcBorder, &brush);
    pDC->RestoreDC(nFrameSaved);
    CRect rcTopLine = rcClient;
    rcTopLine.InflateRect(1, 0, 1, 1);
    pDC->FrameRect(&rcTopLine, &brush);
}

void CMainView::OnPaint()
{
    // Painted here as well as on erasing: the paint below validates without BeginPaint, so no
    // WM_ERASEBKGND comes with it, and the bands would show what the display held before (black
    // at first, old log lines after a layout change).
    {
        CClientDC dc(this);
        PaintBackground(&dc);
    }
    // The view's own area only: without WS_CLIPCHILDREN a plain validation also takes the
    // children's pending paints, and an owner-drawn button or the log then never draws.
    RedrawWindow(nullptr, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

void CMainView::OnSetFocus(CWnd*)
{
    Default();
    if (m_wndSetView.m_hWnd != nullptr)
        m_wndSetView.SetFocus();
}

void CMainView::OnInitMenuPopup(CMenu* pPopup, UINT nIndex, BOOL bSysMenu)
{
    CWnd::OnInitMenuPopup(pPopup, nIndex, bSysMenu);
    CMenuXP::SetOwnerDraw(this, pPopup->m_hMenu, CMenuXP::HasXPLook(this) ? TRUE : FALSE, FALSE);
}

void CMainView::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT pMeasure)
{
    CMenuXP::OnMeasureItem(this, nIDCtl, pMeasure);
}

void CMainView::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT pDraw)
{
    CMenuXP::OnDrawItem(this, nIDCtl, pDraw);
}

LRESULT CMainView::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu)
{
    return CMenuXP::OnMenuChar(this, nChar, nFlags, pMenu);
}

// ---- the status path

void CMainView::OnStateChanged(int nOldState, int nNewState)
{
    PostMsg(WM_STATE_CHANGED, (WPARAM)nOldState, (LPARAM)nNewState);
}

// The engine writes a step's log line before it reports the step: read up to the log's end after
// the answer came, the log shows at least what the answer names when the pads, the log's caption
// and the title show it.
void CMainView::OnAnswerComing()
{
    if (m_wndLog.m_hWnd != nullptr)
        m_wndLog.CatchUp();
}

void CMainView::OnEngineLost()
{
    // The pads, the status bar and the commands say at once that the engine is gone (and that an
    // operation it ran is over), while the "Connection Closed" dialog waits: its loop has no idle
    // moments that would update them. Nothing here asks the engine.
    m_wndStatus.MarkEngineLost();
    if (m_hWnd != nullptr)
        UpdatePads();
}

LRESULT CMainView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_STATE_CHANGED)
    {
        m_wndSetView.SetEngineBusy(!IsEngineIdle());
        // An idle engine is told of only when an operation ran: its records are new too.
        if (wParam != (WPARAM)lParam || IsEngineIdle())
            ReloadSetView();
        if (GetStatus().nState == OPERATION_REFRESH)
            SetReloadTimer(RELOAD_AFTER_MS);
        UpdatePads();
    }
    // The pads' links follow the commands' states as the toolbar's buttons do, at the same time.
    if (message == WM_IDLEUPDATECMDUI && m_wndTasks.m_hWnd != nullptr)
    {
        m_wndTasks.UpdateLinkStates();
        // An engine that answers again after it was lost (its state may read as before): the
        // status bar and the pads say so.
        if (IsEngineReachable() != m_bShownReachable)
            UpdatePads();
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CMainView::UpdatePads()
{
    UpdateSummaryPad();
    UpdateStatusPad();
    m_wndTasks.Refresh();
    // While an operation runs, its Stop stays in view in a panel too low for both pads.
    if (IsEngineBusy())
        m_wndTasks.ScrollIntoView(ID_BACKUP_STOP);
}

void CMainView::UpdateSummaryPad()
{
    FillSummaryPad(m_wndTasks, m_nSummaryGroup, GetStatus(), m_pClient->m_props);
}

void CMainView::UpdateStatusPad()
{
    const StatusPadCaptions captions =
        IsStateKnown() ? FillStatusPad(m_wndTasks, m_nStatusGroup, GetStatus(), OfferOf(m_wndSetView))
                       : FillUnknownStatusPad(m_wndTasks, m_nStatusGroup);
    m_bShownReachable = IsEngineReachable();
    if (CMainFrame* pFrame = dynamic_cast<CMainFrame*>(GetParent()))
    {
        pFrame->SetStateTitle(captions.strTitleState.empty() ? nullptr : captions.strTitleState.c_str());
        pFrame->RefreshIdleMessage();
    }
    // The status bar's state follows here too: a dialog's or wizard's own loop (a restore runs
    // under its wizard) has no idle moments of the application's that would update it.
    if (CWinApp* pApp = GetApp())
        pApp->UpdateCommandItems();
    m_wndPanes.SetPaneCaption(LOG_PANE_ID, captions.strLogCaption.c_str());
}

void CMainView::OnUpdateStatePane(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(
        (std::string("State: ") + (IsStateKnown() ? GetOperationStateText(GetStatus().nState) : kUnknownStateText))
            .c_str());
}

void CMainView::OnUpdateLastRunPane(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(("Last Run: " + FormatSystemTime(GetStatus().stFinish)).c_str());
}

// ---- requests

void CMainView::ReportError(const char* pszText)
{
    GetApp()->MsgBox(pszText, MB_OK | MB_ICONERROR, GetTopLevelParent()->m_hWnd);
}

bool CMainView::AskKeepExistingData()
{
    return GetApp()->MsgBox("Backup Destination was changed.\nWould you like to keep existing backup data at previous "
                            "location?",
                            MB_YESNO | MB_ICONQUESTION, GetTopLevelParent()->m_hWnd) == IDYES;
}

bool CMainView::SendRequestChecked(int nCommand, const CBackupFilter& filter)
{
    bool bStarted = false;
    ErrorID nResult = SendKernelRequest(m_pClient->m_channel, nCommand, filter, bStarted);
    if (nResult == ERR_OK && !bStarted)
        nResult = ERR_CANCELLED;
    if (nResult == ERR_OK || m_pClient->IsLeaving())
        return nResult == ERR_OK;
    const char* pszWhat = nCommand == KernelCommand::StartBackup ? "The backup was not started."
                                                                 : "The backup set was not refreshed.";
    ReportError(FailureText(pszWhat, nResult).c_str());
    return false;
}

bool CMainView::SendSet(const CStaticProperties& props, bool bCleanup)
{
    const ErrorID nResult = SendCommittedSet(*m_pClient, props, bCleanup);
    if (nResult == ERR_OK)
        return true;
    if (!m_pClient->IsLeaving())
        ReportError(DescribeSendFailure(nResult));
    ReadSetAgain();
    return false;
}

void CMainView::ReadSetAgain()
{
    CStaticProperties props;
    if (SendKernelRequest(m_pClient->m_channel, KernelCommand::GetProperties, true, props) == ERR_OK)
        m_pClient->m_props = props;
    ReloadSetView();
    UpdatePads();
}

void CMainView::ReloadSetView()
{
    m_wndSetView.Reload();
}

void CMainView::SetReloadTimer(UINT nMilliseconds)
{
    m_wndSetView.SetReloadTimer(nMilliseconds);
}

void CMainView::OnUpdateWhenIdle(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsEngineIdle());
}

void CMainView::OnUpdateWhenReachable(CCmdUI* pCmdUI)
{
    // A refresh, or the reload of the listing while busy, needs an engine that answers.
    pCmdUI->Enable(IsEngineReachable());
}

void CMainView::OnUpdateWhenBusy(CCmdUI* pCmdUI)
{
    // Not for an engine that never answered: the pads show no operation that could be stopped.
    pCmdUI->Enable(IsEngineBusy());
}

void CMainView::OnUpdateProperties(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsEngineIdle() && !m_bSheetRunning);
}

void CMainView::OnUpdateAddSource(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsEngineIdle() && !m_bSheetRunning);
}

void CMainView::OnBackupAll()
{
    TRACED_OPERATION("void CMainView::OnBackupAll()");
    SendRequestChecked(KernelCommand::StartBackup, CBackupFilter());
    SetReloadTimer(RELOAD_AFTER_MS);
}

void CMainView::OnStop()
{
    TRACED_OPERATION("void CMainView::OnStop()");
    bool bStopped = false;
    const ErrorID nResult = SendKernelRequest(m_pClient->m_channel, KernelCommand::StopBackup, true, bStopped);
    if (nResult != ERR_OK && !m_pClient->IsLeaving())
        ReportError(FailureText("The operation was not stopped.", nResult).c_str());
}

void CMainView::OnRefresh()
{
    TRACED_OPERATION("void CMainView::OnRefresh()");
    if (!IsEngineIdle())
    {
        SetReloadTimer(0);
        return;
    }
    SendRequestChecked(KernelCommand::Refresh, CBackupFilter());
    SetReloadTimer(RELOAD_AFTER_MS);
}

void CMainView::OnBackupProperties()
{
    TRACED_OPERATION("void CMainView::OnBackupProperties()");
    if (m_bSheetRunning)
        return;
    {
        CRunningScope running(m_bSheetRunning);
        CBackupWizard wizard(IDS_BACKUP_PROPERTIES, m_pClient, false, nullptr);
        if (wizard.RunPropertiesSheet())
        {
            const CStaticProperties props = CommittedParts(wizard, m_pClient->m_props);
            // Only a new place can leave data behind; new credentials reach the same place.
            const bool bKeep = !IsSameDestination(m_pClient->m_props.host, props.host) && HoldsCopies() &&
                               AskKeepExistingData();
            // The question was ended by a close (the engine went away): nothing is sent.
            if (IsClosing())
                return;
            if (SendSet(props, !bKeep))
            {
                ReloadSetView();
                SetReloadTimer(RELOAD_AFTER_MS);
            }
        }
    }
    UpdatePads();
}

// The engine's record tells, whatever ran or was cut before; when it cannot be asked, the user is.
bool CMainView::HoldsCopies()
{
    bool bHolds = true;
    return SendKernelRequest(m_pClient->m_channel, KernelCommand::HoldsCopies, true, bHolds) != ERR_OK || bHolds;
}

bool CMainView::IsClosing() const
{
    const CFrameWnd* pFrame = dynamic_cast<const CFrameWnd*>(GetParent());
    return m_pClient->IsLeaving() || ::IsWindow(m_hWnd) == FALSE || (pFrame != nullptr && pFrame->IsClosePending());
}

void CMainView::RunNewSetWizard()
{
    TRACED_OPERATION("void CMainView::RunNewSetWizard()");
    if (m_bSheetRunning)
        return;
    {
        CRunningScope running(m_bSheetRunning);
        CBackupWizard wizard(IDS_BACKUP_PROPERTIES, m_pClient, true, nullptr);
        if (wizard.RunNewSetWizard() && SendSet(CommittedParts(wizard, m_pClient->m_props), true))
        {
            ReloadSetView();
            // The restore branch leaves a set without items: a backup of it would only be refused,
            // and the summary pad says how to fill it.
            if (!m_pClient->m_props.source.IsEmpty())
                SetNewSetConfigured();
        }
    }
    UpdatePads();
}

// The restore wizard sends its own requests and commits nothing to the set.
void CMainView::OnRestoreFromBackup()
{
    TRACED_OPERATION("void CMainView::OnRestoreFromBackup()");
    if (m_bSheetRunning)
        return;
    {
        CRunningScope running(m_bSheetRunning);
        CBackupWizard wizard(IDS_BACKUP_PROPERTIES, m_pClient, true, nullptr);
        wizard.RunRestoreWizard();
    }
    UpdatePads();
}

void CMainView::SetNewSetConfigured()
{
    if (CMainFrame* pFrame = dynamic_cast<CMainFrame*>(GetMainWnd()))
        pFrame->SetNewSetConfigured();
}

void CMainView::OnLoadConfiguration()
{
    TRACED_OPERATION("void CMainView::OnLoadConfiguration()");
    std::string strPath;
    if (!BrowseForFile(false, this, "Load Vaultkeep Configuration", nullptr, nullptr, kConfigFilter, "vkc", &strPath))
        return;
    bool bImported = false;
    ErrorID nResult = SendKernelRequest(m_pClient->m_channel, KernelCommand::Import, strPath, bImported);
    if (nResult == ERR_OK)
    {
        // The client's copy changes only with the engine's whole answer.
        CStaticProperties props;
        nResult = SendKernelRequest(m_pClient->m_channel, KernelCommand::GetProperties, true, props);
        if (nResult == ERR_OK)
            m_pClient->m_props = props;
    }
    if (nResult == ERR_OUTSIDE_DESTINATION)
    {
        // The engine's status names the name that it refused.
        COperationStatus status;
        if (SendKernelRequest(m_pClient->m_channel, KernelCommand::GetStatus, true, status) == ERR_OK &&
            status.nState == OPERATION_ERROR && !status.strStatus.empty())
            ReportError(("Error loading configuration.\n" + status.strStatus).c_str());
        else
            ReportError(FailureText("Error loading configuration.", nResult).c_str());
    }
    else if (nResult != ERR_OK)
        ReportError(FailureText("Error loading configuration.", nResult).c_str());
    ReloadSetView();
    UpdatePads();
}

void CMainView::OnSaveConfiguration()
{
    TRACED_OPERATION("void CMainView::OnSaveConfiguration()");
    std::string strPath;
    if (!BrowseForFile(true, this, "Save Vaultkeep Configuration", nullptr, nullptr, kConfigFilter, "vkc", &strPath))
        return;
    bool bExported = false;
    const ErrorID nResult = SendKernelRequest(m_pClient->m_channel, KernelCommand::Export, strPath, bExported);
    if (nResult != ERR_OK)
        ReportError(FailureText("Error saving configuration.", nResult).c_str());
}

void CMainView::OnAddToBackup()
{
    // The link's rectangle comes in screen coordinates already.
    CRect rcLink;
    if (!m_wndTasks.GetItemRect(ID_ADD_TO_BACKUP_MENU, &rcLink))
        return;
    CPoint ptMenu(rcLink.left, rcLink.bottom);
    TrackContextMenu(this, this, &ptMenu, IDR_ADD_TO_BACKUP, FALSE);
}

void CMainView::OnAddSource(UINT nID)
{
    TRACED_OPERATION("void CMainView::OnAddSource(UINT nID)");
    // The sources are added to a copy: the client's set changes only when the engine took it.
    CStaticProperties props = m_pClient->m_props;
    bool bAdded = false;
    switch (nID)
    {
    case ID_ADD_FOLDER: bAdded = AddFolderToSource(props.source); break;
    case ID_ADD_FILES: bAdded = AddFilesToSource(props.source); break;
    case ID_ADD_PROFILE: bAdded = AddWindowsProfileToSource(props.source); break;
    case ID_ADD_REGISTRY_KEY: bAdded = AddRegistryKeyToSource(props.source); break;
    case ID_ADD_ICQ: bAdded = AddIcqToSource(props.source); break;
    case ID_ADD_OUTLOOK: bAdded = AddOutlookToSource(props.source); break;
    case ID_ADD_OUTLOOK_EXPRESS: bAdded = AddOutlookExpressToSource(props.source); break;
    default: break;
    }
    // A picker ended by the close (the engine went away) chose nothing, whatever it showed.
    if (bAdded && !IsClosing() && SendSet(props, true))
        ApplySourceChange();
}

void CMainView::ApplySourceChange()
{
    // The engine refreshes a set it was sent by itself; a second request would find it busy
    // with that refresh and be refused.
    ReloadSetView();
    SetReloadTimer(RELOAD_AFTER_MS);
}

void CMainView::ShowSetChangedElsewhere()
{
    ReloadSetView();
    SetReloadTimer(RELOAD_AFTER_MS);
    UpdatePads();
}

// ---- the log pane and the view's own settings

void CMainView::OnLogDetail(UINT nID)
{
    m_wndLog.SetDetail((int)(nID - ID_LOG_BASIC));
    m_wndLog.Reset(true);
    CInfoMessageDlg message(IDS_LOG_DETAIL_BASIC_CAPTION + (nID - ID_LOG_BASIC), nID);
}

void CMainView::OnUpdateLogDetail(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetRadio(m_wndLog.GetDetail() == (int)(pCmdUI->m_nID - ID_LOG_BASIC));
}

void CMainView::OnClearLog()
{
    m_wndLog.Close();
    HANDLE hFile = ::CreateFileA(GetLogFilePath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile != INVALID_HANDLE_VALUE)
        ::CloseHandle(hFile);
    m_wndLog.Open(GetLogFilePath().c_str());
}

void CMainView::OnCopy()
{
    m_wndLog.SendMsg(WM_COPY);
}

void CMainView::OnUpdateCopy(CCmdUI* pCmdUI)
{
    CHARRANGE range = {0, 0};
    m_wndLog.SendMsg(EM_EXGETSEL, 0, (LPARAM)&range);
    pCmdUI->Enable(range.cpMin != range.cpMax);
}

void CMainView::OnToggleSummaryPad()
{
    m_bSummaryPad = !m_bSummaryPad;
    m_wndTasks.ShowWindow(m_bSummaryPad ? SW_SHOW : SW_HIDE);
    Layout();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CMainView::OnUpdateSummaryPad(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_bSummaryPad ? 1 : 0);
}

void CMainView::LoadSettings()
{
    DWORD dwTasks = 0xFFFFFFFF;
    try
    {
        m_wndSetView.LoadState(kMainKey);
        m_wndPanes.LoadState(kPanesKey);
        DWORD dwDetail = 0;
        if (CRegistryValue(GetAppRegValue(kLogKey, "Detail")).ReadDword(dwDetail, 0xFFFFFFFF) &&
            dwDetail <= kLogDetailFull)
        {
            m_wndLog.SetDetail((int)dwDetail);
            m_wndLog.Reset(true);
        }
        dwTasks = CRegistryValue(GetAppRegValue(kViewKey, "Tasks"));
    }
    catch (const std::exception&)
    {
    }
    m_bSummaryPad = dwTasks != 0;
    if (!m_bSummaryPad)
    {
        m_wndTasks.ShowWindow(SW_HIDE);
        Layout();
    }
}

void CMainView::SaveSettings()
{
    try
    {
        m_wndSetView.SaveState(kMainKey);
        m_wndPanes.SaveState(kPanesKey);
        CRegistryValue(GetAppRegValue(kLogKey, "Detail")) = (DWORD)m_wndLog.GetDetail();
        CRegistryValue(GetAppRegValue(kViewKey, "Tasks")) = (DWORD)(m_bSummaryPad ? 1 : 0);
    }
    catch (const std::exception&)
    {
    }
}
