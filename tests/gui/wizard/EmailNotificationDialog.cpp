// The e-mail dialogs as a user meets them: the addresses and server they refuse, the port and
// login of the advanced options, and test messages through the SMTP test server.

#include <winsock2.h>

#include "WizardTestSupport.h"

#include "gui/wizard/EmailNotificationDlg.h"
#include "gui/wizard/EmailNotificationDlgIds.h"
#include "tests/engine/mail/RecordedMail.h"
#include "tests/support/LoopbackPort.h"

#include <cstdlib>

using namespace WizardTest;

namespace
{
// Opens the notification dialog modally through CRunningDialog on a local record, works its
// controls with Driver and compares the record with a copy or with expected values. The dialog
// tests start from the record built here, which points at the SMTP test server on the loopback
// address. Values set in the advanced options pass through two steps: OK there hands them to the
// main dialog, and only OK in the main dialog writes them to the record. The advanced window must
// therefore be gone before the main one is used again. The last test calls the address check
// directly, with no window.
CNotificationConfig TestServerNotification()
{
    CNotificationConfig notify;
    notify.strServer = "127.0.0.1";
    // atoi stops at the first character that is no digit, so a line end after the number does no
    // harm; text without leading digits gives port 0.
    notify.nPort = std::atoi(ReadWholeFile(SmtpPeerFolder() + "\\port").c_str());
    notify.strFrom = "backup@example.com";
    notify.strTo = "admin@example.com";
    // Process id and tick count make the subject differ from run to run, so FindRecordedMail can
    // pick out this run's message by its subject.
    notify.strSubject = "Wizard test " + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount64());
    notify.strUser = VK_SMTP_TEST_USER;
    notify.strPassword = VK_SMTP_TEST_PASSWORD;
    return notify;
}

// Gives the id as text, so one value serves both the comparison and the failure message. With no
// focused window GetDlgCtrlID returns 0 and the text is "0".
std::string Focused(HWND hDialog)
{
    HWND hFocus = Driver::ReadFocus(hDialog);
    return std::to_string(::GetDlgCtrlID(hFocus));
}
} // namespace

TEST(EmailNotificationDialog, AddressesAndServerAreCheckedAtOkAndTheRecordChangesOnlyThen)
{
    CNotificationConfig notify = TestServerNotification();
    const CNotificationConfig original = notify;
    // The dialog works on a pointer to notify, so the record is declared before the running dialog
    // and outlives it.
    CRunningDialog run([&]() { return CEmailNotificationDlg(&notify).DoModal(); });
    ASSERT_NE(nullptr, run.Dialog());
    EXPECT_EQ("Email Notification", Driver::ReadText(run.Dialog()));
    EXPECT_EQ("127.0.0.1", Driver::ReadText(run.Item(IDC_EMAIL_SERVER)));
    run.Screenshot("EmailNotification");
    struct Case
    {
        const char* pszFrom;
        const char* pszTo;
        const char* pszServer;
        const char* pszMessage;
        int nFocus;
    };
    // Each row has one bad field and names the control that must get the focus. "@example.com" has
    // nothing before the "@", "backup@" nothing after it, and "backup@@ " only a second "@" and a
    // blank.
    const Case refused[] = {
        { "@example.com", "admin@example.com", "127.0.0.1", "Please specify valid email address.", IDC_EMAIL_FROM },
        { "backup@", "admin@example.com", "127.0.0.1", "Please specify valid email address.", IDC_EMAIL_FROM },
        { "backup@@ ", "admin@example.com", "127.0.0.1", "Please specify valid email address.", IDC_EMAIL_FROM },
        { "backup@example.com", "nobody", "127.0.0.1", "Please specify valid email address.", IDC_EMAIL_TO },
        { "backup@example.com", "", "127.0.0.1", "Please specify valid email address.", IDC_EMAIL_TO },
        { "backup@example.com", "admin@example.com", "", "Please specify SMTP Server.", IDC_EMAIL_SERVER },
    };
    int nCase = 0;
    for (const Case& test : refused)
    {
        // The dialog stays open between rows and keeps what was typed, so all three fields are
        // typed anew. Otherwise the bad sender of the third row would still be there in the
        // fourth, which is about the recipient.
        Driver::Type(run.Item(IDC_EMAIL_FROM), test.pszFrom);
        Driver::Type(run.Item(IDC_EMAIL_TO), test.pszTo);
        Driver::Type(run.Item(IDC_EMAIL_SERVER), test.pszServer);
        Driver::Click(run.Item(IDOK));
        EXPECT_TRUE(Contains(AnswerBox({ run.Dialog() }, "EmailRefused_" + std::to_string(nCase++)), test.pszMessage))
            << test.pszFrom << " / " << test.pszTo << " / " << test.pszServer;
        // The focus may move only after the box has closed, so it is waited for and not read once.
        EXPECT_TRUE(Driver::WaitFor([&]() { return std::to_string(test.nFocus) == Focused(run.Dialog()); }))
            << test.pszFrom << " / " << test.pszTo << ": " << Focused(run.Dialog());
    }
    // Every OK so far was refused, and the record must not hold even the valid fields of those
    // tries.
    EXPECT_TRUE(notify == original);
    // Blanks before the "@" and an empty subject pass.
    Driver::Type(run.Item(IDC_EMAIL_FROM), "back up @example.com");
    Driver::Type(run.Item(IDC_EMAIL_TO), "admin@example.com");
    Driver::Type(run.Item(IDC_EMAIL_SERVER), "mail.example.com");
    Driver::Type(run.Item(IDC_EMAIL_SUBJECT), "");
    Driver::Click(run.Item(IDOK));
    EXPECT_EQ(IDOK, run.Finish());
    EXPECT_EQ("back up @example.com", notify.strFrom);
    EXPECT_EQ("mail.example.com", notify.strServer);
    EXPECT_EQ("", notify.strSubject);
}

TEST(EmailNotificationDialog, PortsOutsideSixteenBitsAreRefusedAndLoginGoesWithAuthentication)
{
    CNotificationConfig notify = TestServerNotification();
    const CNotificationConfig original = notify;
    CRunningDialog run([&]() { return CEmailNotificationDlg(&notify).DoModal(); });
    ASSERT_NE(nullptr, run.Dialog());
    Driver::Click(run.Item(IDC_EMAIL_ADVANCED));
    HWND hAdvanced = WaitForDialogOver({ run.Dialog() });
    ASSERT_NE(nullptr, hAdvanced);
    EXPECT_EQ("SMTP Advanced Options", Driver::ReadText(hAdvanced));
    // The test record carries a login, so the box starts ticked with the user name filled in. The
    // single click on it further down therefore switches authentication off.
    EXPECT_EQ(BST_CHECKED, Driver::ReadCheck(::GetDlgItem(hAdvanced, IDC_SMTP_AUTH)));
    EXPECT_EQ(VK_SMTP_TEST_USER, Driver::ReadText(::GetDlgItem(hAdvanced, IDC_SMTP_LOGIN)));
    EXPECT_FALSE(Driver::SaveScreenshot(hAdvanced, "SmtpAdvanced").empty());
    // 65557 would connect to port 21 once cut to 16 bits.
    for (const char* pszPort : { "0", "65536", "65557", "4294967295" })
    {
        // 0 and 65536 lie just outside the range 1 to 65535; 4294967295 is the largest unsigned
        // 32-bit number and would turn into -1 in a signed int.
        Driver::Type(::GetDlgItem(hAdvanced, IDC_SMTP_PORT), pszPort);
        Driver::Click(::GetDlgItem(hAdvanced, IDOK));
        EXPECT_TRUE(Contains(AnswerBox({ run.Dialog(), hAdvanced }, std::string("SmtpPortRefused_") + pszPort),
                             "Enter a positive integer between 1 and 65535."))
            << pszPort;
        // A refusal must leave the advanced window open, as the next port is typed into the same
        // edit.
        EXPECT_TRUE(::IsWindow(hAdvanced));
    }
    Driver::Type(::GetDlgItem(hAdvanced, IDC_SMTP_PORT), "2525");
    Driver::Click(::GetDlgItem(hAdvanced, IDC_SMTP_AUTH));
    // The login edit going grey shows that the dialog has handled the click, so OK is pressed only
    // after that.
    EXPECT_TRUE(Driver::WaitFor([&]() { return !Driver::IsEnabled(::GetDlgItem(hAdvanced, IDC_SMTP_LOGIN)); }));
    Driver::Click(::GetDlgItem(hAdvanced, IDOK));
    // A modal dialog keeps its owner disabled, so OK in the main dialog can work only once this
    // window is gone.
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hAdvanced); }));
    // OK in the advanced options has changed the main dialog's own values only; the record still
    // has the old port and login.
    EXPECT_TRUE(notify == original);
    Driver::Click(run.Item(IDOK));
    EXPECT_EQ(IDOK, run.Finish());
    EXPECT_EQ(2525, notify.nPort);
    EXPECT_EQ("", notify.strUser);
    EXPECT_EQ("", notify.strPassword);
}

TEST(EmailNotificationDialog, StoredPortOutsideSixteenBitsIsRefusedAtOk)
{
    CNotificationConfig notify = TestServerNotification();
    // Set straight in the record, the port never passes the check of the advanced options, so the
    // main dialog's OK has to check it again.
    notify.nPort = 65557;
    CRunningDialog run([&]() { return CEmailNotificationDlg(&notify).DoModal(); });
    ASSERT_NE(nullptr, run.Dialog());
    Driver::Click(run.Item(IDOK));
    EXPECT_TRUE(Contains(AnswerBox({ run.Dialog() }, "EmailStoredPortRefused"),
                         "Please specify an SMTP port between 1 and 65535 (Advanced...)."));
    EXPECT_TRUE(::IsWindow(run.Dialog()));
    Driver::Click(run.Item(IDCANCEL));
    EXPECT_EQ(IDCANCEL, run.Finish());
    // Cancel leaves the stored number as it was, neither corrected nor cut down to 21.
    EXPECT_EQ(65557, notify.nPort);
}

TEST(EmailNotificationDialog, TestMessagesReachTheServerOrSayWhyNot)
{
    CNotificationConfig notify = TestServerNotification();
    // Blanks around the addresses, both separators and an empty entry between two commas. Three
    // recipients must come out: the first goes to the To header and the other two to Cc.
    notify.strTo = " admin@example.com ;second@example.com,, third@example.com ";
    const CNotificationConfig original = notify;
    CRunningDialog run([&]() { return CEmailNotificationDlg(&notify).DoModal(); });
    ASSERT_NE(nullptr, run.Dialog());

    Driver::Click(run.Item(IDC_EMAIL_SEND_TEST));
    EXPECT_TRUE(Contains(AnswerBox({ run.Dialog() }, "EmailTestSent"), kTestSent));
    const std::string strMail = FindRecordedMail(notify.strSubject);
    ASSERT_NE("", strMail);
    EXPECT_NE(std::string::npos, strMail.find("X-Test-Rcpt-To: admin@example.com, second@example.com, third@example.com"));
    EXPECT_NE(std::string::npos, strMail.find("\r\nTo: <admin@example.com>\r\n")) << strMail;
    // A header line that begins with a tab continues the line before it, so both Cc addresses
    // belong to one header.
    EXPECT_NE(std::string::npos, strMail.find("\r\nCc: <second@example.com>,\r\n\t<third@example.com>\r\n")) << strMail;
    EXPECT_NE(std::string::npos, strMail.find("*** Backup Status: ***\r\nState:\t\tFinished\r\n"
                                              "Description:\tBackup finished with no errors.\r\n"));

    // A refused login: the code of the step that failed (the server then wants a login first).
    Driver::Click(run.Item(IDC_EMAIL_ADVANCED));
    HWND hAdvanced = WaitForDialogOver({ run.Dialog() });
    ASSERT_NE(nullptr, hAdvanced);
    // Only the password changes; server, port and user name stay right, so the connection is made
    // and the login is what fails.
    Driver::Type(::GetDlgItem(hAdvanced, IDC_SMTP_PASSWORD), "wrong");
    Driver::Click(::GetDlgItem(hAdvanced, IDOK));
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hAdvanced); }));
    Driver::Click(run.Item(IDC_EMAIL_SEND_TEST));
    const std::vector<std::string> refusal = AnswerBox({ run.Dialog() }, "EmailTestRefusedLogin");
    EXPECT_TRUE(Contains(refusal, DescribeTestReplyError(530))) << (refusal.size() > 1 ? refusal[1] : "");

    // Nobody listening.
    Driver::Click(run.Item(IDC_EMAIL_ADVANCED));
    hAdvanced = WaitForDialogOver({ run.Dialog() });
    ASSERT_NE(nullptr, hAdvanced);
    // The wrong password is still set, but it plays no part: with no connection the login is never
    // reached, and the connect failure is what must be reported.
    Driver::Type(::GetDlgItem(hAdvanced, IDC_SMTP_PORT), std::to_string(ClosedLoopbackPort()));
    Driver::Click(::GetDlgItem(hAdvanced, IDOK));
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hAdvanced); }));
    Driver::Click(run.Item(IDC_EMAIL_SEND_TEST));
    EXPECT_TRUE(Contains(AnswerBox({ run.Dialog() }, "EmailTestNoServer"), kTestConnectFailed));

    // Test messages change nothing; Cancel keeps it so.
    Driver::Click(run.Item(IDCANCEL));
    EXPECT_EQ(IDCANCEL, run.Finish());
    // The wrong password and the closed port lived in the main dialog only and go away with it.
    EXPECT_TRUE(notify == original);
}

TEST(EmailNotificationDialog, AddressCheckLooksOnlyAtTheFirstAt)
{
    // The rows ask for text before the first "@" and, after it, something other than blanks and
    // more "@". Separators are not looked at: "x@y; z" passes as a single address, so a list has
    // to be split before this check.
    const std::pair<const char*, bool> cases[] = {
        { "a@b", true },  { "@b", false },      { "a@", false },   { "a@@@  ", false }, { " a @b", true },
        { "", false },    { "ab", false },      { "a; @b", true }, { "x@y; z", true },
    };
    for (const auto& test : cases)
        EXPECT_EQ(test.second, IsValidEmailAddress(test.first)) << test.first;
}
