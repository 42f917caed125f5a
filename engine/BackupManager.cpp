#include "engine/BackupManager.h"

#include "engine/BackupAction.h"
#include "engine/BackupLayout.h"
#include "engine/BackupTargetsAction.h"
#include "engine/DestinationConfinement.h"
#include "engine/InitializeAction.h"
#include "engine/ListedCopies.h"
#include "engine/PlaceCheckAction.h"
#include "engine/SettingsChange.h"
#include "engine/TimeStampCleanupAction.h"
#include "engine/UnitializeAction.h"
#include "foundation/AppPaths.h"
#include "foundation/Tracer.h"
#include "transfer/TransferEngine.h"

#include <algorithm>
#include <cstdio>
#include <set>

CBackupManager::CBackupManager()
    : m_pVerifyEngine(nullptr), m_pItem(nullptr), m_pFilter(nullptr), m_nErrors(0), m_nFailedChanges(0),
      m_pRestoredItem(nullptr)
{
    m_stopEvent.Create(true, false);
}

CBackupManager::~CBackupManager()
{
    DestroyContextEngine();
}

void CBackupManager::BeginOperation(ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item,
                                    const CBackupFilter& filter)
{
    m_pItem = &item;
    m_pFilter = &filter;
    m_pRecords.reset(new CManagerRecords(item.fileInfo));
    m_pPlanner.reset(new CBackupPlanner(*m_pRecords, item.props, filter, pLog));
    m_lookedAt.Clear();
    m_pPlanner->SetLookedAtFolders(&m_lookedAt);
    {
        CCritSecLock lock(m_context.engineLock);
        m_context.pEngine = nullptr;
    }
    m_context.pLog = pLog;
    m_context.pProgressControl = pProgress;
    m_context.bStop = false;
    m_context.nRefusedPaths = 0;
    m_context.nRefusedLinks = 0;
    m_stopEvent.Reset();
    m_nErrors = 0;
    m_nFailedChanges = 0;
}

void CBackupManager::EndOperation()
{
    m_nErrors = 0;
    m_nFailedChanges = 0;
    m_pPlanner.reset();
    m_pRecords.reset();
    m_pItem = nullptr;
    m_pFilter = nullptr;
    m_context.pLog = nullptr;
    m_context.pProgressControl = nullptr;
    DestroyContextEngine();
    m_context.bStop = false;
    m_stopEvent.Reset();
}

void CBackupManager::DestroyContextEngine()
{
    delete m_context.TakeEngine();
}

CBackupCommandContext CBackupManager::GetCommandContext()
{
    CBackupCommandContext context;
    context.pLog = m_context.pLog;
    context.pProgress = m_context.pProgressControl;
    context.hStopEvent = m_stopEvent.Get();
    return context;
}

void CBackupManager::EndRun(CBasicProgressControl* pProgress, CBackupItem& item, ErrorID nResult, int nNotBackedUp)
{
    // Before the end is told: whoever lists the set then sees the folders as the files are.
    item.fileInfo.CombinePartlyBackedUpFolders();
    if (pProgress)
    {
        pProgress->End(nResult);
        FileStatistics stats;
        item.fileInfo.GetStatistics(stats);
        pProgress->SetStatistics(stats);
    }
    RunPostActions(GetCommandContext(), nResult, item.props.actions, nNotBackedUp > 0);
}

void CBackupManager::LogResult(ErrorID nResult, int nNotBackedUp)
{
    ILog* pLog = m_context.pLog;
    if (pLog == nullptr)
        return;
    if (nResult == ERR_OK && nNotBackedUp == 0)
        pLog->Log(LOG_CATEGORY_STEP, "Backup finished successfully.");
    else if (nResult == ERR_OK)
        // Files that could not be read were left out; the backup is not complete.
        pLog->LogFormat(LOG_CATEGORY_STEP, ERR_UNSPECIFIED, "Backup finished; %d files were not backed up.",
                        nNotBackedUp);
    else if (nResult == ERR_CANCELLED)
        pLog->Log(LOG_CATEGORY_STEP, "Backup Cancelled.");
    else if (m_nErrors > 0)
        pLog->LogFormat(LOG_CATEGORY_STEP, 0, "Backup finished with %d errors.", m_nErrors);
    else
        pLog->LogError(LOG_CATEGORY_STEP, "Backup finished with errors.", 0);
    if (nResult != ERR_OK && nNotBackedUp > 0)
        pLog->LogFormat(LOG_CATEGORY_STEP, ERR_UNSPECIFIED, "%d files were not backed up.", nNotBackedUp);
    LogFailedChanges();
}

void CBackupManager::LogFailedChanges()
{
    if (m_context.pLog == nullptr || m_nFailedChanges == 0)
        return;
    char szText[96];
    std::snprintf(szText, sizeof(szText), "%d deletions or other changes at the destination failed.", m_nFailedChanges);
    // Each of them was named with its reason already.
    m_context.pLog->LogError(LOG_CATEGORY_STEP, szText, 0);
}

ErrorID CBackupManager::FinishRun(CBasicProgressControl* pProgress, CBackupItem& item, ErrorID nResult,
                                  int nNotBackedUp)
{
    EndRun(pProgress, item, nResult, nNotBackedUp);
    LogResult(nResult, nNotBackedUp);
    return CloseRun(nResult);
}

ErrorID CBackupManager::CloseRun(ErrorID nResult)
{
    // The operation's end forgets the log.
    ILog* pLog = m_context.pLog;
    if (pLog)
        pLog->Log(LOG_CATEGORY_HEADLINE, "Backup Finished.");
    EndOperation();
    if (pLog)
        pLog->Separator(LOG_SEPARATOR_LINE | LOG_SEPARATOR_END);
    return nResult;
}

int CBackupManager::RunCleanup(ILog* pLog, bool bWholeSetStored)
{
    return m_runCleanup && pLog != nullptr ? m_runCleanup(*pLog, bWholeSetStored) : 0;
}

ErrorID CBackupManager::RunBackup(ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item,
                                  const CBackupFilter& filter)
{
    TRACED_OPERATION("ErrorID CBackupManager::RunBackup(ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item, const CBackupFilter& filter)");
    BeginOperation(pLog, pProgress, item, filter);
    if (pLog)
    {
        pLog->Separator(LOG_SEPARATOR_LINE);
        pLog->Log(LOG_CATEGORY_HEADLINE, "Backup Started.");
    }
    // What a change of the set dropped goes first, also when the set is then refused.
    int nCleanupFailures = RunCleanup(pLog, false);
    std::string strProblem;
    const ErrorID nRefused = CheckBackupSet(item.props, pLog, strProblem);
    if (nRefused != ERR_OK)
        return RefuseBackup(pLog, pProgress, nRefused, strProblem);
    const CActionsConfig& actions = item.props.actions;
    RunPreCommand(GetCommandContext(), actions);
    const SYSTEMTIME stLastRun = pProgress ? pProgress->GetFinishTime() : SYSTEMTIME{};
    if (pProgress)
        pProgress->Begin(OPERATION_BACKUP);

    // Before the records say what is stored: another set's copy at the place stops the run, and
    // records the set came with count only where its own copy lay before.
    ErrorID nResult = CheckPlace(item);
    if (nResult == GetAnotherSetsCopyError() && !m_context.bStop)
        return RefuseAnotherSetsPlace(pProgress, item, nResult, nCleanupFailures, stLastRun);
    if (nResult != ERR_OK)
        return EndRunWithoutScript(pProgress, item, nResult, nCleanupFailures);

    CMainScript* pScript = nullptr;
    nResult = CreateBackupScript(&m_context, pScript);
    if (nResult)
    {
        const bool bNoChanges = nResult == ERR_NO_CHANGES;
        if (bNoChanges)
            nResult = ERR_OK;
        const int nNotBackedUp = m_pPlanner->GetSkippedCount();
        // Nothing changed: the destination already holds the whole set.
        if (bNoChanges && nNotBackedUp == 0 && filter.IsEmpty())
            nCleanupFailures += RunCleanup(pLog, true);
        m_nFailedChanges += nCleanupFailures;
        if (nResult == ERR_OK && m_nFailedChanges > 0)
            nResult = ERR_UNSPECIFIED;
        EndRun(pProgress, item, nResult, nNotBackedUp);
        if (pLog)
        {
            if (bNoChanges)
                pLog->Log(LOG_CATEGORY_STEP, "No changes noticed.");
            if (bNoChanges && m_nFailedChanges > 0)
                pLog->LogError(LOG_CATEGORY_STEP, "Backup finished with errors.", 0);
            else if (!bNoChanges)
                pLog->LogError(LOG_CATEGORY_STEP, "Backup failed.", nResult);
            if (nNotBackedUp > 0)
                pLog->LogFormat(LOG_CATEGORY_STEP, ERR_UNSPECIFIED, "%d files were not backed up.", nNotBackedUp);
            LogFailedChanges();
        }
        return CloseRun(nResult);
    }

    // The copy of the configuration that the script leaves at the destination must name the
    // version folder it writes into; the name only stays once the script has run through, or a
    // failed run would leave the next one adding only changes to a half-filled version.
    const std::string strPreviousTimeStamp = item.fileInfo.GetLastTimeStamp();
    item.fileInfo.SetLastTimeStamp(m_strTimeStampFolder);

    if (pLog)
        pLog->Log(LOG_CATEGORY_STEP, "Running backup action script...");
    nResult = pScript->Run(&m_context);
    pScript->Release();
    pScript = nullptr;
    // A stop closes the connection under the running transfer or login: what failed then is the
    // stop's doing, and the user asked for it.
    if (m_context.bStop)
        nResult = ERR_CANCELLED;
    if (nResult != ERR_OK)
        item.fileInfo.SetLastTimeStamp(strPreviousTimeStamp);
    // A file refused for its name was counted as failed; a deletion or the settings copy refused
    // counts here, apart from the files: the refresh after the run counts files alone.
    m_nFailedChanges += m_context.nRefusedPaths;
    const int nNotBackedUp = m_pPlanner->GetSkippedCount();
    // The old copy of a set that moved or changed its names goes only once the new one holds the
    // whole set; what failed of either clean-up is part of this run's outcome.
    if (nResult == ERR_OK && m_nErrors == 0 && m_nFailedChanges == 0 && nNotBackedUp == 0 && filter.IsEmpty())
        nCleanupFailures += RunCleanup(pLog, true);
    m_nFailedChanges += nCleanupFailures;
    if (nResult == ERR_OK && (m_nErrors > 0 || m_nFailedChanges > 0))
        nResult = ERR_UNSPECIFIED;

    return FinishRun(pProgress, item, nResult, nNotBackedUp);
}

ErrorID CBackupManager::CheckPlace(CBackupItem& item)
{
    const CStaticProperties& props = item.props;
    if (item.placeProofs.IsChecked(props.host))
        return ERR_OK;
    const bool bVersions = props.config.HasOption(BACKUP_TIME_STAMPED);
    std::vector<std::string> copies = {props.host.GetFolderPath() + GetDataFileName()};
    if (bVersions)
    {
        for (const std::string& strVersion : {item.fileInfo.GetLastTimeStamp(), props.config.GetTimeStampFolder()})
        {
            const std::string strCopy = GetSetRemoteFolder(props.host, true, strVersion) + GetDataFileName();
            // A recorded name is outside input: it is never read outside the destination.
            if (!strVersion.empty() && IsInDestination(props.host, strCopy) &&
                std::find(copies.begin(), copies.end(), strCopy) == copies.end())
                copies.push_back(strCopy);
        }
    }
    // The copy that names what the records name: the one in the version folder they were stored in.
    const std::string strLastVersion = item.fileInfo.GetLastTimeStamp();
    const std::string strRecordsCopy = bVersions && !strLastVersion.empty()
                                           ? GetSetRemoteFolder(props.host, true, strLastVersion) + GetDataFileName()
                                           : copies.front();
    bool bOwnCopy = false;
    CListedCopies listed;
    CMainScript* pScript = new CTopLevelScript(&m_context);
    CInitializeAction* pInitialize = new CInitializeAction(ACTION_LEVEL_OPERATION);
    pInitialize->Create(&m_context, props.host);
    pScript->AddAction(pInitialize);
    CPlaceCheckAction* pCheck = new CPlaceCheckAction(&m_context, std::move(copies), item.strIdentity, props.host,
                                                      bVersions ? &props.config.timeStamp : nullptr, bOwnCopy);
    pCheck->ListCopiesOf(strRecordsCopy, listed);
    pScript->AddAction(pCheck);
    CUnitializeAction* pUninitialize = new CUnitializeAction(ACTION_LEVEL_OPERATION);
    pUninitialize->Create(&m_context, &item, false, std::string());
    pScript->AddAction(pUninitialize);
    ErrorID nResult = pScript->Run(&m_context);
    pScript->Release();
    DestroyContextEngine();
    if (nResult == ERR_OK && m_context.bStop)
        nResult = ERR_CANCELLED;
    if (nResult != ERR_OK)
        return nResult;

    // A clean-up made before this look learns from it what the copy listed: the copy it would
    // read later is the one this backup writes.
    item.placeProofs.Keep(props.host, bOwnCopy ? CPlaceProofs::OWN_COPY : CPlaceProofs::NO_OWN_COPY,
                          [&listed](const CPlaceProofs::Claim& claim) { return listed.Lists(claim); });
    const int nForgotten = bOwnCopy ? ForgetUnlistedCopies(item, listed) : 0;
    if (!bOwnCopy && (HoldsStoredCopies(item.fileInfo) || !item.fileInfo.GetLastTimeStamp().empty()))
    {
        if (m_context.pLog != nullptr)
            m_context.pLog->LogFormat(LOG_CATEGORY_STEP, ERR_OK,
                                      "The destination '%s' holds no copy of this backup set's settings: the files "
                                      "that the set's records name as stored there are not taken as stored, and "
                                      "this backup stores them again.",
                                      props.host.GetFolderPath().c_str());
        ResetRecordForUpload(item.fileInfo);
    }
    else if (nForgotten > 0 && m_context.pLog != nullptr)
    {
        m_context.pLog->LogFormat(LOG_CATEGORY_STEP, ERR_OK,
                                  "%d files that the set's records name as stored at '%s' are not listed in the "
                                  "copy of this backup set's settings there ('%s'): they are not taken as "
                                  "stored, and this backup stores them again.",
                                  nForgotten, props.host.GetFolderPath().c_str(), strRecordsCopy.c_str());
    }
    item.placeProofs.MarkChecked(props.host);
    return ERR_OK;
}

// A run that ended before its script: the place could not be reached or was refused.
ErrorID CBackupManager::EndRunWithoutScript(CBasicProgressControl* pProgress, CBackupItem& item, ErrorID nResult,
                                            int nCleanupFailures)
{
    if (m_context.bStop)
        nResult = ERR_CANCELLED;
    m_nFailedChanges += nCleanupFailures;
    return FinishRun(pProgress, item, nResult, 0);
}

// Nothing was stored: the last run stays the last one that ran, and the status tells what the log
// tells, that the backup failed and why. The command after the backup pairs the one before it.
ErrorID CBackupManager::RefuseAnotherSetsPlace(CBasicProgressControl* pProgress, CBackupItem& item, ErrorID nResult,
                                               int nCleanupFailures, const SYSTEMTIME& stLastRun)
{
    m_nFailedChanges += nCleanupFailures;
    EndRun(pProgress, item, nResult, 0);
    if (pProgress)
    {
        pProgress->SetFinishTime(stLastRun);
        pProgress->SetOutcome(OPERATION_ERROR, std::string("Backup failed. ") + kAnotherSetsCopyText);
    }
    if (m_context.pLog)
        m_context.pLog->LogError(LOG_CATEGORY_STEP, "Backup failed.", nResult);
    LogFailedChanges();
    return CloseRun(nResult);
}

// A set that cannot be backed up is refused before anything runs or is written; the log says
// what is missing.
ErrorID CBackupManager::CheckBackupSet(const CStaticProperties& props, ILog* pLog, std::string& strProblem)
{
    strProblem.clear();
    ErrorID nResult = ERR_OK;
    if (props.source.IsEmpty())
    {
        strProblem = "The backup set holds no items to back up.";
        nResult = ERR_MISSING;
    }
    else if (!props.host.IsUsable())
    {
        const HostInfo& host = props.host;
        if (host.nProtocol != HostInfo::PROTOCOL_LOCAL)
            strProblem = "No server is set for the destination.";
        else if (host.strFolder.empty())
            strProblem = "No destination folder is set.";
        else
            strProblem = "The destination folder '" + host.strFolder + "' is not a full path.";
        nResult = ERR_DESTINATION_NOT_SET;
    }
    if (nResult != ERR_OK && pLog)
        pLog->LogError(LOG_CATEGORY_STEP, strProblem.c_str(), 0);
    return nResult;
}

// Nothing ran: the last run stays the last one that ran, and the status tells what the log tells,
// that the backup failed and why.
ErrorID CBackupManager::RefuseBackup(ILog* pLog, CBasicProgressControl* pProgress, ErrorID nResult,
                                     const std::string& strProblem)
{
    if (pProgress)
        pProgress->SetOutcome(OPERATION_ERROR, "Backup failed. " + strProblem);
    if (pLog)
        pLog->LogError(LOG_CATEGORY_STEP, "Backup failed.", nResult);
    return CloseRun(nResult);
}

ErrorID CBackupManager::CreateBackupScript(CScriptContext* pContext, CMainScript*& pScript)
{
    TRACED_OPERATION("ErrorID CBackupManager::CreateBackupScript(CScriptContext* pContext, CMainScript*& pScript)");
    pScript = nullptr;
    ILog* pLog = pContext->pLog;
    if (pLog)
        pLog->Log(LOG_CATEGORY_STEP, "Looking for changes.");
    m_pPlanner->ClearRemoteChecks();

    const CStaticProperties& props = m_pItem->props;
    m_strTimeStampFolder = props.config.GetTimeStampFolder();
    const std::string strSetFolder = GetRemoteFolder(*m_pItem, false);
    if (!IsInDestination(props.host, strSetFolder))
    {
        if (pLog)
            pLog->LogError(LOG_CATEGORY_STEP,
                           ("The version folder '" + strSetFolder + "' would lead outside the destination folder '" +
                            props.host.GetFolderPath() + "'.")
                               .c_str(),
                           ERR_OUTSIDE_DESTINATION);
        return ERR_OUTSIDE_DESTINATION;
    }
    const bool bTimeStampChanged = m_strTimeStampFolder != m_pItem->fileInfo.GetLastTimeStamp();
    if (bTimeStampChanged && pLog)
        pLog->Log(LOG_CATEGORY_STEP, "TimeStamp changed. Starting full backup.");

    const bool bFull = bTimeStampChanged || props.config.HasOption(BACKUP_FULL | BACKUP_SINGLE_ARCHIVE);
    TargetList targets;
    ErrorID nResult = CreateTargetList(targets, bFull);
    m_pPlanner->ClearRemoteChecks();
    if (nResult)
        return nResult;
    if (targets.empty())
        return ERR_NO_CHANGES;

    if (pLog)
        pLog->Log(LOG_CATEGORY_STEP, "Preparing backup action script.");
    // From here a record's backup count tells whether its file is in what this run writes. A new
    // version folder and the set's one archive are written whole; an archive of one folder is
    // written only for the folders that changed, and the others' archives still hold their files.
    if (bTimeStampChanged || props.config.HasOption(BACKUP_SINGLE_ARCHIVE))
        m_pItem->fileInfo.ResetBackupCounts();
    else if (props.config.HasOption(BACKUP_ZIP_FOLDERS))
        ResetCountsOfRewrittenArchives(targets);

    CMainScript* pNew = new CTopLevelScript(pContext);
    CInitializeAction* pInitialize = new CInitializeAction(ACTION_LEVEL_OPERATION);
    pInitialize->Create(pContext, props.host);
    pNew->AddAction(pInitialize);

    StringList lstRootFolders;
    GetRootFolders(lstRootFolders);
    pNew->AddAction(new CBackupTargetsAction(pContext, std::move(targets), props.config.nOptions,
                                             [this, pContext, lstRootFolders](const BackupTarget& target) {
                                                 return CreateBackupAction(pContext, target, lstRootFolders);
                                             }));

    if (props.config.HasOption(BACKUP_TIME_STAMPED))
        pNew->AddAction(new CTimeStampCleanupAction(pContext, m_pItem, m_strTimeStampFolder));
    CUnitializeAction* pUninitialize = new CUnitializeAction(ACTION_LEVEL_OPERATION);
    pUninitialize->Create(pContext, m_pItem, true, GetRemoteFolder(*m_pItem, false));
    pUninitialize->KeepRecordsFirst(m_keepRecords);
    pNew->AddAction(pUninitialize);

    pScript = pNew;
    return ERR_OK;
}

// The records of the targets' files, and every other record stored in the same archive (a file
// deleted since, which the new archive no longer holds).
void CBackupManager::ResetCountsOfRewrittenArchives(const TargetList& targets)
{
    CFileInfoManager& records = m_pItem->fileInfo;
    CCritSecLock lock(records.GetLock());
    std::set<std::string> rewritten;
    for (const BackupTarget& target : targets)
        for (const std::string& strFile : target.lstFiles)
        {
            CFileInfo* pRecord = records.Find(strFile);
            if (pRecord == nullptr)
                continue;
            pRecord->nBackupCount = 0;
            if (!pRecord->strRemotePath.empty())
                rewritten.insert(pRecord->strRemotePath);
        }
    records.ForEach([&](CFileInfo& record) {
        if (rewritten.count(record.strRemotePath) != 0)
            record.nBackupCount = 0;
    });
}

std::string CBackupManager::GetRemoteFolder(const CBackupItem& item, bool bStored)
{
    return GetSetRemoteFolder(item.props.host, item.props.config.HasOption(BACKUP_TIME_STAMPED),
                              bStored ? item.fileInfo.GetLastTimeStamp() : m_strTimeStampFolder);
}

ErrorID CBackupManager::CreateTargetList(TargetList& list, bool bFull)
{
    TRACED_OPERATION("ErrorID CBackupManager::CreateTargetList(TargetList& list, bool bFull)");
    return m_pPlanner->CreateTargetList(list, bFull);
}

ErrorID CBackupManager::CreateTargetListFromSource(const SourceInfo& source, TargetList& list, bool bFull)
{
    TRACED_OPERATION("ErrorID CBackupManager::CreateTargetListFromSource(const SourceInfo& source, TargetList& list, bool bFull)");
    return m_pPlanner->CreateTargetListFromSource(source, list, bFull);
}

bool CBackupManager::FileChanged(const SourceInfo& info)
{
    return m_pPlanner->FileChanged(info);
}

void CBackupManager::GetRootFolders(StringList& lst)
{
    m_pPlanner->GetRootFolders(lst);
}

IScriptAction* CBackupManager::CreateBackupAction(CScriptContext* pContext, const BackupTarget& target,
                                                  const StringList& lstRootFolders)
{
    TRACED_OPERATION("IScriptAction* CBackupManager::CreateBackupAction(CScriptContext* pContext, const BackupTarget& target, const StringList& lstRootFolders)");
    CBackupAction* pAction = new CBackupAction(pContext, this);
    const ErrorID nResult = pAction->Create(pContext, m_pItem->props.config,
                                            GetRemoteFolder(*m_pItem, false) + target.strRemoteFolder,
                                            StringList(target.lstFiles.begin(), target.lstFiles.end()),
                                            lstRootFolders, target.nSize);
    if (nResult)
    {
        pAction->Release();
        return nullptr;
    }
    return pAction;
}

void CBackupManager::OnOperationCompleted(OperationType op, ActionStateID state, const std::string& strLocalFile,
                                          const std::string& strRemoteFile, uint64_t nRemoteFileSize)
{
    TRACED_OPERATION("void CBackupManager::OnOperationCompleted(OperationType op, ActionStateID state, const std::string& strLocalFile, const std::string& strRemoteFile, unsigned __int64 nRemoteFileSize)");
    if (op == OPERATION_DOWNLOAD)
    {
        RecordDownload(state, strLocalFile, strRemoteFile, nRemoteFileSize);
        return;
    }
    m_lookedAt.ForgetFolderOf(strLocalFile);
    if (m_pItem == nullptr)
        return;
    const std::string strRelative =
        GetRecordRemotePath(strRemoteFile, GetRemoteFolder(*m_pItem, false), m_pItem->props.host.nProtocol);
    m_pItem->fileInfo.UpdateFileInfo(op, strLocalFile,
                                     state == ACTION_FINISHED ? FILE_STATE_BACKED_UP : FILE_STATE_ERROR,
                                     strRelative, nRemoteFileSize);
    if (state != ACTION_FINISHED)
        ++m_nErrors;
}

void CBackupManager::RecordDownload(ActionStateID state, const std::string& strLocalFile,
                                    const std::string& strRemoteFile, uint64_t nRemoteFileSize)
{
    if (state != ACTION_FINISHED)
        ++m_nErrors;
    if (m_pRestoredItem == nullptr || m_restoredInPlace.count(MakeFileInfoKey(strLocalFile)) == 0)
        return;
    const std::string strRelative = GetRecordRemotePath(strRemoteFile, GetRemoteFolder(*m_pRestoredItem, true),
                                                        m_pRestoredItem->props.host.nProtocol);
    m_pRestoredItem->fileInfo.UpdateFileInfo(OPERATION_DOWNLOAD, strLocalFile,
                                             state == ACTION_FINISHED ? FILE_STATE_BACKED_UP : FILE_STATE_ERROR,
                                             strRelative, nRemoteFileSize);
}

ErrorID CBackupManager::Stop()
{
    TRACED_OPERATION("ErrorID CBackupManager::Stop()");
    CCritSecLock lock(m_context.engineLock);
    m_context.bStop = true;
    m_stopEvent.Set();
    if (m_context.pEngine != nullptr)
        m_context.pEngine->Close();
    return ERR_OK;
}
