#pragma once
// "User name and password": the account a network folder is reached with. Both may be empty,
// which means the user's own account.

#include "ui/Dialog.h"

class CCredentialsDlg : public CDialog
{
public:
    explicit CCredentialsDlg(CWnd* pParent = nullptr);

    CString m_strUser;
    CString m_strPassword;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
