#pragma once
// CBackupManager turns a backup set into work: it finds what changed since the last backup,
// builds a script of actions that uploads it, runs the script, records every transferred file,
// runs the set's commands around the backup and mails its report. The refresh, verification,
// clean-up and restore operations of the same set are its other operations. The kernel owns one
// manager for the process; one operation runs at a time on a worker thread, and Stop may come
// from any other thread.

// The script's headers bring Winsock, which must come before any windows.h.
#include "engine/MainScript.h"

#include "engine/BackupCommands.h"
#include "engine/BackupItem.h"
#include "engine/BackupPlanner.h"
#include "engine/BackupTarget.h"
#include "engine/BasicProgressControl.h"
#include "engine/DelayedAction.h"
#include "engine/LookedAtFolders.h"
#include "engine/ManagerRecords.h"
#include "engine/OperationObserver.h"
#include "engine/RestoreTargetList.h"
#include "engine/ScriptContext.h"
#include "foundation/Event.h"
#include "foundation/Log.h"
#include "foundation/RestoreTarget.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

class CRestorePlanner;
class CTransferEngine;

class CBackupManager : public IOperationObserver
{
public:
    CBackupManager();
    virtual ~CBackupManager();

    CBackupManager(const CBackupManager&) = delete;
    CBackupManager& operator=(const CBackupManager&) = delete;

    // One whole backup of the item. The filter restricts the change test (empty: the whole set).
    // 0 also when nothing changed; ERR_CANCELLED after Stop.
    ErrorID RunBackup(ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item, const CBackupFilter& filter);
    // The script of the current item's backup; 0x80070028 when nothing is to be uploaded.
    ErrorID CreateBackupScript(CScriptContext* pContext, CMainScript*& pScript);
    ErrorID CreateTargetList(TargetList& list, bool bFull);
    // The targets of one folder and, recursively, of its sub-folders.
    ErrorID CreateTargetListFromSource(const SourceInfo& source, TargetList& list, bool bFull);
    // The change test of one file or registry item; also sets the state in its record.
    bool FileChanged(const SourceInfo& info);
    // Null when the target's action could not be prepared.
    IScriptAction* CreateBackupAction(CScriptContext* pContext, const BackupTarget& target,
                                      const StringList& lstRootFolders);
    // The folder roots of the set in one-archive mode, an empty list otherwise.
    void GetRootFolders(StringList& lst);
    // The set's remote folder: the destination folder, then with versions on the last recorded
    // version folder (bStored) or the one of this run, and "\".
    std::string GetRemoteFolder(const CBackupItem& item, bool bStored);
    // Records one finished upload, or the download of a file that the last restore script made
    // here puts back in its own place (a registry item's export is then imported). A file
    // restored into another folder leaves its record and the registry alone: the original is
    // untouched, and its current export is not what the user restored.
    void OnOperationCompleted(OperationType op, ActionStateID state, const std::string& strLocalFile,
                              const std::string& strRemoteFile, uint64_t nRemoteFileSize) override;
    // Asks the running operation to stop; always 0.
    ErrorID Stop();
    // Called by a backup once its transfers are done, before the copy of the records leaves for
    // the destination.
    void SetRecordKeeper(std::function<void()> keepRecords) { m_keepRecords = std::move(keepRecords); }
    // Called by a backup as it starts (bWholeSetStored false) and once the whole set is stored
    // (true), before the result is written; the failures it returns count as the run's errors.
    void SetCleanupRunner(std::function<int(ILog& log, bool bWholeSetStored)> runCleanup)
    {
        m_runCleanup = std::move(runCleanup);
    }

    // Refresh, verification, clean-up and restore.
    ErrorID Refresh(ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item, const CBackupFilter& filter,
                    bool bValidate);
    // The refresh of a list of items whose parent record is pParent (null for the roots).
    ErrorID RefreshByList(const SourceList& lst, CFileInfo* pParent);
    ErrorID CreateCleanupAction(CBackupItem& item, const CBackupSource* pNewSource, IDelayedAction*& pAction);
    ErrorID Restore(ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item, const CRestoreTarget& target);
    // Both remember the item and which of its files the script puts back in place, for the
    // downloads it reports; the item must outlive the script.
    ErrorID CreateRestoreScript(const CRestoreTarget& filter, CMainScript*& pScript);
    ErrorID CreateRestoreTargetList(CBackupItem& item, const CRestoreTarget& filter, RestoreTargetList& result);
    ErrorID CreateRestoreScriptByList(ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item,
                                      const RestoreTargetList& lst, CMainScript*& pScript);

    // The current run's version folder; empty when versions are off.
    const std::string& GetTimeStampFolder() const { return m_strTimeStampFolder; }

private:
    // Item and filter of one operation; the planner (change test, remote-check table, target
    // lists) lives as long as they are set.
    void BeginOperation(ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item, const CBackupFilter& filter);
    void EndOperation();
    // Takes the transfer engine out of the context under its lock and destroys it.
    void DestroyContextEngine();
    // With an archive per folder: the files of the archives that the targets write anew no longer
    // count as stored until those are up.
    void ResetCountsOfRewrittenArchives(const TargetList& targets);
    CBackupCommandContext GetCommandContext();
    // The end of a run that got as far as its commands: the outcome and counts on the progress,
    // then the post-commands and the report; nNotBackedUp files could not be read.
    void EndRun(CBasicProgressControl* pProgress, CBackupItem& item, ErrorID nResult, int nNotBackedUp);
    void LogResult(ErrorID nResult, int nNotBackedUp);
    // The line after the result that counts the failed changes, when there are any.
    void LogFailedChanges();
    // EndRun and the result line, then CloseRun: the end of every run that reached its outcome.
    ErrorID FinishRun(CBasicProgressControl* pProgress, CBackupItem& item, ErrorID nResult, int nNotBackedUp);
    // What every run writes last, however it ended: the headline, the operation's state
    // dropped, the closing separator. Returns nResult.
    ErrorID CloseRun(ErrorID nResult);
    // The failures of the clean-up runner's deletions (0 without a runner or a log).
    int RunCleanup(ILog* pLog, bool bWholeSetStored);
    // ERR_MISSING for a set without items, ERR_DESTINATION_NOT_SET for one without a usable
    // destination; the log line and strProblem name what is missing.
    static ErrorID CheckBackupSet(const CStaticProperties& props, ILog* pLog, std::string& strProblem);
    // Before the first backup at the set's place since the set came there: another set's copy
    // refuses the place; without the set's own copy there the records' stored state is dropped,
    // so that the run stores everything and nothing is deleted in the records' name.
    ErrorID CheckPlace(CBackupItem& item);
    ErrorID EndRunWithoutScript(CBasicProgressControl* pProgress, CBackupItem& item, ErrorID nResult,
                                int nCleanupFailures);
    // The end of a run that the place check refused for another set's copy there.
    ErrorID RefuseAnotherSetsPlace(CBasicProgressControl* pProgress, CBackupItem& item, ErrorID nResult,
                                   int nCleanupFailures, const SYSTEMTIME& stLastRun);
    // The end of a refused run: the outcome on the progress and in the log, nothing else.
    ErrorID RefuseBackup(ILog* pLog, CBasicProgressControl* pProgress, ErrorID nResult,
                         const std::string& strProblem);
    void KeepRestorePlan(CBackupItem& item, const CRestorePlanner& planner);
    void RecordDownload(ActionStateID state, const std::string& strLocalFile, const std::string& strRemoteFile,
                        uint64_t nRemoteFileSize);

    // Present only during a verifying refresh: the change test then checks the stored copies.
    CTransferEngine* m_pVerifyEngine;
    CBackupItem* m_pItem;
    const CBackupFilter* m_pFilter;
    std::unique_ptr<CManagerRecords> m_pRecords;
    std::unique_ptr<CBackupPlanner> m_pPlanner;
    CScriptContext m_context;
    // Set together with the context's stop flag, so that a wait for a command ends on Stop.
    CEvent m_stopEvent;
    // Failed file transfers reported during the current run: the files that a refresh then finds
    // in error.
    int m_nErrors;
    // Deletions of the clean-ups and writes of the settings copy that failed or were refused
    // during the current run: they fail the run, but are no files of the set.
    int m_nFailedChanges;
    // The item of the last restore script made here, and the keys of its files restored in place.
    CBackupItem* m_pRestoredItem;
    // From a backup's change search to the refresh that follows it.
    CLookedAtFolders m_lookedAt;
    std::set<std::string> m_restoredInPlace;
    std::string m_strTimeStampFolder;
    std::function<void()> m_keepRecords;
    std::function<int(ILog& log, bool bWholeSetStored)> m_runCleanup;
};
