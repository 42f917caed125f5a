/*
 * Takes one restore from planning to its closing log line. The planner builds the script with the
 * recorder as its observer, the script runs, and the recorder's results are then compared with the
 * planner's list to decide the outcome. The context carries the log, the progress account and the
 * stop flag during the run, and EndRestore detaches them on both ways out.
 */
#include "engine/RestoreOperation.h"

#include "engine/RestoreFolders.h"
#include "engine/RestorePlanner.h"
#include "engine/RestoreRecorder.h"
#include "foundation/Tracer.h"
#include "transfer/TransferEngine.h"

#include <cstdio>

namespace
{
// Clears the stop flag, so a caller that still needs it must copy it first, as RunRestore does
// with bStopped.
void EndRestore(CScriptContext& context, ILog* pLog, CBasicProgressControl* pProgress, ErrorID nResult)
{
    context.CloseEngine();
    context.pLog = nullptr;
    context.pProgressControl = nullptr;
    context.bStop = false;
    if (pProgress != nullptr)
        pProgress->End(nResult);
    if (pLog != nullptr)
        pLog->Separator(LOG_SEPARATOR_LINE | LOG_SEPARATOR_END);
}
} // namespace

ErrorID RunRestore(CScriptContext& context, ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item,
                   const CRestoreTarget& target)
{
    TRACED_OPERATION("ErrorID RunRestore(CScriptContext& context, ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item, const CRestoreTarget& target)");
    if (pProgress != nullptr)
        pProgress->Begin(OPERATION_RESTORE);
    if (pLog != nullptr)
    {
        pLog->Separator(LOG_SEPARATOR_LINE);
        pLog->Log(LOG_CATEGORY_HEADLINE, "Restore started.");
    }
    context.CloseEngine();
    context.pLog = pLog;
    context.pProgressControl = pProgress;
    context.bStop = false;

    CRestorePlanner planner(item, pLog);
    CRestoreRecorder recorder(item, pLog, target.strDestination.empty());
    CMainScript* pScript = nullptr;
    const ErrorID nPrepared = planner.CreateRestoreScript(&context, &recorder, target, pScript);
    if (nPrepared != ERR_OK)
    {
        if (pLog != nullptr)
            pLog->LogError(LOG_CATEGORY_HEADLINE, "Restore failed.", nPrepared);
        EndRestore(context, pLog, pProgress, nPrepared);
        return nPrepared;
    }

    // Missing folders must be noted before the script runs: afterwards those it made look like
    // those that were there already.
    CRestoreFolders folders;
    for (const std::string& strFolder : planner.GetTargetFolders())
        folders.NoteMissing(strFolder);
    if (pLog != nullptr)
        pLog->Log(LOG_CATEGORY_STEP, "Running restore action script...");
    ErrorID nResult = pScript->Run(&context);
    pScript->Release();
    folders.RemoveEmpty();

    const bool bStopped = context.bStop;
    // Planned files that did not come back and files left out of the plan add up: 2 of 10 planned
    // files missing and 1 left out give 3. After a stop no file is reported.
    const int nMissing = bStopped ? 0 : recorder.ReportNotRestored(planner.GetPlannedFiles()) + planner.GetLeftOutCount();
    // A stop closes the connection under the running step: what failed then is the stop's doing,
    // and the restore ends as the user asked, stopped, as its log says.
    if (bStopped)
        nResult = ERR_CANCELLED;
    if (pLog != nullptr)
    {
        if (bStopped)
            pLog->Log(LOG_CATEGORY_HEADLINE, "Restore cancelled.");
        else if (nResult != ERR_OK)
            pLog->LogError(LOG_CATEGORY_HEADLINE, "Restore finished with errors.", nResult);
        else if (nMissing > 0)
        {
            char szText[96];
            std::snprintf(szText, sizeof(szText), "Restore finished with errors: %d files were not restored.", nMissing);
            pLog->LogError(LOG_CATEGORY_HEADLINE, szText, 0);
        }
        else
            pLog->Log(LOG_CATEGORY_HEADLINE, "Restore finished successfully.");
    }
    // Changed only after the log lines, whose branch with the number of files needs nResult still
    // at ERR_OK; the progress account then ends with an error too.
    if (!bStopped && nResult == ERR_OK && nMissing > 0)
        nResult = ERR_UNSPECIFIED;
    EndRestore(context, pLog, pProgress, nResult);
    return ERR_OK;
}
