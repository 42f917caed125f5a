#pragma once
// The programs that a backup set runs before and after each backup, and the e-mail report that
// follows it. The backup worker waits for each program; a stop request ends the wait (the
// program is left running and the log says so), so a program that never ends cannot hold up
// Stop or the engine's shut-down. Every line goes to the log in the action category.

#include "engine/BasicProgressControl.h"
#include "foundation/ActionsConfig.h"
#include "foundation/Log.h"

#include <windows.h>

#include <string>

// What the commands and the report use of the running backup: its log, its progress account and
// its stop request, a manual-reset event (null: nothing can stop the wait).
struct CBackupCommandContext
{
    ILog* pLog;
    CBasicProgressControl* pProgress;
    HANDLE hStopEvent;
};

// What the status text adds to the backup's outcome while the post-command runs.
extern const char kPostCommandRuns[];

// The pre-command when there is one, else 0 and nothing is logged.
ErrorID RunPreCommand(const CBackupCommandContext& context, const CActionsConfig& actions);
// The post-command when there is one (its result is returned; while it runs the backup reads as
// running and the status text adds kPostCommandRuns to the outcome), then the report unless it is off,
// or for errors only and the backup went through whole: result 0 and no file left out (else the
// report's result is returned). A backup that could not read some files returns 0 all the same,
// and a user who asked to hear of errors wants to hear of those.
ErrorID RunPostActions(const CBackupCommandContext& context, ErrorID nResult, const CActionsConfig& actions,
                       bool bFilesLeftOut = false);
// Starts the command line in a process group of its own, with the engine's environment, folder
// and startup information. With bWait, waits for it and logs its exit code, which does not make
// the result an error; a stop request ends the wait with ERR_CANCELLED.
ErrorID ExecuteCommand(const CBackupCommandContext& context, const std::string& strCommand, bool bWait);
