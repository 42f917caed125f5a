/*
 * Translates the configuration's option word into two list rows and two check boxes, and back
 * again. The constructor decodes the word into the members, DoDataExchange moves them to and from
 * the controls, and Validate builds a new word from them. The password dialog writes straight into
 * the same configuration, so its result is there before Validate runs. Handlers that depend on a
 * choice call UpdateData first and UpdateControls last, because UpdateControls looks at the
 * members and not at the controls.
 */
#include "gui/wizard/HowToBackupPage.h"

#include "gui/wizard/HowToBackupPageIds.h"
#include "gui/wizard/PasswordDlg.h"
#include "gui/wizard/TimeStampDlg.h"

#include "model/StoredPassword.h"

namespace
{
// The values are the row numbers of the compression list, as DDX_CBIndex exchanges them, so the
// rows in the dialog resource must keep this order.
enum Compression
{
    COMPRESSION_NONE = 0,
    COMPRESSION_FILES = 1,
    COMPRESSION_FOLDERS = 2,
    COMPRESSION_SINGLE_ARCHIVE = 3,
};

// Row numbers of the encryption list, under the same rule.
const int kEncryptionNone = 0;
const int kEncryptionBlowfish = 1;

// The order of the tests settles a word with more than one of these bits: files and folders
// together give COMPRESSION_FILES, and the single archive wins over both.
int CompressionOf(const CBackupConfig& config)
{
    if (config.HasOption(BACKUP_SINGLE_ARCHIVE))
        return COMPRESSION_SINGLE_ARCHIVE;
    if (config.HasOption(BACKUP_ZIP_FILES))
        return COMPRESSION_FILES;
    if (config.HasOption(BACKUP_ZIP_FOLDERS))
        return COMPRESSION_FOLDERS;
    return COMPRESSION_NONE;
}

// The reverse of CompressionOf. A list with no selection (-1) falls to the default and means no
// compression.
int32_t CompressionOption(int nCompression)
{
    switch (nCompression)
    {
    case COMPRESSION_FILES: return BACKUP_ZIP_FILES;
    case COMPRESSION_FOLDERS: return BACKUP_ZIP_FOLDERS;
    case COMPRESSION_SINGLE_ARCHIVE: return BACKUP_SINGLE_ARCHIVE;
    default: return 0;
    }
}
}   // namespace

BEGIN_MESSAGE_MAP(CHowToBackupPage, CWizardPage)
ON_CBN_SELENDOK(IDC_HOW_COMPRESSION, OnChanged)
ON_BN_CLICKED(IDC_HOW_INCREMENTAL, OnChanged)
ON_CBN_SELENDOK(IDC_HOW_ENCRYPTION, OnEncryptionChanged)
ON_BN_CLICKED(IDC_HOW_SET_PASSWORD, OnSetPassword)
ON_BN_CLICKED(IDC_HOW_CONFIGURE_TIME_STAMP, OnConfigureTimeStamp)
ON_BN_CLICKED(IDC_HOW_TIME_STAMP, OnTimeStampClicked)
END_MESSAGE_MAP()

CHowToBackupPage::CHowToBackupPage(CBackupConfig* pConfig)
    : CWizardPage(IDD_HOW_PAGE, PSWIZB_BACK | PSWIZB_NEXT), m_nCompression(CompressionOf(*pConfig)),
      m_nEncryption(pConfig->HasOption(BACKUP_ENCRYPT) ? kEncryptionBlowfish : kEncryptionNone),
      m_bIncremental(!pConfig->HasOption(BACKUP_FULL)), m_bTimeStamp(pConfig->HasOption(BACKUP_TIME_STAMPED)),
      m_pConfig(pConfig), m_bEncryptedSet(pConfig->HasOption(BACKUP_ENCRYPT))
{
}

INT_PTR CHowToBackupPage::AskPassword()
{
    CBlowfishPasswordDlg dialog(m_pConfig, this);
    const INT_PTR nResult = dialog.DoModal();
    // A set that was not encrypted when the page was built has no earlier key to replace, so no
    // notice is due. The saved flag is needed because the dialog's OK turns BACKUP_ENCRYPT on in
    // the configuration.
    if (nResult != IDOK || !m_bEncryptedSet)
        return nResult;
    // The engine writes every copy again under a new key, so that one password restores them all.
    const std::string strStored = ReadStoredPassword();
    // Entering the stored password again changes nothing and shows no notice.
    if (!strStored.empty() && m_pConfig->strPassword != strStored)
        MsgBox("The encryption password was changed.\nThe next backup will write every file again, encrypted with the "
               "new password.",
               nullptr, MB_OK | MB_ICONINFORMATION);
    return nResult;
}

BOOL CHowToBackupPage::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    UpdateControls();
    return TRUE;
}

void CHowToBackupPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_CBIndex(pDX, IDC_HOW_COMPRESSION, m_nCompression);
    DDX_CBIndex(pDX, IDC_HOW_ENCRYPTION, m_nEncryption);
    DDX_Check(pDX, IDC_HOW_INCREMENTAL, m_bIncremental);
    DDX_Check(pDX, IDC_HOW_TIME_STAMP, m_bTimeStamp);
}

void CHowToBackupPage::UpdateControls()
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_HOW_SET_PASSWORD), m_nEncryption == kEncryptionBlowfish);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_HOW_CONFIGURE_TIME_STAMP), m_bTimeStamp != 0);
}

void CHowToBackupPage::OnChanged()
{
    SetModified(TRUE);
}

void CHowToBackupPage::OnEncryptionChanged()
{
    SetModified(TRUE);
    // Brings the new row into m_nEncryption, which the test below and UpdateControls read.
    UpdateData(TRUE);
    if (m_nEncryption == kEncryptionBlowfish && IsPasswordMissing(*m_pConfig))
    {
        if (AskPassword() != IDOK)
        {
            // Without a password the choice falls back to none. Member and list are set
            // separately, since CB_SETCURSEL changes only the control and raises no notice.
            m_nEncryption = kEncryptionNone;
            SendItemMsg(IDC_HOW_ENCRYPTION, CB_SETCURSEL, kEncryptionNone);
        }
    }
    UpdateControls();
}

void CHowToBackupPage::OnSetPassword()
{
    if (AskPassword() == IDOK)
        SetModified(TRUE);
}

void CHowToBackupPage::OnConfigureTimeStamp()
{
    CTimeStampOptionsDlg dialog(m_pConfig, this);
    if (dialog.DoModal() == IDOK)
        SetModified(TRUE);
}

void CHowToBackupPage::OnTimeStampClicked()
{
    UpdateData(TRUE);
    // The dialog opens by itself only while no template exists; cancelling it takes the tick back,
    // so time stamps are not left on without a template.
    if (m_bTimeStamp && m_pConfig->timeStamp.strTemplate.empty())
    {
        CTimeStampOptionsDlg dialog(m_pConfig, this);
        if (dialog.DoModal() != IDOK)
        {
            m_bTimeStamp = FALSE;
            ::CheckDlgButton(m_hWnd, IDC_HOW_TIME_STAMP, BST_UNCHECKED);
        }
        SetModified(TRUE);
    }
    UpdateControls();
}

BOOL CHowToBackupPage::Validate()
{
    if (!UpdateData(TRUE))
        return FALSE;
    // The word starts from the compression bit alone, so a bit left from an earlier choice does
    // not survive.
    int32_t nOptions = CompressionOption(m_nCompression);
    if (m_nEncryption == kEncryptionBlowfish)
    {
        if (IsPasswordMissing(*m_pConfig))
        {
            if (AskPassword() != IDOK)
                MsgBox("Please specify encryption password.", nullptr, MB_OK | MB_ICONERROR);
            return FALSE;
        }
        nOptions |= BACKUP_ENCRYPT;
    }
    else
    {
        // Forgotten in the working copy only: the stored password goes when the set is sent.
        m_pConfig->strPassword.clear();
    }
    // The box is the inverse of the bit: folder compression with both boxes clear and no
    // encryption gives BACKUP_ZIP_FOLDERS | BACKUP_FULL.
    if (!m_bIncremental)
        nOptions |= BACKUP_FULL;
    if (m_bTimeStamp)
        nOptions |= BACKUP_TIME_STAMPED;
    m_pConfig->nOptions = nOptions;
    return TRUE;
}
