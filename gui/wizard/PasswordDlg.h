#pragma once
// The encryption password of a backup set: the dialog that sets it and the one that asks for it
// before a restore. A password set here stays in the sheet's working configuration; it reaches
// the stored-password registry value only when the committed set is sent (CommittedSet.h).

#include "foundation/BackupConfig.h"
#include "ui/Dialog.h"
#include "ui/String.h"

class CBlowfishPasswordDlg : public CDialog
{
public:
    // Shows the password the sheet already holds, else, with encryption on, the stored one.
    explicit CBlowfishPasswordDlg(CBackupConfig* pConfig, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Encryption on and the password into the working configuration.
    void OnOK() override;

    CString m_strPassword;
    CString m_strConfirm;

protected:
    DECLARE_MESSAGE_MAP()
    void UpdateOkButton();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

private:
    CBackupConfig* m_pConfig;
    bool m_bFilling = false;
};

class CPasswordRequiredDlg : public CDialog
{
public:
    explicit CPasswordRequiredDlg(CWnd* pParent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_strPassword;
};

// No password is stored in the registry for the set (or it cannot be read).
bool IsStoredPasswordMissing();
// Neither the sheet's working configuration nor, for a configuration that encrypts, the registry
// holds a password.
bool IsPasswordMissing(const CBackupConfig& config);
