// The transfer headers reach Winsock, which must come before the Windows headers.
#include <winsock2.h>

#include "gui/wizard/ServerHostInfoDlg.h"

#include "foundation/AppPaths.h"
#include "gui/app/SmallIconList.h"
#include "gui/app/SmallIconListIds.h"
#include "gui/controls/EditPrompt.h"
#include "gui/controls/UxTheme.h"
#include "gui/wizard/FtpHostInfoDlgIds.h"
#include "gui/wizard/RemoteFolderDlg.h"

BEGIN_MESSAGE_MAP(CServerHostInfoDlg, CHostInfoDlgBase)
    ON_EN_CHANGE(IDC_HOST_ADDRESS, OnEditChanged)
    ON_EN_CHANGE(IDC_HOST_USER, OnEditChanged)
    ON_EN_CHANGE(IDC_HOST_PASSWORD, OnEditChanged)
    ON_EN_CHANGE(IDC_HOST_FOLDER, OnEditChanged)
    ON_EN_CHANGE(IDC_HOST_PORT, OnEditChanged)
END_MESSAGE_MAP()

CServerHostInfoDlg::CServerHostInfoDlg(UINT nIDTemplate, const char* pszAddressPrompt, int* pMode, HostInfo* pHost,
                                       CWnd* pParent)
    : CHostInfoDlgBase(nIDTemplate, pParent), m_pszAddressPrompt(pszAddressPrompt), m_pMode(pMode), m_pHost(pHost),
      m_strHost(pHost->strHost), m_strUser(pHost->strUser), m_strPassword(pHost->strPassword),
      m_strFolder(pHost->strFolder), m_nPort((UINT)pHost->nPort)
{
}

// The same exchange runs both ways: UpdateData(TRUE) reads the edits into the members, and
// UpdateData(FALSE) writes them back.
void CServerHostInfoDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_HOST_BROWSE, m_btnBrowse);
    DDX_Text(pDX, IDC_HOST_ADDRESS, m_strHost);
    DDX_Text(pDX, IDC_HOST_USER, m_strUser);
    DDX_Text(pDX, IDC_HOST_PASSWORD, m_strPassword);
    DDX_Text(pDX, IDC_HOST_FOLDER, m_strFolder);
    DDX_Text(pDX, IDC_HOST_PORT, m_nPort);
    // Stands directly after the port's DDX_Text, so that a failed check is tied to the port edit.
    // When reading, 0 and 65536 fail and 1 and 65535 pass.
    DDV_MinMaxUInt(pDX, m_nPort, 1, 65535);
}

BOOL CServerHostInfoDlg::OnInitDialog()
{
    // The base call runs the data exchange that attaches m_btnBrowse; before it the button has no
    // window to work on.
    CHostInfoDlgBase::OnInitDialog();
    m_btnBrowse.SetTheme(&g_UxTheme);
    m_btnBrowse.SetIcon(GetSmallIcon(SMALL_ICON_BROWSE_SERVER));
    m_btnBrowse.SetFlat(TRUE, TRUE);
    const std::pair<int, const char*> prompts[] = {{IDC_HOST_ADDRESS, m_pszAddressPrompt},
                                                   {IDC_HOST_USER, "Please specify user login"},
                                                   {IDC_HOST_PASSWORD, "Please specify user password"},
                                                   {IDC_HOST_FOLDER, "Please specify backup target folder"},
                                                   {IDC_HOST_PORT, "Port"}};
    for (const auto& prompt : prompts)
        SetEditPrompt(GetDlgItem(prompt.first), prompt.second);
    return TRUE;
}

// Takes the record's values again, since they may have changed after the constructor copied them.
void CServerHostInfoDlg::Load()
{
    m_strHost = m_pHost->strHost.c_str();
    m_strUser = m_pHost->strUser.c_str();
    m_strPassword = m_pHost->strPassword.c_str();
    m_strFolder = m_pHost->strFolder.c_str();
    m_nPort = (UINT)m_pHost->nPort;
    ShowMembers();
}

// Works on the members, so the caller must have read the edits with UpdateData(TRUE) first. The
// record is written even when the result is false.
bool CServerHostInfoDlg::StoreServerFields(CString& strProblem)
{
    m_pHost->strHost = (const char*)m_strHost;
    m_pHost->strUser = (const char*)m_strUser;
    m_pHost->strPassword = (const char*)m_strPassword;
    m_pHost->strFolder = (const char*)m_strFolder;
    m_pHost->nPort = (int32_t)m_nPort;
    // An empty server address skips the completion and counts as complete, so strProblem stays as
    // it was.
    const bool bComplete = m_pHost->strHost.empty() || CompleteServerHost(*m_pHost, strProblem);
    // The completion works on the record and may change the folder, so the member is read back
    // before the edits are shown again.
    m_strFolder = m_pHost->strFolder.c_str();
    ShowMembers();
    return bComplete;
}

// The record comes by value: the typed server and login go into this copy only, and the real
// record keeps its values until StoreServerFields. A chosen folder goes no further than the folder
// edit.
void CServerHostInfoDlg::BrowseFolder(HostInfo host)
{
    host.strFolder = NormalizeServerFolder((const char*)m_strFolder);
    host.strHost = (const char*)m_strHost;
    host.strUser = (const char*)m_strUser;
    host.strPassword = (const char*)m_strPassword;
    host.nPort = (int32_t)m_nPort;
    CRemoteFolderDlg dialog(host, *m_pMode == 1 ? GetDataFileName() : nullptr);
    dialog.m_strFolder = m_strFolder;
    if (dialog.DoModal() != IDOK)
        return;
    m_strFolder = dialog.m_strFolder;
    ShowMembers();
    NotifyParent();
}
