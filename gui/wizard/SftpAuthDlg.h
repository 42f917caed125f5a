#pragma once
// "SFTP Authentication Options": how an SFTP destination logs in (password, public key or both)
// and the key files with the private key's passphrase. OK writes them into the destination
// record it was given; Cancel leaves the record as it was. Nothing is checked here: the server
// says at the next connection whether the keys fit.

#include "foundation/HostInfo.h"
#include "gui/controls/ThemeButton.h"
#include "ui/Dialog.h"

class CSftpAuthDlg : public CDialog
{
public:
    explicit CSftpAuthDlg(HostInfo* pHost, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nMethod = HostInfo::AUTH_PASSWORD;
    CString m_strPublicKey;
    CString m_strPrivateKey;
    CString m_strPassphrase;

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBrowsePublicKey();
    void OnBrowsePrivateKey();
    // The key files and the passphrase mean something only with a key method.
    void EnableKeyControls();

private:
    // The file chosen in an open dialog, or empty.
    CString ChooseKeyFile(const char* pszTitle, const char* pszFilter);

    HostInfo* m_pHost;
    CThemeButton m_btnPublicKey;
    CThemeButton m_btnPrivateKey;
};
