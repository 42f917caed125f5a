#include "engine/BackupCommands.h"

#include "engine/StatusReport.h"
#include "foundation/AutoHandle.h"
#include "foundation/Tracer.h"

#include <cstdio>
#include <vector>

namespace {

void LogLine(const CBackupCommandContext& context, const std::string& strText)
{
    if (context.pLog != nullptr)
        context.pLog->Log(LOG_CATEGORY_ACTION, strText.c_str());
}

void LogErrorLine(const CBackupCommandContext& context, const char* pszText, ErrorID nCode)
{
    if (context.pLog != nullptr)
        context.pLog->LogError(LOG_CATEGORY_ACTION, pszText, nCode);
}

// While the command after a backup runs, the status adds that it runs to the backup's outcome,
// and the backup reads as running: the engine is not done with it, its log ends with the wait for
// the command, a request that needs the engine idle is refused at once, and Stop ends the wait.
// The outcome alone comes back once the command ended, before the report, which tells the outcome.
class CPostCommandNote
{
public:
    explicit CPostCommandNote(CBasicProgressControl* pProgress) : m_pProgress(pProgress)
    {
        if (m_pProgress == nullptr)
            return;
        m_nState = m_pProgress->GetState();
        m_strOutcome = m_pProgress->GetStatusText();
        m_pProgress->SetOutcome(OPERATION_BACKUP,
                                m_strOutcome + (m_strOutcome.empty() ? "" : " ") + kPostCommandRuns);
    }
    ~CPostCommandNote()
    {
        if (m_pProgress != nullptr)
            m_pProgress->SetOutcome(m_nState, m_strOutcome);
    }
    CPostCommandNote(const CPostCommandNote&) = delete;
    CPostCommandNote& operator=(const CPostCommandNote&) = delete;

private:
    CBasicProgressControl* m_pProgress;
    OperationState m_nState = OPERATION_READY;
    std::string m_strOutcome;
};

} // namespace

const char kPostCommandRuns[] = "The command after the backup is running.";

ErrorID RunPreCommand(const CBackupCommandContext& context, const CActionsConfig& actions)
{
    TRACED_OPERATION("ErrorID RunPreCommand(const CBackupCommandContext& context, const CActionsConfig& actions)");
    if (actions.strPreCommand.empty())
        return ERR_OK;
    return ExecuteCommand(context, actions.strPreCommand, true);
}

ErrorID RunPostActions(const CBackupCommandContext& context, ErrorID nResult, const CActionsConfig& actions,
                       bool bFilesLeftOut)
{
    TRACED_OPERATION("ErrorID RunPostActions(const CBackupCommandContext& context, ErrorID nResult, const CActionsConfig& actions)");
    ErrorID nReturn = ERR_OK;
    if (!actions.strPostCommand.empty())
    {
        const CPostCommandNote note(context.pProgress);
        nReturn = ExecuteCommand(context, actions.strPostCommand, true);
    }
    const CNotificationConfig& notification = actions.notification;
    if (!notification.bEnabled || (notification.bErrorsOnly && nResult == ERR_OK && !bFilesLeftOut))
        return nReturn;
    return SendStatusReport(context, notification);
}

ErrorID ExecuteCommand(const CBackupCommandContext& context, const std::string& strCommand, bool bWait)
{
    TRACED_OPERATION("ErrorID ExecuteCommand(const CBackupCommandContext& context, const std::string& strCommand, bool bWait)");
    LogLine(context, "Executing command: " + strCommand);

    // The system may write into the command line, so it gets a copy of its own.
    std::vector<char> commandLine(strCommand.begin(), strCommand.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    ::GetStartupInfoA(&startup);
    PROCESS_INFORMATION started = {};
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr,
                          nullptr, &startup, &started))
    {
        const ErrorID nError = ErrorFromWin32((long)::GetLastError());
        LogErrorLine(context, "Execution failed.", nError);
        return nError;
    }
    CAutoHandle process(started.hProcess);
    CAutoHandle thread(started.hThread);
    if (!bWait)
        return ERR_OK;

    LogLine(context, "Waiting for the process to finish.");
    const HANDLE handles[2] = {process.Get(), context.hStopEvent};
    const DWORD dwCount = context.hStopEvent != nullptr ? 2 : 1;
    const DWORD dwWait = ::WaitForMultipleObjects(dwCount, handles, FALSE, INFINITE);
    if (dwWait == WAIT_OBJECT_0 + 1)
    {
        LogLine(context, "Stop requested: the process was left running.");
        return ERR_CANCELLED;
    }
    if (dwWait != WAIT_OBJECT_0)
    {
        const ErrorID nError = ErrorFromWin32((long)::GetLastError());
        LogErrorLine(context, "Waiting for the process failed.", nError);
        return nError;
    }
    DWORD dwExitCode = 0;
    ::GetExitCodeProcess(process.Get(), &dwExitCode);
    char szLine[200];
    std::snprintf(szLine, sizeof(szLine), "Process finished with code: %d.", (int)dwExitCode);
    LogLine(context, szLine);
    return ERR_OK;
}
