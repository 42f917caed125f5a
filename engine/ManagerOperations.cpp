// The backup manager's refresh, verification, clean-up and restore: each one is carried out by
// the class that owns its algorithm, on the manager's context and stop flag.
#include "engine/BackupManager.h"

#include "engine/CleanupOperation.h"
#include "engine/RefreshPass.h"
#include "engine/RestoreOperation.h"
#include "engine/RestorePlanner.h"
#include "foundation/Tracer.h"

ErrorID CBackupManager::Refresh(ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item,
                                const CBackupFilter& filter, bool bValidate)
{
    TRACED_OPERATION("ErrorID CBackupManager::Refresh(ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item, const CBackupFilter& filter, bool bValidate)");
    // Kept for the length of the run so that RefreshByList, which is given neither an item nor a
    // filter, can work on these; both are null again at the end.
    m_pItem = &item;
    m_pFilter = &filter;
    m_context.pLog = pLog;
    // Cleared before the pass starts, or a stop left from an earlier operation would count against
    // this one.
    m_context.bStop = false;
    // Only the refresh right after a backup finds folders looked at; it uses them once.
    CRefreshPass pass(item, filter, pLog, m_context.bStop);
    pass.SetLookedAtFolders(&m_lookedAt);
    // Stop closes the verification's connection as it closes a script's.
    pass.SetEngineHolder(&m_context);
    const ErrorID nResult = pass.Run(pProgress, bValidate);
    // Emptied whatever the result, so that a later refresh does not rely on what this backup saw.
    m_lookedAt.Clear();
    m_context.pLog = nullptr;
    m_context.bStop = false;
    m_pItem = nullptr;
    m_pFilter = nullptr;
    return nResult;
}

ErrorID CBackupManager::RefreshByList(const SourceList& lst, CFileInfo* pParent)
{
    TRACED_OPERATION("ErrorID CBackupManager::RefreshByList(const SourceList& lst, CFileInfo* pParent)");
    // Needs both an item and a filter: Refresh sets the two, while Restore sets just the item,
    // which is not enough.
    if (m_pItem == nullptr || m_pFilter == nullptr)
        return ERR_NOT_OPEN;
    // A separate pass that shares the running operation's log and stop flag but is given no
    // looked-at folders.
    CRefreshPass pass(*m_pItem, *m_pFilter, m_context.pLog, m_context.bStop);
    return pass.RefreshByList(lst, pParent);
}

ErrorID CBackupManager::CreateCleanupAction(CBackupItem& item, const CBackupSource* pNewSource, IDelayedAction*& pAction)
{
    TRACED_OPERATION("ErrorID CBackupManager::CreateCleanupAction(CBackupItem& item, const CBackupSource* pNewSource, IDelayedAction*& pAction)");
    return CreateCleanupOperation(item, pNewSource, pAction);
}

ErrorID CBackupManager::Restore(ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item,
                                const CRestoreTarget& target)
{
    TRACED_OPERATION("ErrorID CBackupManager::Restore(ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item, const CRestoreTarget& target)");
    // Set before RunRestore because CreateRestoreScript answers ERR_NOT_OPEN without an item;
    // dropped again when the restore ends.
    m_pItem = &item;
    // A restore may write into folders that a backup has compared, so what was noted about them no
    // longer holds.
    m_lookedAt.Clear();
    const ErrorID nResult = RunRestore(m_context, pLog, pProgress, item, target);
    m_pItem = nullptr;
    return nResult;
}

ErrorID CBackupManager::CreateRestoreScript(const CRestoreTarget& filter, CMainScript*& pScript)
{
    TRACED_OPERATION("ErrorID CBackupManager::CreateRestoreScript(const CRestoreTarget& filter, CMainScript*& pScript)");
    if (m_pItem == nullptr)
        return ERR_NOT_OPEN;
    CRestorePlanner planner(*m_pItem, m_context.pLog);
    const ErrorID nResult = planner.CreateRestoreScript(&m_context, this, filter, pScript);
    // Done even when planning failed, so the keys of an earlier plan do not linger.
    KeepRestorePlan(*m_pItem, planner);
    return nResult;
}

void CBackupManager::KeepRestorePlan(CBackupItem& item, const CRestorePlanner& planner)
{
    // Holds the item's address and not a copy, so the item must outlive any use of this pointer.
    // The in-place keys are taken now because the planner is a local object of the calling method.
    m_pRestoredItem = &item;
    m_restoredInPlace = planner.GetInPlaceKeys();
}

ErrorID CBackupManager::CreateRestoreTargetList(CBackupItem& item, const CRestoreTarget& filter, RestoreTargetList& result)
{
    TRACED_OPERATION("ErrorID CBackupManager::CreateRestoreTargetList(CBackupItem& item, const CRestoreTarget& filter, RestoreTargetList& result)");
    // Only lists the targets: KeepRestorePlan is not called, so the plan kept before stays as it
    // was.
    CRestorePlanner planner(item, m_context.pLog);
    return planner.CreateRestoreTargetList(filter, result);
}

ErrorID CBackupManager::CreateRestoreScriptByList(ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item,
                                                  const RestoreTargetList& lst, CMainScript*& pScript)
{
    TRACED_OPERATION("ErrorID CBackupManager::CreateRestoreScriptByList(ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item, const RestoreTargetList& lst, CMainScript*& pScript)");
    // The log and progress control stay set after the return, because the script handed back was
    // planned on this context.
    m_context.pLog = pLog;
    m_context.pProgressControl = pProgress;
    // The item comes as a parameter, so this works without m_pItem, unlike CreateRestoreScript.
    CRestorePlanner planner(item, pLog);
    const ErrorID nResult = planner.CreateRestoreScriptByList(&m_context, this, lst, CRestoreTarget(), pScript);
    KeepRestorePlan(item, planner);
    return nResult;
}
