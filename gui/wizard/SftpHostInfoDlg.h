#pragma once
// The SFTP host page of the Where page: server, port, login and folder of an SFTP destination;
// "Advanced" edits how it logs in (password, key files, passphrase) in the destination record
// itself, so that browsing uses the keys before the page is applied.

#include "gui/wizard/ServerHostInfoDlg.h"

class CSftpHostInfoDlg : public CServerHostInfoDlg
{
public:
    CSftpHostInfoDlg(int* pMode, HostInfo* pHost, CWnd* pParent = nullptr);

    bool Apply(CString& strProblem) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnBrowse();
    void OnAdvanced();
};
