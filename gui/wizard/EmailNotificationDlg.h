#pragma once
// The e-mail report of a backup set: the dialog that edits server, sender, recipients and
// subject (and sends a test message at once), and its advanced options, port and login.

#include "foundation/ActionsConfig.h"
#include "ui/Dialog.h"
#include "ui/String.h"

#include <string>

class CEmailNotificationDlg : public CDialog
{
public:
    explicit CEmailNotificationDlg(CNotificationConfig* pNotify, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Checks the members; a failure is shown and the control concerned gets the focus.
    bool Validate();
    // The record changes only here.
    void OnOK() override;

    CString m_strServer;
    CString m_strFrom;
    CString m_strTo;
    CString m_strSubject;
    std::string m_strUser;
    std::string m_strPassword;
    UINT m_nPort;

protected:
    DECLARE_MESSAGE_MAP()
    void OnAdvanced();
    void OnSendTestMessage();

private:
    bool Refuse(const char* pszMessage, int nFocusID);

    CNotificationConfig* m_pNotify;
};

class CSmtpAdvancedDlg : public CDialog
{
public:
    explicit CSmtpAdvancedDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    // A port outside 1 to 65535 is refused.
    void DoDataExchange(CDataExchange* pDX) override;

    UINT m_nPort;
    int m_bAuth;
    CString m_strLogin;
    CString m_strPassword;

protected:
    DECLARE_MESSAGE_MAP()
    void EnableAuthControls();
};

// Only a sender or recipient text without any "@" (after trailing ones and blanks are cut), or
// one that starts with it, is refused.
bool IsValidEmailAddress(const std::string& strText);
// The test message's body, shaped like the engine's status report.
std::string BuildTestNotificationText();
bool IsValidPort(long long nPort);

// The outcome messages of a test message.
extern const char kTestConnectFailed[];
extern const char kTestSent[];
extern const char kTestInternalError[];
// With the server's reply code.
std::string DescribeTestReplyError(int nCode);
