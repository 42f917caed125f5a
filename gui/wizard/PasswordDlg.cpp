/*
 * Takes a set's password in two matching edits and puts it into the working configuration, and
 * asks for a single password in a second, simpler dialog. The two free functions tell callers
 * whether a password is known, looking at the configuration before the registry. Nothing here
 * writes the registry; cancelling the first dialog leaves the configuration as it was.
 */
#include "gui/wizard/PasswordDlg.h"

#include "gui/controls/EditPrompt.h"
#include "gui/wizard/PasswordDlgIds.h"
#include "gui/wizard/WizardColors.h"

#include "model/StoredPassword.h"

bool IsStoredPasswordMissing()
{
    return ReadStoredPassword().empty();
}

bool IsPasswordMissing(const CBackupConfig& config)
{
    // A password stored for a set that did not encrypt is a leftover of an earlier set.
    return config.strPassword.empty() && (!config.HasOption(BACKUP_ENCRYPT) || IsStoredPasswordMissing());
}

BEGIN_MESSAGE_MAP(CBlowfishPasswordDlg, CDialog)
ON_EN_CHANGE(IDC_PASSWORD, UpdateOkButton)
ON_EN_CHANGE(IDC_PASSWORD_CONFIRM, UpdateOkButton)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CBlowfishPasswordDlg::CBlowfishPasswordDlg(CBackupConfig* pConfig, CWnd* pParent)
    : CDialog(IDD_BLOWFISH_PASSWORD, pParent), m_pConfig(pConfig)
{
    std::string strPassword = pConfig->strPassword;
    // The stored password is read only for a set that encrypts, matching the rule in
    // IsPasswordMissing. Both edits get the same text, so a known password can be confirmed with
    // OK at once.
    if (strPassword.empty() && pConfig->HasOption(BACKUP_ENCRYPT))
        strPassword = ReadStoredPassword();
    m_strPassword = strPassword;
    m_strConfirm = strPassword;
}

BOOL CBlowfishPasswordDlg::OnInitDialog()
{
    // Writing the first edit reports a change while the second is still empty: read back then,
    // it would empty the confirmation before it is written.
    m_bFilling = true;
    CDialog::OnInitDialog();
    m_bFilling = false;
    SetEditPrompt(GetDlgItem(IDC_PASSWORD), "Please specify passphrase");
    SetEditPrompt(GetDlgItem(IDC_PASSWORD_CONFIRM), "Please confirm passphrase");
    // The notices raised during filling were ignored, so the button's first state is set here.
    UpdateOkButton();
    return TRUE;
}

void CBlowfishPasswordDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_PASSWORD, m_strPassword);
    DDX_Text(pDX, IDC_PASSWORD_CONFIRM, m_strConfirm);
}

void CBlowfishPasswordDlg::UpdateOkButton()
{
    if (m_bFilling)
        return;
    // Both members are refreshed on a change in either edit, as the comparison needs the two
    // current texts.
    UpdateData(TRUE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), !m_strPassword.IsEmpty() && m_strPassword == m_strConfirm);
}

void CBlowfishPasswordDlg::OnOK()
{
    // The same condition as for the button, tested again on fresh text; on failure the dialog
    // stays open.
    if (!UpdateData(TRUE) || m_strPassword.IsEmpty() || m_strPassword != m_strConfirm)
        return;
    // Set together with the password, so the configuration counts as encrypting from here on; the
    // page's Validate later rebuilds the bit from its list.
    m_pConfig->nOptions |= BACKUP_ENCRYPT;
    m_pConfig->strPassword = m_strPassword.str();
    EndDialog(IDOK);
}

HBRUSH CBlowfishPasswordDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // Without a wizard brush for this control type the default colours apply.
    if (HBRUSH hBrush = GetWizardCtlColor(pDC->GetSafeHdc(), nCtlColor))
        return hBrush;
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

CPasswordRequiredDlg::CPasswordRequiredDlg(CWnd* pParent) : CDialog(IDD_PASSWORD_REQUIRED, pParent)
{
}

void CPasswordRequiredDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_PASSWORD_REQUIRED, m_strPassword);
}
