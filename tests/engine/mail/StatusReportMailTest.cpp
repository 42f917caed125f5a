// The e-mail report of a backup through a real SMTP server (aiosmtpd, started by the fixture of
// the transfer tests) that demands AUTH LOGIN and records every message it accepts.

#include <winsock2.h>

#include "engine/StatusReport.h"

#include "tests/engine/RecordingLog.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// build/peers/smtp/plain, found from build/bin where the test program is. The fixture writes the
// port there: wine does not pass variables named VK_* on to Windows programs.
std::string PeerFolder()
{
    char szPath[MAX_PATH];
    ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    std::string strPath = szPath;
    strPath.erase(strPath.find_last_of('\\'));
    strPath.erase(strPath.find_last_of('\\'));
    return strPath + "\\peers\\smtp\\plain";
}

// The recorded message that holds the marker; the server has written it before it answered.
std::string FindRecorded(const std::string& strMarker)
{
    const std::string strFolder = PeerFolder() + "\\mail\\";
    WIN32_FIND_DATAA found;
    HANDLE hFind = ::FindFirstFileA((strFolder + "*.eml").c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE)
        return "";
    std::string strResult;
    do
    {
        const std::string strData = ReadWholeFile(strFolder + found.cFileName);
        if (strData.find(strMarker) != std::string::npos)
            strResult = strData;
    } while (strResult.empty() && ::FindNextFileA(hFind, &found));
    ::FindClose(hFind);
    return strResult;
}

class StatusReportMail : public ::testing::Test
{
protected:
    StatusReportMail()
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        context.pLog = &log;
        context.pProgress = &progress;
        context.hStopEvent = nullptr;
        notification.bEnabled = true;
        notification.strFrom = "backup@example.com";
        notification.strServer = "127.0.0.1";
        notification.nPort = std::atoi(ReadWholeFile(PeerFolder() + "\\port").c_str());
        notification.strUser = VK_SMTP_TEST_USER;
        notification.strPassword = VK_SMTP_TEST_PASSWORD;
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
    progress.End(ERR_UNSPECIFIED);
    notification.strTo = "admin@example.com; second@example.com, third@example.com";
    ASSERT_EQ(ERR_OK, SendStatusReport(context, notification));
    EXPECT_EQ((std::vector<std::string>{"0 3 Sending message to " + notification.strTo, "0 3 Message sent successfully."}),
              log.lines);

    const std::string strMail = FindRecorded(notification.strSubject);
    ASSERT_NE("", strMail);
    EXPECT_NE(std::string::npos, strMail.find("X-Test-Rcpt-To: admin@example.com, second@example.com, third@example.com"));
    EXPECT_NE(std::string::npos, strMail.find("\r\nTo: <admin@example.com>\r\n")) << strMail;
    EXPECT_NE(std::string::npos, strMail.find("\r\nCc: <second@example.com>,\r\n\t<third@example.com>\r\n"));
    EXPECT_NE(std::string::npos, strMail.find("\r\nFrom: <backup@example.com>\r\n"));
    EXPECT_NE(std::string::npos, strMail.find("Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\""));
    EXPECT_NE(std::string::npos, strMail.find("*** Backup Status: ***\r\nState:\t\tError\r\n"
                                              "Description:\tBackup finished with errors.\r\n"));
}

TEST_F(StatusReportMail, RefusedLoginIsAnErrorLine)
{
    progress.Begin(OPERATION_BACKUP);
    progress.End(ERR_OK);
    notification.strTo = "admin@example.com";
    notification.strPassword = "wrong";
    EXPECT_EQ(ERR_INVALID_ARG, SendStatusReport(context, notification));
    ASSERT_EQ(2u, log.lines.size());
    EXPECT_EQ(0u, log.lines[1].find("2 3 Failed to send message.")) << log.lines[1];
    EXPECT_EQ("", FindRecorded(notification.strSubject));
}
