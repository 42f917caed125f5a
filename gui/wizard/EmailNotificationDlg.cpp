/*
 * Edits the notification settings in members copied from the caller's record and writes them back
 * when OK passes the checks. The advanced dialog works on its own copies of port and login, which
 * return to the first dialog on OK and reach the record with the rest. The test message goes
 * through the same exchange and checks as OK but uses the members directly, so settings can be
 * tried before they are saved. Winsock is included first because it must come before the Windows
 * headers.
 */
#include <winsock2.h>

#include "gui/wizard/EmailNotificationDlg.h"

#include "gui/controls/EditPrompt.h"
#include "gui/wizard/EmailNotificationDlgIds.h"

#include "gui/app/DisplayFormat.h"
#include "model/MaskFilter.h"
#include "transfer/SmtpSession.h"

const char kTestConnectFailed[] = "Could not connect to SMTP server.";
const char kTestSent[] = "Test message was sent successfully.";
const char kTestInternalError[] = "Message was not sent.\nReason: Internal Error Occured.";

namespace
{
const char kInvalidAddress[] = "Please specify valid email address.";
const char kMissingServer[] = "Please specify SMTP Server.";
const char kInvalidPort[] = "Please specify an SMTP port between 1 and 65535 (Advanced...).";
const UINT kMaxPort = 65535;

// Winsock for the time of one test message, whatever the program started itself.
class CWinsockScope
{
public:
    CWinsockScope()
    {
        WSADATA data;
        m_bStarted = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~CWinsockScope()
    {
        // Winsock counts successful starts, and each needs one cleanup. A cleanup after a failed
        // start would take away a count held by other code in the program.
        if (m_bStarted)
            ::WSACleanup();
    }

private:
    bool m_bStarted;
};
} // namespace

// The trailing cut comes first, so "user@" and "user@ @" both shrink to "user" and fail for lack
// of an "@". "@host" keeps its "@" at position 0 and fails too, while "a@b" finds it at 1 and
// passes.
bool IsValidEmailAddress(const std::string& strText)
{
    std::string strAddress = strText;
    const size_t nEnd = strAddress.find_last_not_of("@ ");
    // Text made up of nothing but "@" and blanks gives npos; erasing from 0 then empties it, and
    // the search below refuses it.
    strAddress.erase(nEnd == std::string::npos ? 0 : nEnd + 1);
    const size_t nAt = strAddress.find('@');
    return nAt != std::string::npos && nAt != 0;
}

// The wide signed parameter takes an int or a UINT without changing its value, so a negative
// number fails the lower bound instead of wrapping to a large one.
bool IsValidPort(long long nPort)
{
    return nPort >= 1 && nPort <= kMaxPort;
}

std::string BuildTestNotificationText()
{
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    // One reading of the clock serves as both start and finish time, so the two lines of the
    // message agree.
    const std::string strTime = FormatSystemTime(now);
    CString strText;
    strText.Format("*** Backup Status: ***\r\nState:\t\tFinished\r\nDescription:\tBackup finished with no errors.\r\n"
                   "Time Started:\t%s\r\nTime Finished:\t%s\r\nIdentical:\t100%%\r\n",
                   strTime.c_str(), strTime.c_str());
    return strText.str();
}

std::string DescribeTestReplyError(int nCode)
{
    CString strText;
    strText.Format("Message was not sent.\nReason: Server replied with error code: %d.", nCode);
    return strText.str();
}

BEGIN_MESSAGE_MAP(CEmailNotificationDlg, CDialog)
    ON_BN_CLICKED(IDC_EMAIL_ADVANCED, OnAdvanced)
    ON_BN_CLICKED(IDC_EMAIL_SEND_TEST, OnSendTestMessage)
END_MESSAGE_MAP()

CEmailNotificationDlg::CEmailNotificationDlg(CNotificationConfig* pNotify, CWnd* pParent)
    : CDialog(IDD_EMAIL_NOTIFICATION, pParent),
      m_strServer(pNotify->strServer.c_str()),
      m_strFrom(pNotify->strFrom.c_str()),
      m_strTo(pNotify->strTo.c_str()),
      m_strSubject(pNotify->strSubject.c_str()),
      m_strUser(pNotify->strUser),
      m_strPassword(pNotify->strPassword),
      m_nPort((UINT)pNotify->nPort),
      m_pNotify(pNotify)
{
}

BOOL CEmailNotificationDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetEditPrompt(GetDlgItem(IDC_EMAIL_SERVER), "Please specify SMTP server");
    SetEditPrompt(GetDlgItem(IDC_EMAIL_FROM), "Please specify sender address");
    SetEditPrompt(GetDlgItem(IDC_EMAIL_TO), "Please specify recipient(s)");
    SetEditPrompt(GetDlgItem(IDC_EMAIL_SUBJECT), "Please notification subject");
    return TRUE;
}

void CEmailNotificationDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_EMAIL_SERVER, m_strServer);
    DDX_Text(pDX, IDC_EMAIL_FROM, m_strFrom);
    DDX_Text(pDX, IDC_EMAIL_TO, m_strTo);
    DDX_Text(pDX, IDC_EMAIL_SUBJECT, m_strSubject);
}

// Returns false in every case, so that a check can show its message, move the focus and fail in
// one statement.
bool CEmailNotificationDlg::Refuse(const char* pszMessage, int nFocusID)
{
    MsgBox(pszMessage, nullptr, MB_OK | MB_ICONERROR);
    // WM_NEXTDLGCTL with TRUE takes a window handle and lets the dialog manager move the focus,
    // which keeps the default button right; a bare SetFocus would not.
    if (HWND hControl = ::GetDlgItem(m_hWnd, nFocusID))
        SendMsg(WM_NEXTDLGCTL, (WPARAM)hControl, TRUE);
    return false;
}

// Works on the members, so UpdateData(TRUE) has to run first. The first failure ends the checks,
// in the order sender, recipients, server, port, and one message is shown at a time. A bad port
// sends the focus to the Advanced button, because this dialog has no port box.
bool CEmailNotificationDlg::Validate()
{
    if (!IsValidEmailAddress(m_strFrom.str()))
        return Refuse(kInvalidAddress, IDC_EMAIL_FROM);
    if (!IsValidEmailAddress(m_strTo.str()))
        return Refuse(kInvalidAddress, IDC_EMAIL_TO);
    if (m_strServer.IsEmpty())
        return Refuse(kMissingServer, IDC_EMAIL_SERVER);
    // A port beyond 16 bits would reach another port once cut.
    if (!IsValidPort(m_nPort))
        return Refuse(kInvalidPort, IDC_EMAIL_ADVANCED);
    return true;
}

void CEmailNotificationDlg::OnOK()
{
    // Returning without EndDialog keeps the dialog open with what the user typed, and the record
    // is still untouched.
    if (!UpdateData(TRUE) || !Validate())
        return;
    m_pNotify->strServer = m_strServer.str();
    m_pNotify->strFrom = m_strFrom.str();
    m_pNotify->strTo = m_strTo.str();
    m_pNotify->strSubject = m_strSubject.str();
    m_pNotify->strUser = m_strUser;
    m_pNotify->strPassword = m_strPassword;
    // Validate has limited the port to 65535, so the cast keeps its value.
    m_pNotify->nPort = (int32_t)m_nPort;
    EndDialog(IDOK);
}

void CEmailNotificationDlg::OnAdvanced()
{
    CSmtpAdvancedDlg dialog;
    dialog.m_nPort = m_nPort;
    dialog.m_strLogin = m_strUser.c_str();
    dialog.m_strPassword = m_strPassword.c_str();
    // No member here holds the choice of authentication: a non-empty user name stands for it. That
    // is why clearing the box empties both name and password below.
    dialog.m_bAuth = !m_strUser.empty();
    if (dialog.DoModal() != IDOK)
        return;
    m_nPort = dialog.m_nPort;
    m_strUser = dialog.m_bAuth ? dialog.m_strLogin.str() : std::string();
    m_strPassword = dialog.m_bAuth ? dialog.m_strPassword.str() : std::string();
}

void CEmailNotificationDlg::OnSendTestMessage()
{
    if (!UpdateData(TRUE) || !Validate())
        return;
    CMailMessage message;
    message.m_strSubject = m_strSubject.str();
    message.m_from = CMailAddress(m_strFrom);
    StringList recipients;
    SplitString(m_strTo.str(), ";,", recipients);
    for (const std::string& strRecipient : recipients)
    {
        // The first recipient takes the To place and the others become Cc: three entries give one
        // To and two Cc. The test is on the address in To, so an entry that yields none leaves the
        // place to the next.
        if (message.m_to.strAddress.empty())
            message.m_to = CMailAddress(strRecipient.c_str());
        else
            message.AddCc(CMailAddress(strRecipient.c_str()));
    }
    CMimePart body(nullptr, "text/plain", "iso-8859-1", 0);
    body.SetData(BuildTestNotificationText());
    message.AddPart(body);

    // Declared before the session on purpose: locals are destroyed in reverse order, so Winsock is
    // still up while the session is torn down, also on the early return below.
    CWinsockScope winsock;
    CSmtpSession session;
    session.SetHost(m_strServer.str());
    session.SetPort((unsigned short)m_nPort);
    session.SetUser(m_strUser);
    session.SetPassword(m_strPassword);
    if (!session.Connect())
    {
        MsgBox(kTestConnectFailed, nullptr, MB_OK | MB_ICONERROR);
        return;
    }
    const int nCode = session.SendMessage(message);
    session.Disconnect();
    // 0 means sent and -1 a failure without a server reply; any other value is shown as the
    // server's reply code.
    if (nCode == 0)
        MsgBox(kTestSent, nullptr, MB_OK | MB_ICONINFORMATION);
    else if (nCode == -1)
        MsgBox(kTestInternalError, nullptr, MB_OK | MB_ICONERROR);
    else
        MsgBox(DescribeTestReplyError(nCode).c_str(), nullptr, MB_OK | MB_ICONERROR);
}

BEGIN_MESSAGE_MAP(CSmtpAdvancedDlg, CDialog)
    ON_BN_CLICKED(IDC_SMTP_AUTH, EnableAuthControls)
END_MESSAGE_MAP()

CSmtpAdvancedDlg::CSmtpAdvancedDlg(CWnd* pParent) : CDialog(IDD_SMTP_ADVANCED, pParent), m_nPort(0), m_bAuth(FALSE)
{
}

BOOL CSmtpAdvancedDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetEditPrompt(GetDlgItem(IDC_SMTP_PORT), "SMTP Port");
    SetEditPrompt(GetDlgItem(IDC_SMTP_LOGIN), "Please specify user login");
    SetEditPrompt(GetDlgItem(IDC_SMTP_PASSWORD), "Please specify user password");
    // Has to follow the base call: it reads the check box itself and overwrites m_bAuth with what
    // it finds there.
    EnableAuthControls();
    return TRUE;
}

void CSmtpAdvancedDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_SMTP_PORT, m_nPort);
    // Checks the value that the line above has just exchanged, so the two must stay together and
    // in this order.
    DDV_MinMaxUInt(pDX, m_nPort, 1, kMaxPort);
    DDX_Check(pDX, IDC_SMTP_AUTH, m_bAuth);
    DDX_Text(pDX, IDC_SMTP_LOGIN, m_strLogin);
    DDX_Text(pDX, IDC_SMTP_PASSWORD, m_strPassword);
}

void CSmtpAdvancedDlg::EnableAuthControls()
{
    // Asks the box directly instead of calling UpdateData, which would also run the port check and
    // complain about a half-typed port on a mere click.
    m_bAuth = ::IsDlgButtonChecked(m_hWnd, IDC_SMTP_AUTH) == BST_CHECKED;
    for (int nID : { IDC_SMTP_LOGIN_LABEL, IDC_SMTP_LOGIN, IDC_SMTP_PASSWORD_LABEL, IDC_SMTP_PASSWORD })
        ::EnableWindow(::GetDlgItem(m_hWnd, nID), m_bAuth);
}
