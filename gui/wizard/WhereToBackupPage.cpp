// The transfer headers reach Winsock, which must come before the Windows headers.
#include <winsock2.h>

#include "gui/wizard/WhereToBackupPage.h"

#include "foundation/AppPaths.h"
#include "gui/app/EngineClient.h"
#include "gui/wizard/BackupWizard.h"
#include "gui/wizard/DestinationAvailability.h"
#include "gui/wizard/DestinationTable.h"
#include "gui/wizard/EngineOperationWatch.h"
#include "gui/wizard/FtpHostInfoDlgIds.h"
#include "gui/wizard/LanHostInfoDlgIds.h"
#include "gui/wizard/LoggedFailure.h"
#include "gui/wizard/SftpHostInfoDlgIds.h"
#include "gui/wizard/WhereToBackupPageIds.h"
#include "ui/FileDialog.h"

namespace
{
const LRESULT kWelcomePage = 105;
const LRESULT kRestoreDataPage = 118;
const char kNotAvailable[] = " - not available";

// A busy engine refuses a request with the code of a channel that is not open: only an engine
// that still answers for its state, and is not idle, is the busy one.
bool IsEngineBusy(CEngineClient* pClient)
{
    // The request fills this status, so its state is read only after ERR_OK.
    COperationStatus status;
    return SendKernelRequest(pClient->m_channel, KernelCommand::GetStatus, true, status) == ERR_OK &&
           !IsIdleEngineState(status.nState);
}
} // namespace

BEGIN_MESSAGE_MAP(CWhereToBackupPage, CWizardPage)
    ON_CBN_SELENDOK(IDC_WHERE_DESTINATION, OnDestinationChanged)
END_MESSAGE_MAP()

CWhereToBackupPage::CWhereToBackupPage(HostInfo* pHost, int* pMode)
    : CWizardPage(IDD_WHERE_PAGE, PSWIZB_BACK | PSWIZB_NEXT), m_pHost(pHost), m_nKind(pHost->nProtocol),
      m_dlgFtp(pMode, pHost), m_dlgLan(pMode, pHost), m_dlgSftp(pMode, pHost), m_pMode(pMode)
{
}

bool CWhereToBackupPage::IsKindAvailable(int nKind)
{
    return IsDestinationKindAvailable(nKind);
}

void CWhereToBackupPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_WHERE_DESTINATION, m_cbDestination);
}

BOOL CWhereToBackupPage::OnInitDialog()
{
    // The combo is measured just below, so it must be bound to its window by then.
    CWizardPage::OnInitDialog();
    CRect rcCombo;
    m_cbDestination.GetWindowRect(&rcCombo);
    // The combo's rectangle comes in screen coordinates, but the child pages are placed in this
    // page's client coordinates.
    ScreenToClient(&rcCombo);
    CRect rcPage;
    GetClientRect(&rcPage);
    const CRect rcChild(rcCombo.left, rcCombo.bottom + 10, rcCombo.right, rcPage.bottom - 5);
    const std::pair<CHostInfoDlgBase*, UINT> children[] = {
        {&m_dlgFtp, IDD_FTP_HOST_INFO}, {&m_dlgLan, IDD_LAN_HOST_INFO}, {&m_dlgSftp, IDD_SFTP_HOST_INFO}};
    // The three host pages take the same rectangle, from 10 pixels under the combo to 5 above the
    // page's bottom edge. They overlap completely, so ShowChildOf must leave at most one visible.
    for (const auto& child : children)
    {
        child.first->Create(child.second, this);
        child.first->MoveWindow(&rcChild);
    }
    ShowChildOf(m_pHost->nProtocol);
    return TRUE;
}

// The three FTP protocols share one host page. An unknown kind, such as the -1 of an empty combo,
// gives null, which callers have to check.
CHostInfoDlgBase* CWhereToBackupPage::GetChildOf(int nKind)
{
    switch (nKind)
    {
    case HostInfo::PROTOCOL_LOCAL: return &m_dlgLan;
    case HostInfo::PROTOCOL_SFTP: return &m_dlgSftp;
    case HostInfo::PROTOCOL_FTP:
    case HostInfo::PROTOCOL_FTP_IMPLICIT_SSL:
    case HostInfo::PROTOCOL_FTP_EXPLICIT_SSL: return &m_dlgFtp;
    default: return nullptr;
    }
}

std::string CWhereToBackupPage::ReadShownFolder(int nRowKind)
{
    CHostInfoDlgBase* pChild = GetChildOf(nRowKind);
    if (pChild == nullptr || pChild->m_hWnd == nullptr)
        return std::string();
    // The LAN page has a folder field with its own id; the FTP and SFTP pages share the other id.
    const int nFolderId = nRowKind == HostInfo::PROTOCOL_LOCAL ? IDC_LAN_FOLDER : IDC_HOST_FOLDER;
    return (const char*)pChild->GetItemText(nFolderId);
}

void CWhereToBackupPage::ShowChildOf(int nKind)
{
    CHostInfoDlgBase* pShown = GetChildOf(nKind);
    // The casts give the list a single pointer type, which the range loop needs to deduce it.
    // Pages without a window yet are passed over, and an unknown kind hides them all.
    for (CHostInfoDlgBase* pChild : {(CHostInfoDlgBase*)&m_dlgFtp, (CHostInfoDlgBase*)&m_dlgLan, (CHostInfoDlgBase*)&m_dlgSftp})
        if (pChild->m_hWnd)
            pChild->ShowWindow(pChild == pShown ? SW_SHOW : SW_HIDE);
}

// The FTP row stands for the FTPS protocols too; the set's own kind stays listed when this
// computer cannot use it.
void CWhereToBackupPage::FillDestinations()
{
    const bool bRestore = *m_pMode == WIZARD_RESTORE;
    const int nProtocol = m_pHost->nProtocol;
    const bool bFtpFamily = nProtocol == HostInfo::PROTOCOL_FTP || nProtocol == HostInfo::PROTOCOL_FTP_IMPLICIT_SSL ||
                            nProtocol == HostInfo::PROTOCOL_FTP_EXPLICIT_SSL;
    m_cbDestination.ResetContent();
    int nSelected = 0;
    for (const DestinationInfo& row : DestinationTable)
    {
        // A set using FTP over implicit SSL has no row of its own, so the FTP row counts as its
        // kind and gets selected.
        const bool bOwnKind = row.nKind == nProtocol || (row.nKind == HostInfo::PROTOCOL_FTP && bFtpFamily);
        const bool bAvailable = IsKindAvailable(row.nKind);
        // An unavailable kind is listed only if the set already uses it, and then with the suffix
        // that says so.
        if (!bAvailable && !bOwnKind)
            continue;
        const std::string strText = (bRestore ? row.strRestoreText : row.strBackupText) + (bAvailable ? "" : kNotAvailable);
        const int nIndex = m_cbDestination.AddString(strText.c_str());
        m_cbDestination.SetItemData(nIndex, (DWORD_PTR)row.nKind);
        if (bOwnKind)
            nSelected = nIndex;
    }
    m_cbDestination.SetCurSel(nSelected);
    // Keeps the kind of the row, not the protocol of the set: for an FTPS set this is
    // PROTOCOL_FTP. An empty combo gives -1.
    m_nRowKind = m_cbDestination.GetCount() > 0 ? (int)m_cbDestination.GetItemData(nSelected) : -1;
}

// With no row chosen, the kind last known to the page stands in.
int CWhereToBackupPage::GetSelectedKind() const
{
    const int nIndex = m_cbDestination.GetCurSel();
    return nIndex < 0 ? m_nKind : (int)m_cbDestination.GetItemData(nIndex);
}

BOOL CWhereToBackupPage::OnSetActive()
{
    // Filled at each activation, since the row texts depend on the mode, which the Welcome page
    // can change in between.
    FillDestinations();
    SetItemText(IDC_WHERE_LABEL,
                   *m_pMode == WIZARD_RESTORE ? "&Specify restore target:" : "&Specify backup destination:");
    return CWizardPage::OnSetActive();
}

void CWhereToBackupPage::OnDestinationChanged()
{
    UpdateData(TRUE);
    // Picking the same row again must change nothing. For an FTPS set the row's kind is plain FTP,
    // and going on would overwrite the set's protocol with it and reset the port.
    if (GetSelectedKind() == m_nRowKind)
        return;
    SetModified(TRUE);
    // Saves the old row's folder while m_nRowKind still names that row; the assignments below move
    // on to the new one.
    m_typedFolders[m_nRowKind] = ReadShownFolder(m_nRowKind);
    m_nKind = GetSelectedKind();
    m_nRowKind = m_nKind;
    ShowChildOf(m_nKind);
    // A kind not visited before has no entry in the map, which then creates an empty folder for
    // it.
    m_pHost->strFolder = m_typedFolders[m_nKind];
    m_pHost->nProtocol = (HostInfo::ProtocolType)m_nKind;
    // A local or LAN destination starts without the account of the former kind. The others keep
    // user and password but take the default port of the new kind.
    if (m_nKind == HostInfo::PROTOCOL_LOCAL)
    {
        m_pHost->strUser.clear();
        m_pHost->strPassword.clear();
    }
    else
        m_pHost->nPort = GetDefaultPort(m_nKind);
    // Load comes after the host record has its new folder, protocol and port, because the host
    // pages were built on that same record.
    if (CHostInfoDlgBase* pChild = GetChildOf(m_nKind))
        pChild->Load();
    if (GetSheet())
        GetSheet()->SetSecure(CBackupWizard::IsSecureProtocol(m_nKind));
}

LRESULT CWhereToBackupPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HOST_INFO_CHANGED)
        SetModified(TRUE);
    return CWizardPage::WindowProc(message, wParam, lParam);
}

BOOL CWhereToBackupPage::Validate()
{
    UpdateData(TRUE);
    m_nKind = GetSelectedKind();
    // An unavailable kind can still be the selected row, as FillDestinations lists the set's own
    // kind regardless.
    if (!IsKindAvailable(m_nKind))
    {
        AppMessageBox("This kind of destination is not available on this computer.\nThe destination keeps its "
                      "kind; choose another one only if the backups may go there.",
                      MB_OK | MB_ICONERROR);
        return FALSE;
    }
    if (CHostInfoDlgBase* pChild = GetChildOf(m_nKind))
    {
        CString strProblem;
        // A refusal with an empty problem text is passed on without a message box.
        if (!pChild->Apply(strProblem))
        {
            if (!strProblem.IsEmpty())
                AppMessageBox(strProblem, MB_OK | MB_ICONERROR);
            return FALSE;
        }
    }
    // Checked after Apply, so that the record is judged with what the host page has just accepted.
    if (!m_pHost->IsComplete())
    {
        AppMessageBox("Please specify valid backup destination.", MB_OK | MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

LRESULT CWhereToBackupPage::OnWizardBack()
{
    // Restore mode comes here straight from the Welcome page, so Back names that page; 0 leaves
    // the choice to the sheet's normal page order.
    return *m_pMode == WIZARD_RESTORE ? kWelcomePage : 0;
}

LRESULT CWhereToBackupPage::OnWizardNext()
{
    // Returning -1 keeps the wizard on this page.
    if (!OnApply())
        return -1;
    if (*m_pMode != WIZARD_RESTORE)
        return CWizardPage::OnWizardNext();
    return DownloadConfiguration();
}

LRESULT CWhereToBackupPage::DownloadConfiguration()
{
    CEngineClient* pClient = GetSheet()->m_pClient;
    CEngineOperationWatch watch(pClient);
    CLoggedFailure failure(GetLogFilePath());
    // Marked before the request goes out, so that whatever this download logs comes after the
    // mark.
    failure.Mark();
    bool bStarted = false;
    const ErrorID nResult = SendKernelRequest(pClient->m_channel, KernelCommand::GetRemoteConfig, *m_pHost, bStarted);
    // Busy shows in two ways: the engine answers but did not start, or the request fails with
    // ERR_NOT_OPEN while a status query still finds the engine at work. ERR_NOT_OPEN with no
    // status answer, or with an idle engine, is reported as a refused request.
    const bool bBusy = nResult == ERR_OK ? !bStarted : nResult == ERR_NOT_OPEN && IsEngineBusy(pClient);
    if (nResult != ERR_OK && !bBusy)
    {
        AppMessageBox(("The backup configuration cannot be downloaded: the backup engine did not take the "
                       "request.\nReason: " +
                       GetErrorText(nResult))
                          .c_str(),
                      MB_OK | MB_ICONERROR);
        return -1;
    }
    if (bBusy)
    {
        AppMessageBox("The backup configuration cannot be downloaded now: the backup engine is busy with another "
                      "operation.\nPlease try again when it has finished.",
                      MB_OK | MB_ICONERROR);
        return -1;
    }
    // Reached only when the engine has taken the request; the wait below then runs on a condition
    // built over this watch.
    watch.SetStarted();
    CEngineIdleCondition condition(&watch);
    CWaitDlg dlg(&condition, "Downloading Backup Configuration",
                 "Please wait until backup configuration file is downloaded",
                 "Are you sure you want to cancel restore operation?", this);
    // Any result but IDOK abandons the restore: the engine is asked to stop and the whole wizard
    // closes, whatever the answer to that request.
    if (dlg.DoModal() != IDOK)
    {
        bool bStopped = false;
        SendKernelRequest(pClient->m_channel, KernelCommand::StopBackup, true, bStopped);
        GetSheet()->EndDialog(IDCANCEL);
        return -1;
    }
    // The user stays on the page to correct the place, or to try again once it can be reached.
    if (watch.GetStatus().nState != OPERATION_FINISHED)
    {
        // The reason from the log is preferred; the engine's status text is used only if the log
        // gives none.
        const std::string strReason = failure.ReadReason();
        AppMessageBox(("Failed to download backup configuration from remote host.\nReason: " +
                       (strReason.empty() ? watch.GetStatus().strStatus : strReason))
                          .c_str(),
                      MB_OK | MB_ICONERROR);
        return -1;
    }
    // Only a download that ended as OPERATION_FINISHED leads on to the restore pages.
    return kRestoreDataPage;
}
