// The e-mail report of a backup through a real SMTP server (aiosmtpd, started by the fixture of
// the transfer tests) that demands AUTH LOGIN and records every message it accepts.

#include <winsock2.h>

#include "engine/StatusReport.h"

#include "tests/engine/RecordingLog.h"
#include "tests/support/FileContents.h"
#include "RecordedMail.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {


// Sends status reports for backups that never ran: each test puts a result into the progress
// object, calls SendStatusReport and compares the log lines with what the mail server recorded.
// The fixture supplies a working login and a subject that serves as the search key for the
// recorded message. Tests change single settings before sending.
class StatusReportMail : public ::testing::Test
{
protected:
    StatusReportMail()
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        // The context holds only pointers to the fixture's own log and progress, so what a test
        // does to those members is what the report sees.
        context.pLog = &log;
        context.pProgress = &progress;
        context.hStopEvent = nullptr;
        notification.bEnabled = true;
        notification.strFrom = "backup@example.com";
        notification.strServer = "127.0.0.1";
        notification.nPort = std::atoi(ReadWholeFile(SmtpPeerFolder() + "\\port").c_str());
        notification.strUser = VK_SMTP_TEST_USER;
        notification.strPassword = VK_SMTP_TEST_PASSWORD;
        // Process id and tick count make the subject distinct, so a message recorded by an earlier
        // run is not mistaken for this one.
        notification.strSubject = "Backup report " + std::to_string(::GetCurrentProcessId()) + "-" +
                                  std::to_string(::GetTickCount64());
    }
    ~StatusReportMail() override { ::WSACleanup(); }

    CRecordingLog log;
    CBasicProgressControl progress;
    CBackupCommandContext context;
    CNotificationConfig notification;
};

} // namespace

TEST_F(StatusReportMail, FailedBackupIsMailedToTheFirstRecipientWithCopiesToTheOthers)
{
    progress.Begin(OPERATION_BACKUP);
    // This result is what the report later words as "State: Error"; no files are involved.
    progress.End(ERR_UNSPECIFIED);
    // Mixes a semicolon and a comma to show that both separate recipients.
    notification.strTo = "admin@example.com; second@example.com, third@example.com";
    // The return value tells whether the mailing worked, so it is ERR_OK even though the reported
    // backup failed.
    ASSERT_EQ(ERR_OK, SendStatusReport(context, notification));
    EXPECT_EQ((std::vector<std::string>{"0 3 Sending message to " + notification.strTo, "0 3 Message sent successfully."}),
              log.lines);

    const std::string strMail = FindRecordedMail(notification.strSubject);
    // An empty string means that no recorded message holds the subject, and the searches below
    // would then be pointless.
    ASSERT_NE("", strMail);
    EXPECT_NE(std::string::npos, strMail.find("X-Test-Rcpt-To: admin@example.com, second@example.com, third@example.com"));
    EXPECT_NE(std::string::npos, strMail.find("\r\nTo: <admin@example.com>\r\n")) << strMail;
    // The second Cc address sits on a folded line: a line break followed by a tab continues the
    // header.
    EXPECT_NE(std::string::npos, strMail.find("\r\nCc: <second@example.com>,\r\n\t<third@example.com>\r\n"));
    EXPECT_NE(std::string::npos, strMail.find("\r\nFrom: <backup@example.com>\r\n"));
    EXPECT_NE(std::string::npos, strMail.find("Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\""));
    EXPECT_NE(std::string::npos, strMail.find("*** Backup Status: ***\r\nState:\t\tError\r\n"
                                              "Description:\tBackup finished with errors.\r\n"));
}

TEST_F(StatusReportMail, RefusedLoginIsAnErrorLine)
{
    progress.Begin(OPERATION_BACKUP);
    // The backup itself succeeds, so the error expected below can come only from the mailing.
    progress.End(ERR_OK);
    notification.strTo = "admin@example.com";
    notification.strPassword = "wrong";
    EXPECT_EQ(ERR_INVALID_ARG, SendStatusReport(context, notification));
    // Stops here on a wrong count, since the next check indexes the second line.
    ASSERT_EQ(2u, log.lines.size());
    // Position 0 means the line starts with this text; whatever follows it is left open.
    EXPECT_EQ(0u, log.lines[1].find("2 3 Failed to send message.")) << log.lines[1];
    EXPECT_EQ("", FindRecordedMail(notification.strSubject));
}
