// The transfer headers reach Winsock, which must come before the Windows headers.
#include <winsock2.h>

#include "gui/wizard/FtpHostInfoDlg.h"

#include "gui/wizard/BackupWizard.h"
#include "gui/wizard/DestinationAvailability.h"
#include "gui/wizard/FtpHostInfoDlgIds.h"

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

BEGIN_MESSAGE_MAP(CFtpHostInfoDlg, CServerHostInfoDlg)
    ON_CBN_SELENDOK(IDC_FTP_PROTOCOL, OnProtocolChanged)
    ON_BN_CLICKED(IDC_HOST_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CFtpHostInfoDlg::CFtpHostInfoDlg(int* pMode, HostInfo* pHost, CWnd* pParent)
    : CServerHostInfoDlg(IDD_FTP_HOST_INFO, "Please specify FTP server address", pMode, pHost, pParent)
{
}

bool CFtpHostInfoDlg::IsProtocolAvailable(int nProtocol)
{
    return IsDestinationKindAvailable(nProtocol);
}

void CFtpHostInfoDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_FTP_PROTOCOL, m_cbProtocol);
    CServerHostInfoDlg::DoDataExchange(pDX);
}

BOOL CFtpHostInfoDlg::OnInitDialog()
{
    CServerHostInfoDlg::OnInitDialog();
    FillProtocols(m_pHost->nProtocol);
    return TRUE;
}

// The rows this computer can use, and the set's own FTPS kind (marked) when it cannot.
void CFtpHostInfoDlg::FillProtocols(int nProtocol)
{
    // Both OnInitDialog and Load fill the list; without the reset the rows would appear twice.
    m_cbProtocol.ResetContent();
    for (const ProtocolRow& row : PROTOCOL_ROWS)
    {
        const bool bAvailable = IsProtocolAvailable(row.nProtocol);
        // For example, without the TLS component a set that uses implicit SSL sees "Standard FTP"
        // and its own row marked as not available, while the explicit row is left out.
        if (!bAvailable && row.nProtocol != nProtocol)
            continue;
        const std::string strText = std::string(row.pszText) + (bAvailable ? "" : NOT_AVAILABLE);
        // The protocol travels as item data because skipped rows shift the positions, so an index
        // in the list does not tell the protocol.
        m_cbProtocol.SetItemData(m_cbProtocol.AddString(strText.c_str()), (DWORD_PTR)row.nProtocol);
    }
    SelectProtocol(nProtocol);
}

void CFtpHostInfoDlg::SelectProtocol(int nProtocol)
{
    for (int i = 0; i < m_cbProtocol.GetCount(); ++i)
        if ((int)m_cbProtocol.GetItemData(i) == nProtocol)
            m_cbProtocol.SetCurSel(i);
    // A protocol without a row, such as SFTP, matched nothing above; the first row is then
    // selected so that the list is not left blank.
    if (m_cbProtocol.GetCurSel() < 0)
        m_cbProtocol.SetCurSel(0);
}

int CFtpHostInfoDlg::GetSelectedProtocol() const
{
    // Before the combo box exists, or while nothing is selected in it, the record's protocol is
    // the answer, so callers need not know how far the window is built.
    if (!::IsWindow(m_cbProtocol.m_hWnd) || m_cbProtocol.GetCurSel() < 0)
        return m_pHost->nProtocol;
    return (int)m_cbProtocol.GetItemData(m_cbProtocol.GetCurSel());
}

void CFtpHostInfoDlg::Load()
{
    // The rows depend on the record's protocol, as an unavailable kind is listed only for a set
    // that uses it, so a newly loaded record needs a new list.
    FillProtocols(m_pHost->nProtocol);
    CServerHostInfoDlg::Load();
}

void CFtpHostInfoDlg::OnProtocolChanged()
{
    // Takes what was typed into the members first, because the members are shown again below. The
    // port is the exception: the default of the new protocol replaces it, even one typed by hand.
    UpdateData(TRUE);
    const int nProtocol = GetSelectedProtocol();
    m_nPort = (UINT)GetDefaultPort(nProtocol);
    // The side picture belongs to the wizard's sheet. With a parent that is not a wizard page the
    // cast gives null and this step is skipped.
    if (CWizardPage* pPage = dynamic_cast<CWizardPage*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
        if (CBackupWizard* pSheet = pPage->GetSheet())
            pSheet->SetSecure(CBackupWizard::IsSecureProtocol(nProtocol));
    ShowMembers();
    NotifyParent();
}

bool CFtpHostInfoDlg::Apply(CString& strProblem)
{
    if (!UpdateData(TRUE))
        return false;
    const int nProtocol = GetSelectedProtocol();
    // The marked row can be selected, so the protocol is tested again here. Refusing it before
    // nProtocol is written keeps the set on its FTPS kind instead of falling back to clear text.
    if (!IsProtocolAvailable(nProtocol))
    {
        strProblem = "FTP over SSL/TLS is not available on this computer.\nThe destination keeps its protocol; "
                     "choose \"Standard FTP\" only if the password may travel in clear text.";
        return false;
    }
    m_pHost->nProtocol = (HostInfo::ProtocolType)nProtocol;
    return StoreServerFields(strProblem);
}

void CFtpHostInfoDlg::OnBrowse()
{
    UpdateData(TRUE);
    // A fresh record: only what the page shows reaches the connection.
    HostInfo host;
    // Taken from the list and not from m_pHost, so browsing uses a protocol that was chosen but
    // not yet applied.
    host.nProtocol = (HostInfo::ProtocolType)GetSelectedProtocol();
    BrowseFolder(host);
}
