#include "gui/wizard/SftpHostInfoDlg.h"

#include "gui/wizard/SftpAuthDlg.h"
#include "gui/wizard/SftpHostInfoDlgIds.h"

BEGIN_MESSAGE_MAP(CSftpHostInfoDlg, CServerHostInfoDlg)
    ON_BN_CLICKED(IDC_HOST_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_SFTP_ADVANCED, OnAdvanced)
END_MESSAGE_MAP()

CSftpHostInfoDlg::CSftpHostInfoDlg(int* pMode, HostInfo* pHost, CWnd* pParent)
    : CServerHostInfoDlg(IDD_SFTP_HOST_INFO, "Please specify SFTP server address", pMode, pHost, pParent)
{
}

// The protocol was set by the Where page when the kind changed.
bool CSftpHostInfoDlg::Apply(CString& strProblem)
{
    return UpdateData(TRUE) && StoreServerFields(strProblem);
}

void CSftpHostInfoDlg::OnBrowse()
{
    UpdateData(TRUE);
    // The whole record, so that the key settings reach the connection.
    BrowseFolder(*m_pHost);
}

void CSftpHostInfoDlg::OnAdvanced()
{
    CSftpAuthDlg dialog(m_pHost);
    dialog.DoModal();
}
