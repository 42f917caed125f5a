/*
 * Edits the login settings of a host record by way of members copied from it at construction. The
 * data exchange carries them between the members and the controls, and only OnOK copies them back
 * to the record, so leaving the dialog in another way changes nothing. The browse handlers fill
 * one key path each, and the choice of method decides whether the key controls can be used. The
 * record is held by pointer and must outlive the dialog.
 */
#include "gui/wizard/SftpAuthDlg.h"

#include "gui/app/SmallIconList.h"
#include "gui/app/SmallIconListIds.h"
#include "gui/controls/UxTheme.h"
#include "gui/wizard/SftpAuthDlgIds.h"
#include "ui/FileDialog.h"

BEGIN_MESSAGE_MAP(CSftpAuthDlg, CDialog)
    ON_BN_CLICKED(IDC_SFTP_PUBLIC_KEY_BROWSE, OnBrowsePublicKey)
    ON_BN_CLICKED(IDC_SFTP_PRIVATE_KEY_BROWSE, OnBrowsePrivateKey)
    ON_CBN_SELENDOK(IDC_SFTP_AUTH_METHOD, EnableKeyControls)
END_MESSAGE_MAP()

CSftpAuthDlg::CSftpAuthDlg(HostInfo* pHost, CWnd* pParent)
    : CDialog(IDD_SFTP_AUTH, pParent), m_nMethod(pHost->nAuthMethod), m_strPublicKey(pHost->strPublicKeyFile.c_str()),
      m_strPrivateKey(pHost->strPrivateKeyFile.c_str()), m_strPassphrase(pHost->strPassphrase.c_str()), m_pHost(pHost)
{
}

void CSftpAuthDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_SFTP_PUBLIC_KEY_BROWSE, m_btnPublicKey);
    DDX_Control(pDX, IDC_SFTP_PRIVATE_KEY_BROWSE, m_btnPrivateKey);
    // The combo index is the stored method number itself, so the order of the list entries must
    // match the AUTH_ values of HostInfo.
    DDX_CBIndex(pDX, IDC_SFTP_AUTH_METHOD, m_nMethod);
    DDX_Text(pDX, IDC_SFTP_PUBLIC_KEY, m_strPublicKey);
    DDX_Text(pDX, IDC_SFTP_PRIVATE_KEY, m_strPrivateKey);
    DDX_Text(pDX, IDC_SFTP_PASSPHRASE, m_strPassphrase);
}

BOOL CSftpAuthDlg::OnInitDialog()
{
    // The base call attaches both buttons through DoDataExchange, so it comes before their set-up.
    CDialog::OnInitDialog();
    for (CThemeButton* pButton : {&m_btnPublicKey, &m_btnPrivateKey})
    {
        pButton->SetTheme(&g_UxTheme);
        pButton->SetIcon(GetSmallIcon(SMALL_ICON_BROWSE_FOLDER));
        pButton->SetFlat(TRUE, TRUE);
    }
    EnableKeyControls();
    return TRUE;
}

void CSftpAuthDlg::EnableKeyControls()
{
    // Brings the new combo choice into m_nMethod, which the loop below tests; without it the
    // controls would follow the previous method.
    UpdateData(TRUE);
    static const int KEY_CONTROLS[] = {IDC_SFTP_PUBLIC_KEY_LABEL,  IDC_SFTP_PUBLIC_KEY,  IDC_SFTP_PUBLIC_KEY_BROWSE,
                                       IDC_SFTP_PRIVATE_KEY_LABEL, IDC_SFTP_PRIVATE_KEY, IDC_SFTP_PRIVATE_KEY_BROWSE,
                                       IDC_SFTP_PASSPHRASE_LABEL,  IDC_SFTP_PASSPHRASE};
    for (int nID : KEY_CONTROLS)
        ::EnableWindow(::GetDlgItem(m_hWnd, nID), m_nMethod != HostInfo::AUTH_PASSWORD);
}

CString CSftpAuthDlg::ChooseKeyFile(const char* pszTitle, const char* pszFilter)
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, pszFilter, this);
    dialog.m_ofn.lpstrTitle = pszTitle;
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : CString();
}

void CSftpAuthDlg::OnBrowsePublicKey()
{
    const CString strFile = ChooseKeyFile("SFTP Public Key", "Public Key Files (*.pub)|*.pub|All Files (*.*)|*.*||");
    if (strFile.IsEmpty())
        return;
    // Reads the edits again before one member is replaced. UpdateData(FALSE) writes every member
    // back, so a passphrase typed but not yet read would otherwise be lost.
    UpdateData(TRUE);
    m_strPublicKey = strFile;
    UpdateData(FALSE);
}

void CSftpAuthDlg::OnBrowsePrivateKey()
{
    const CString strFile = ChooseKeyFile("SFTP Private Key", "All Files (*.*)|*.*||");
    if (strFile.IsEmpty())
        return;
    UpdateData(TRUE);
    m_strPrivateKey = strFile;
    UpdateData(FALSE);
}

void CSftpAuthDlg::OnOK()
{
    // A failed read keeps the dialog open with the record untouched.
    if (!UpdateData(TRUE))
        return;
    m_pHost->nAuthMethod = m_nMethod;
    m_pHost->strPublicKeyFile = (const char*)m_strPublicKey;
    m_pHost->strPrivateKeyFile = (const char*)m_strPrivateKey;
    m_pHost->strPassphrase = (const char*)m_strPassphrase;
    EndDialog(IDOK);
}
