#pragma once
// The "How To Backup" page: incremental or full, compression, encryption, time-stamped versions.
// It rebuilds the option word of the working configuration on every Validate; the password and
// the time-stamp settings come from their dialogs. A password chosen or dropped here stays in the
// working configuration until the committed set is sent.

#include "gui/wizard/WizardPage.h"

#include "foundation/BackupConfig.h"

class CHowToBackupPage : public CWizardPage
{
public:
    explicit CHowToBackupPage(CBackupConfig* pConfig);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL Validate() override;
    // Set Password and Configure follow the choices.
    void UpdateControls();

    int m_nCompression;
    int m_nEncryption;
    int m_bIncremental;
    int m_bTimeStamp;

protected:
    DECLARE_MESSAGE_MAP()
    void OnChanged();
    void OnEncryptionChanged();
    void OnSetPassword();
    void OnConfigureTimeStamp();
    void OnTimeStampClicked();

private:
    // The password dialog. A new password for a set that has one tells the user that the next
    // backup writes every copy again.
    INT_PTR AskPassword();

    CBackupConfig* m_pConfig;
    // The set encrypted when the sheet opened: the stored password is its key.
    bool m_bEncryptedSet;
};
