#pragma once
// The SFTP host page of the Where page: server, port, login and folder of an SFTP destination;
// "Advanced" edits how it logs in (password, key files, passphrase) in the destination record
// itself, so that browsing uses the keys before the page is applied.

#include "foundation/HostInfo.h"
#include "gui/controls/ThemeButton.h"
#include "gui/wizard/HostInfoDlgBase.h"

class CSftpHostInfoDlg : public CHostInfoDlgBase
{
public:
    CSftpHostInfoDlg(int* pMode, HostInfo* pHost, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void Load() override;
    bool Apply(CString& strProblem) override;

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBrowse();
    void OnAdvanced();
    void OnEditChanged() { NotifyParent(); }

private:
    int* m_pMode;
    HostInfo* m_pHost;
    CThemeButton m_btnBrowse;
    CString m_strHost;
    CString m_strUser;
    CString m_strPassword;
    CString m_strFolder;
    UINT m_nPort;
};
