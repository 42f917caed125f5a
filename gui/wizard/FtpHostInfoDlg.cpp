// The transfer headers reach Winsock, which must come before the Windows headers.
#include <winsock2.h>

#include "gui/wizard/FtpHostInfoDlg.h"

#include "foundation/AppPaths.h"
#include "gui/controls/UxTheme.h"
#include "gui/wizard/BackupWizard.h"
#include "gui/wizard/FtpHostInfoDlgIds.h"
#include "gui/wizard/RemoteFolderDlg.h"
#include "transfer/SSLSocket.h"

namespace
{
struct ProtocolRow
{
    int nProtocol;
    const char* pszText;
};
const ProtocolRow PROTOCOL_ROWS[] = {
    {HostInfo::PROTOCOL_FTP, "Standard FTP"},
    {HostInfo::PROTOCOL_FTP_IMPLICIT_SSL, "FTP with SSL Implicit (connecting on port 990)"},
    {HostInfo::PROTOCOL_FTP_EXPLICIT_SSL, "FTP with SSL Explicit (using AUTH)"},
};
const char* const NOT_AVAILABLE = " - not available";
} // namespace

BEGIN_MESSAGE_MAP(CFtpHostInfoDlg, CHostInfoDlgBase)
    ON_CBN_SELENDOK(IDC_FTP_PROTOCOL, OnProtocolChanged)
    ON_BN_CLICKED(IDC_HOST_BROWSE, OnBrowse)
    ON_EN_CHANGE(IDC_HOST_ADDRESS, OnEditChanged)
    ON_EN_CHANGE(IDC_HOST_USER, OnEditChanged)
    ON_EN_CHANGE(IDC_HOST_PASSWORD, OnEditChanged)
    ON_EN_CHANGE(IDC_HOST_FOLDER, OnEditChanged)
    ON_EN_CHANGE(IDC_HOST_PORT, OnEditChanged)
END_MESSAGE_MAP()

CFtpHostInfoDlg::CFtpHostInfoDlg(int* pMode, HostInfo* pHost, CWnd* pParent)
    : CHostInfoDlgBase(IDD_FTP_HOST_INFO, pParent), m_pMode(pMode), m_pHost(pHost), m_strHost(pHost->strHost),
      m_strUser(pHost->strUser), m_strPassword(pHost->strPassword), m_strFolder(pHost->strFolder),
      m_nPort((UINT)pHost->nPort)
{
}

bool CFtpHostInfoDlg::IsProtocolAvailable(int nProtocol)
{
    return nProtocol == HostInfo::PROTOCOL_FTP || CSSLSocket::IsSupported();
}

void CFtpHostInfoDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_FTP_PROTOCOL, m_cbProtocol);
    DDX_Control(pDX, IDC_HOST_BROWSE, m_btnBrowse);
    DDX_Text(pDX, IDC_HOST_ADDRESS, m_strHost);
    DDX_Text(pDX, IDC_HOST_USER, m_strUser);
    DDX_Text(pDX, IDC_HOST_PASSWORD, m_strPassword);
    DDX_Text(pDX, IDC_HOST_FOLDER, m_strFolder);
    DDX_Text(pDX, IDC_HOST_PORT, m_nPort);
    DDV_MinMaxUInt(pDX, m_nPort, 1, 65535);
}

BOOL CFtpHostInfoDlg::OnInitDialog()
{
    CHostInfoDlgBase::OnInitDialog();
    m_btnBrowse.SetTheme(&g_UxTheme);
    m_btnBrowse.SetFlat(TRUE, TRUE);
    FillProtocols(m_pHost->nProtocol);
    return TRUE;
}

// The rows this computer can use, and the set's own FTPS kind (marked) when it cannot.
void CFtpHostInfoDlg::FillProtocols(int nProtocol)
{
    m_cbProtocol.ResetContent();
    for (const ProtocolRow& row : PROTOCOL_ROWS)
    {
        const bool bAvailable = IsProtocolAvailable(row.nProtocol);
        if (!bAvailable && row.nProtocol != nProtocol)
            continue;
        const std::string strText = std::string(row.pszText) + (bAvailable ? "" : NOT_AVAILABLE);
        m_cbProtocol.SetItemData(m_cbProtocol.AddString(strText.c_str()), (DWORD_PTR)row.nProtocol);
    }
    SelectProtocol(nProtocol);
}

void CFtpHostInfoDlg::SelectProtocol(int nProtocol)
{
    for (int i = 0; i < m_cbProtocol.GetCount(); ++i)
        if ((int)m_cbProtocol.GetItemData(i) == nProtocol)
            m_cbProtocol.SetCurSel(i);
    if (m_cbProtocol.GetCurSel() < 0)
        m_cbProtocol.SetCurSel(0);
}

int CFtpHostInfoDlg::GetSelectedProtocol() const
{
    if (!::IsWindow(m_cbProtocol.m_hWnd) || m_cbProtocol.GetCurSel() < 0)
        return m_pHost->nProtocol;
    return (int)m_cbProtocol.GetItemData(m_cbProtocol.GetCurSel());
}

void CFtpHostInfoDlg::Load()
{
    m_strHost = m_pHost->strHost.c_str();
    m_strUser = m_pHost->strUser.c_str();
    m_strPassword = m_pHost->strPassword.c_str();
    m_strFolder = m_pHost->strFolder.c_str();
    m_nPort = (UINT)m_pHost->nPort;
    FillProtocols(m_pHost->nProtocol);
    UpdateData(FALSE);
}

void CFtpHostInfoDlg::OnProtocolChanged()
{
    UpdateData(TRUE);
    const int nProtocol = GetSelectedProtocol();
    m_nPort = (UINT)GetDefaultPort(nProtocol);
    if (CWizardPage* pPage = dynamic_cast<CWizardPage*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
        if (CBackupWizard* pSheet = pPage->GetSheet())
            pSheet->SetSecure(CBackupWizard::IsSecureProtocol(nProtocol));
    UpdateData(FALSE);
    NotifyParent();
}

bool CFtpHostInfoDlg::Apply(CString& strProblem)
{
    if (!UpdateData(TRUE))
        return false;
    const int nProtocol = GetSelectedProtocol();
    if (!IsProtocolAvailable(nProtocol))
    {
        strProblem = "FTP over SSL/TLS is not available on this computer.\nThe destination keeps its protocol; "
                     "choose \"Standard FTP\" only if the password may travel in clear text.";
        return false;
    }
    m_pHost->nProtocol = (HostInfo::ProtocolType)nProtocol;
    m_pHost->strHost = (const char*)m_strHost;
    m_pHost->strUser = (const char*)m_strUser;
    m_pHost->strPassword = (const char*)m_strPassword;
    m_pHost->strFolder = (const char*)m_strFolder;
    m_pHost->nPort = (int32_t)m_nPort;
    const bool bComplete = m_pHost->strHost.empty() || CompleteServerHost(*m_pHost, strProblem);
    m_strFolder = m_pHost->strFolder.c_str();
    UpdateData(FALSE);
    return bComplete;
}

void CFtpHostInfoDlg::OnBrowse()
{
    UpdateData(TRUE);
    HostInfo host;
    host.nProtocol = (HostInfo::ProtocolType)GetSelectedProtocol();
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
    UpdateData(FALSE);
    NotifyParent();
}
