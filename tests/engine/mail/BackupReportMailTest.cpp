// The report of a whole backup through a real SMTP server (aiosmtpd, started by the fixture of the
// transfer tests): a backup that had to leave a file out says so in the mail, also when the
// user asked for reports of errors only.

#include <winsock2.h>

#include "engine/BackupManager.h"

#include "tests/support/RecordingLog.h"
#include "tests/support/TempFolder.h"
#include "RecordedMail.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>


TEST(BackupReportMail, BackupThatLeftAFileOutSaysSoInTheReport)
{
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    // Reports after every run, and for errors only: a run that could not read a file returns 0,
    // and still is one the user asked to hear of.
    for (const bool bErrorsOnly : {false, true})
    {
        SCOPED_TRACE(bErrorsOnly ? "errors only" : "every run");
        CTestTempFolder scratch("report");
        scratch.Folder("store");
        scratch.File("Docs\\a.txt", "alpha");
        scratch.File("Docs\\b.txt", "bravo");

        CBackupItem item;
        item.props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        item.props.host.strFolder = scratch.Path("store\\");
        item.props.source.AddRoot(scratch.Path("Docs"), false);
        CNotificationConfig& notification = item.props.actions.notification;
        notification.bEnabled = true;
        notification.bErrorsOnly = bErrorsOnly;
        notification.strTo = "owner@example.com";
        notification.strFrom = "backup@example.com";
        notification.strServer = "127.0.0.1";
        notification.nPort = std::atoi(ReadWholeFile(SmtpPeerFolder() + "\\port").c_str());
        notification.strUser = VK_SMTP_TEST_USER;
        notification.strPassword = VK_SMTP_TEST_PASSWORD;
        const std::string strRun = "Backup run " + std::to_string(::GetCurrentProcessId()) + "-" +
                                   std::to_string(::GetTickCount64()) + (bErrorsOnly ? " errors only" : " always");
        notification.strSubject = strRun + " whole";

        CBackupManager manager;
        CBasicProgressControl progress;
        CBackupFilter filter;
        CRecordingLog log;
        ASSERT_EQ(ERR_OK, manager.RunBackup(&log, &progress, item, filter));
        EXPECT_EQ(bErrorsOnly, FindRecordedMail(notification.strSubject).empty());

        WriteWholeFile(scratch.Path("Docs\\a.txt"), "alpha, changed");
        HANDLE hHeld = ::CreateFileA(scratch.Path("Docs\\a.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                     nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, hHeld);
        notification.strSubject = strRun + " left out";
        EXPECT_EQ(ERR_OK, manager.RunBackup(&log, &progress, item, filter));
        ::CloseHandle(hHeld);

        EXPECT_TRUE(log.Contains("Message sent successfully."));
        const std::string strMail = FindRecordedMail(notification.strSubject);
        ASSERT_FALSE(strMail.empty());
        EXPECT_NE(std::string::npos, strMail.find("Files Not Backed Up:\t1")) << strMail;
    }
    ::WSACleanup();
}
