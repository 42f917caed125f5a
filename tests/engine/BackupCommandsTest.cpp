// The socket headers must come before windows.h.
#include <winsock2.h>

#include "engine/BackupCommands.h"
#include "engine/StatusReport.h"

#include "foundation/FileInfo.h"
#include "tests/engine/FakeEngineClock.h"
#include "tests/engine/RecordingLog.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The helper program beside this test program.
std::string Child(const std::string& strArguments)
{
    // The quotes keep a folder name with blanks in one piece.
    return "\"" + GetTestBinFolder() + "CommandTestChild.exe\" " + strArguments;
}

// Gives each test its own log, fake clock, progress and stop event, wired into the context that
// the command functions receive. GoogleTest builds a new fixture for every test, so no log lines
// or stop requests carry over.
class BackupCommandsTest : public ::testing::Test
{
protected:
    BackupCommandsTest() : progress(clock)
    {
        context.pLog = &log;
        context.pProgress = &progress;
        // A manual-reset event, initially not set: once a test sets it, it stays set for every
        // later wait.
        context.hStopEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ~BackupCommandsTest() override { ::CloseHandle(context.hStopEvent); }

    CRecordingLog log;
    // Must stay declared before progress, which is constructed from it; members are built in the
    // order of their declaration.
    CFakeEngineClock clock;
    CBasicProgressControl progress;
    CBackupCommandContext context;
};

} // namespace

TEST_F(BackupCommandsTest, EmptyCommandsStartNothingAndWriteNothing)
{
    CActionsConfig actions;
    EXPECT_EQ(ERR_OK, RunPreCommand(context, actions));
    // The backup result passed in is an error, yet the default configuration still sends no report
    // and the call succeeds.
    EXPECT_EQ(ERR_OK, RunPostActions(context, ERR_UNSPECIFIED, actions));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(BackupCommandsTest, CommandsRunToTheirEndAndTheirExitCodeIsLogged)
{
    struct Case
    {
        const char* pszArguments;
        int nExitCode;
    };
    // The value -2 shows that the exit code is logged as a signed number; Windows hands it over as
    // an unsigned DWORD, which would read 4294967294.
    for (const Case& c : {Case{"exit 3", 3}, Case{"exit 0", 0}, Case{"exit -2", -2}})
    {
        log.lines.clear();
        const std::string strCommand = Child(c.pszArguments);
        // A nonzero exit code of the program is not an error of the call: the result is ERR_OK in
        // all three cases, and only the log tells them apart.
        EXPECT_EQ(ERR_OK, ExecuteCommand(context, strCommand, true));
        EXPECT_EQ((std::vector<std::string>{"0 3 Executing command: " + strCommand, "0 3 Waiting for the process to finish.",
                                            "0 3 Process finished with code: " + std::to_string(c.nExitCode) + "."}),
                  log.lines);
    }
}

TEST_F(BackupCommandsTest, UnknownProgramIsReportedWithTheSystemsReason)
{
    CActionsConfig actions;
    actions.strPreCommand = "vk_no_such_program_anywhere.exe /x";
    // The reason for the failed start is both returned to the caller and written to the log.
    EXPECT_EQ(ERR_FILE_NOT_FOUND, RunPreCommand(context, actions));
    EXPECT_EQ((std::vector<std::string>{"0 3 Executing command: vk_no_such_program_anywhere.exe /x",
                                        "2 3 Execution failed. Reason: " + GetErrorText(ERR_FILE_NOT_FOUND)}),
              log.lines);
}

// A command that never ends must not keep the backup, Stop or the engine's shut-down waiting.
TEST_F(BackupCommandsTest, StopRequestEndsTheWaitAndLeavesTheProgramRunning)
{
    // The process id keeps the event names of test programs running at the same time apart.
    const std::string strRelease = "VkCommandTestRelease" + std::to_string(::GetCurrentProcessId());
    HANDLE hRelease = ::CreateEventA(nullptr, TRUE, FALSE, strRelease.c_str());
    HANDLE hStarted = ::CreateEventA(nullptr, TRUE, FALSE, (strRelease + ".started").c_str());
    ::SetEvent(context.hStopEvent);
    CActionsConfig actions;
    actions.strPostCommand = Child("hold " + strRelease);
    // The stop event was set before the command starts, so the wait ends without depending on
    // timing, while the child still holds on for its release event.
    EXPECT_EQ(ERR_CANCELLED, RunPostActions(context, ERR_OK, actions));
    // An assertion that ends the test, since reading lines[2] from a shorter log would be out of
    // range.
    ASSERT_EQ(3u, log.lines.size());
    EXPECT_EQ("0 3 Stop requested: the process was left running.", log.lines[2]);
    // The program is still there; let it end once it holds the release event.
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(hStarted, 60000));
    ::SetEvent(hRelease);
    ::CloseHandle(hStarted);
    ::CloseHandle(hRelease);
}

// A program that shows the status beside the log tells the same story while the command after a
// backup runs: the backup still runs, with its outcome and that the command runs. The outcome
// alone reads again once the command ended.
TEST_F(BackupCommandsTest, TheStatusTellsOfThePostCommandWhileItRuns)
{
    const std::string strRelease = "VkPostCommandNote" + std::to_string(::GetCurrentProcessId());
    HANDLE hRelease = ::CreateEventA(nullptr, TRUE, FALSE, strRelease.c_str());
    HANDLE hStarted = ::CreateEventA(nullptr, TRUE, FALSE, (strRelease + ".started").c_str());
    progress.Begin(OPERATION_BACKUP);
    progress.End(ERR_OK);
    // Taken after End and before the command starts, so it is the plain outcome that the later
    // texts are compared with.
    const std::string strOutcome = progress.GetStatusText();
    CActionsConfig actions;
    actions.strPostCommand = Child("hold " + strRelease);
    // Starts as an error, so that ERR_OK at the end can only come from the worker.
    ErrorID nResult = ERR_UNSPECIFIED;
    // RunPostActions returns only when the command has ended, so it needs its own thread while
    // this one looks at the status.
    std::thread worker([&] { nResult = RunPostActions(context, ERR_OK, actions); });

    // Without this wait the status could be read before the command is running. The limit of 60000
    // ms keeps a child that never starts from blocking the test here.
    EXPECT_EQ((DWORD)WAIT_OBJECT_0, ::WaitForSingleObject(hStarted, 60000));
    // End was already called, but the state must read as a running backup again for as long as the
    // command lasts.
    EXPECT_EQ(OPERATION_BACKUP, progress.GetState());
    EXPECT_EQ(strOutcome + " " + kPostCommandRuns, progress.GetStatusText());
    ::SetEvent(hRelease);
    // Joining comes before nResult is read, as the worker writes it without a lock.
    worker.join();
    EXPECT_EQ(ERR_OK, nResult);
    EXPECT_EQ(OPERATION_FINISHED, progress.GetState());
    EXPECT_EQ(strOutcome, progress.GetStatusText());
    ::CloseHandle(hStarted);
    ::CloseHandle(hRelease);
}

TEST_F(BackupCommandsTest, ReportIsConsideredAfterThePostCommandAsTheOptionsSay)
{
    CActionsConfig actions;
    actions.strPostCommand = Child("exit 0");
    actions.notification.bEnabled = true;
    actions.notification.bErrorsOnly = true;
    actions.notification.strTo = "admin@example.com";
    actions.notification.strServer = "127.0.0.1";
    // Nothing listens on this port, so the attempt to send fails without a real mail server.
    actions.notification.nPort = ClosedLoopbackPort();

    // A backup without errors: the post-command runs, no report under "errors only".
    EXPECT_EQ(ERR_OK, RunPostActions(context, ERR_OK, actions));
    // The three lines are those of the command itself: executing, waiting and finished. A report
    // would add more.
    EXPECT_EQ(3u, log.lines.size());

    // A failed backup sends the report, here to a server that is not there.
    log.lines.clear();
    // The result is that of the failed report, not the ERR_ACCESS_DENIED of the backup. The log
    // holds the three command lines plus two for the report.
    EXPECT_EQ(ERR_INVALID_ARG, RunPostActions(context, ERR_ACCESS_DENIED, actions));
    ASSERT_EQ(5u, log.lines.size());
    EXPECT_EQ("0 3 Sending message to admin@example.com", log.lines[3]);
    // Position 0 means that the line begins with this text; what follows it is left open.
    EXPECT_EQ(0u, log.lines[4].find("2 3 Connection failed to SMTP server: 127.0.0.1")) << log.lines[4];

    // Recipients made of separators and blanks only: nothing is sent and nothing is logged.
    log.lines.clear();
    // With no command left to run, any line in the log would come from the report.
    actions.strPostCommand.clear();
    actions.notification.strTo = " ; ,, ";
    EXPECT_EQ(ERR_INVALID_ARG, RunPostActions(context, ERR_ACCESS_DENIED, actions));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(BackupCommandsTest, ReportTellsTheOutcomeOfTheBackup)
{
    struct Case
    {
        ErrorID nResult;
        int nNotBackedUp;
        const char* pszState;
        const char* pszDescription;
    };
    // The number of files not backed up is set by hand and is independent of the result code. A
    // cancelled backup has a description but an empty state.
    const Case cases[] = {
        {ERR_OK, 0, "Finished", "Backup finished with no errors."},
        {ERR_UNSPECIFIED, 2, "Error", "Backup finished with errors."},
        {ERR_CANCELLED, 0, "", "Backup canceled by user."},
    };
    for (const Case& c : cases)
    {
        // The clock is set once before Begin and again before End, so the start and finish times
        // in the report are known exactly.
        clock.SetLocal(2007, 1, 5, 14, 3, 7);
        progress.Begin(OPERATION_BACKUP);
        clock.SetLocal(2007, 1, 5, 15, 4, 8);
        progress.End(c.nResult);
        FileStatistics stats;
        stats[FileStatistics::ALL_FILES] = 8;
        // Of 8 files, 6 are backed up or failed. With no failures the share is 6 * 100 / 8 = 75%;
        // with 2 failures it is 4 * 100 / 8 = 50%.
        stats[FILE_STATE_BACKED_UP] = 6 - c.nNotBackedUp;
        stats[FILE_STATE_ERROR] = c.nNotBackedUp;
        progress.SetStatistics(stats);
        std::string strExpected = std::string("*** Backup Status: ***\r\nState:\t\t") + c.pszState +
                                  "\r\nDescription:\t" + c.pszDescription +
                                  "\r\nTime Started:\t2007-01-05 14:03:07\r\nTime Finished:\t2007-01-05 15:04:08\r\n"
                                  "Files Identical:\t" +
                                  std::to_string((int)((6 - c.nNotBackedUp) * 100.0 / 8 + 0.5)) + "%\r\n";
        // The report has this line only when at least one file failed, so the first and third
        // cases must not show it.
        if (c.nNotBackedUp > 0)
            strExpected += "Files Not Backed Up:\t" + std::to_string(c.nNotBackedUp) + "\r\n";
        EXPECT_EQ(strExpected, FormatStatusReport(progress));
    }
}
