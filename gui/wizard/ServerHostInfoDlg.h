#pragma once
// What the FTP and SFTP host pages share: the server, port, login and folder edits, their
// reading from and writing into the destination record, and browsing the server's folders.

#include "foundation/HostInfo.h"
#include "gui/controls/ThemeButton.h"
#include "gui/wizard/HostInfoDlgBase.h"

class CServerHostInfoDlg : public CHostInfoDlgBase
{
public:
    // pszAddressPrompt: the grey prompt of the empty server address, which names the protocol.
    CServerHostInfoDlg(UINT nIDTemplate, const char* pszAddressPrompt, int* pMode, HostInfo* pHost, CWnd* pParent);

    BOOL OnInitDialog() override;
    void Load() override;

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnEditChanged() { NotifyParent(); }
    // The edits into the record, the folder completed (the home folder when empty); the folder
    // edit then shows what was stored.
    bool StoreServerFields(CString& strProblem);
    // "Specify Home Folder" on the record given, with the page's typed server and login.
    void BrowseFolder(HostInfo host);

    const char* m_pszAddressPrompt;
    int* m_pMode;
    HostInfo* m_pHost;
    CThemeButton m_btnBrowse;
    CString m_strHost;
    CString m_strUser;
    CString m_strPassword;
    CString m_strFolder;
    UINT m_nPort;
};
