/*
 * Moves the account name and password between the two edit boxes and the dialog's members, in
 * whichever direction the exchange runs.
 */
#include "gui/wizard/CredentialsDlg.h"

#include "gui/wizard/CredentialsDlgIds.h"

CCredentialsDlg::CCredentialsDlg(CWnd* pParent) : CDialog(IDD_CREDENTIALS, pParent) {}

void CCredentialsDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_CREDENTIALS_USER, m_strUser);
    DDX_Text(pDX, IDC_CREDENTIALS_PASSWORD, m_strPassword);
}
