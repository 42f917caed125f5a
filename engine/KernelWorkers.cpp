// The kernel's long operations, each on a worker thread of its own, the requests that start,
// stop and watch them, and the listing requests that read the record while a worker changes it.

#include "engine/BackupKernel.h"
#include "engine/BackupLayout.h"
#include "engine/BackupRunMark.h"
#include "engine/DestinationConfinement.h"

#include "foundation/AppPaths.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"
#include "model/SourceInfo.h"
#include "transfer/TransferEngine.h"

#include <set>

namespace
{
const char REMOTE_CONFIG_FILE_NAME[] = "restore.dat";
// The download is shown busy as a restore, which it prepares; its texts say what it is, so that
// its end never reads as a restore that finished.
const char CONFIG_DOWNLOAD_NAME[] = "Download of the backup configuration";

// Keeps the state and text of the operation the user asked for across a follow-up refresh.
struct KeptOutcome
{
    explicit KeptOutcome(CBasicProgressControl& progress)
        : nState(progress.GetState()), strText(progress.GetStatusText())
    {
    }
    void PutBack(CBasicProgressControl& progress) const { progress.SetOutcome(nState, strText); }
    // For the follow-up that runs now: its end shows this outcome at once.
    void Hold(CBasicProgressControl& progress) const { progress.HoldOutcome(nState, strText); }

    OperationState nState;
    std::string strText;
};

// An empty destination puts each item back in its own place; a relative one would be taken from
// the engine's working folder, which is no place the user chose.
bool IsRestoreDestinationUsable(const CRestoreTarget& target)
{
    return target.strDestination.empty() || IsFullLocalPath(target.strDestination);
}
} // namespace

// Requests that start an operation.

ErrorID CBackupKernel::StartBackup(const CBackupFilter& filter, bool& result)
{
    TRACED_OPERATION("ErrorID CBackupKernel::StartBackup(const CBackupFilter& filter, bool& result)");
    CCritSecLock lock(m_lock);
    if (!IsIdle())
        return ERR_NOT_OPEN;
    m_filter = filter;
    const ErrorID nResult = StartWorker(&CBackupKernel::RunBackup);
    result = nResult == ERR_OK;
    return nResult;
}

ErrorID CBackupKernel::Refresh(const CBackupFilter& filter, bool& result)
{
    TRACED_OPERATION("ErrorID CBackupKernel::Refresh(const CBackupFilter& filter, bool&)");
    CCritSecLock lock(m_lock);
    if (!IsIdle())
        return ERR_NOT_OPEN;
    m_filter = filter;
    const ErrorID nResult = StartWorker(&CBackupKernel::RunRefresh);
    result = nResult == ERR_OK;
    return nResult;
}

ErrorID CBackupKernel::Restore(const CRestoreTarget& target, bool& result)
{
    TRACED_OPERATION("ErrorID CBackupKernel::Restore(const CRestoreTarget& target, bool&)");
    if (!IsRestoreDestinationUsable(target))
        return ERR_INVALID_ARG;
    CCritSecLock lock(m_lock);
    if (!IsIdle())
        return ERR_NOT_OPEN;
    m_target = target;
    const ErrorID nResult = StartWorker(&CBackupKernel::RunRestore);
    result = nResult == ERR_OK;
    return nResult;
}

ErrorID CBackupKernel::RestoreRemote(const CRestoreTarget& target, bool& result)
{
    TRACED_OPERATION("ErrorID CBackupKernel::RestoreRemote(const CRestoreTarget& target, bool&)");
    if (!IsRestoreDestinationUsable(target))
        return ERR_INVALID_ARG;
    CCritSecLock lock(m_lock);
    if (!IsIdle())
        return ERR_NOT_OPEN;
    m_target = target;
    const ErrorID nResult = StartBusyWorker(&CBackupKernel::RunRestoreRemote);
    result = nResult == ERR_OK;
    return nResult;
}

ErrorID CBackupKernel::GetRemoteConfig(const HostInfo& h, bool& result)
{
    TRACED_OPERATION("ErrorID CBackupKernel::GetRemoteConfig(const HostInfo& h, bool&)");
    CCritSecLock lock(m_lock);
    if (!IsIdle())
        return ERR_NOT_OPEN;
    m_remoteHost = h;
    const ErrorID nResult = StartBusyWorker(&CBackupKernel::RunGetRemoteConfig, CONFIG_DOWNLOAD_NAME);
    result = nResult == ERR_OK;
    return nResult;
}

// The restore operations show their busy state before the request is answered: a client that was
// told "started" and then sees an idle state knows that this operation has ended, however quickly.
ErrorID CBackupKernel::StartBusyWorker(KernelThreadFunction pFunction, const char* pszName)
{
    m_progress.Begin(OPERATION_RESTORE, pszName);
    const ErrorID nResult = StartWorker(pFunction);
    if (nResult != ERR_OK)
        m_progress.End(nResult);
    return nResult;
}

// Requests that watch or stop.

ErrorID CBackupKernel::StopBackup(const bool&, bool& result)
{
    TRACED_OPERATION("ErrorID CBackupKernel::StopBackup(const bool&, bool& result)");
    // A download, a clean-up and a verification's start wait on connections of their own, which
    // the script's stop does not reach. A stop with no worker ends nothing: it would otherwise
    // still cancel what the request thread asks of the registry editor.
    if (::InterlockedCompareExchange(&m_nWorkers, 0, 0) > 0)
        m_operationStop.Stop();
    const ErrorID nResult = m_pManager->Stop();
    result = nResult == ERR_OK;
    return nResult;
}

ErrorID CBackupKernel::GetStatus(const bool&, COperationStatus& status)
{
    TRACED_OPERATION("ErrorID CBackupKernel::GetStatus(const bool&, COperationStatus& status)");
    m_progress.GetStatus(status);
    return ERR_OK;
}

ErrorID CBackupKernel::GetFolderList(const std::string& path, std::vector<CFileInfo>& info)
{
    TRACED_OPERATION("ErrorID CBackupKernel::GetFolderList(const std::string& path, std::vector<CFileInfo>& info)");
    if (path.empty())
    {
        SourceList roots;
        const ErrorID nResult = m_item.props.source.GetRoots(roots);
        CCritSecLock recordLock(m_item.fileInfo.GetLock());
        for (const SourceInfo& root : roots)
            info.push_back(*m_item.fileInfo.UpdateLocalFileInfo(root, nullptr));
        return nResult;
    }
    const std::string strFolder = AppendPathSeparator(LowerPath(path), '\\');
    SourceList children;
    m_item.props.source.GetChildren(strFolder, children, true);
    // The listing just made tells which records' items are still there.
    std::set<std::string> presentKeys;
    for (const SourceInfo& child : children)
        presentKeys.insert(presentKeys.end(), MakeFileInfoKey(child.strLocalPath));
    CCritSecLock recordLock(m_item.fileInfo.GetLock());
    for (const SourceInfo& child : children)
        m_item.fileInfo.UpdateLocalFileInfo(child, nullptr);
    m_item.fileInfo.GetFolderContents(strFolder, info, presentKeys);
    return ERR_OK;
}

const SourceInfo* CBackupKernel::FindItemNamedOutside(const std::list<SourceInfo>& items)
{
    CCritSecLock recordLock(m_item.fileInfo.GetLock());
    for (const SourceInfo& item : items)
    {
        CFileInfo stored;
        stored.strRemotePath = item.strRelativePath;
        if (!stored.strRemotePath.empty() && !IsRecordInDestination(m_item, stored))
            return &item;
    }
    return nullptr;
}

ErrorID CBackupKernel::GetFileInfo(const std::list<SourceInfo>& source, std::vector<CFileInfo>& info)
{
    TRACED_OPERATION("ErrorID CBackupKernel::GetFileInfo(const std::list<SourceInfo>& source, std::vector<CFileInfo>& info)");
    // A new folder record takes the item's place at the destination as its stored name: one that
    // the next start would refuse never gets in, and nothing of the request is taken.
    const SourceInfo* pRefused = FindItemNamedOutside(source);
    if (pRefused != nullptr)
    {
        LogRefusedConfiguration("The item '" + pRefused->strPath + "' was not added to the backup set: " +
                                    DescribeNameOutsideDestination(m_item.props.host, pRefused->strRelativePath),
                                ERR_OUTSIDE_DESTINATION);
        return ERR_OUTSIDE_DESTINATION;
    }
    const bool bRoots = source.empty() || m_item.props.source.IsRoot(source.front());
    CCritSecLock recordLock(m_item.fileInfo.GetLock());
    for (const SourceInfo& item : source)
    {
        CFileInfo* pRecord = m_item.fileInfo.UpdateLocalFileInfo(item, nullptr);
        if (bRoots)
            info.push_back(*pRecord);
    }
    if (!bRoots)
    {
        const std::string strFolder = GetFolderPart(LowerPath(source.front().strLocalPath));
        m_item.fileInfo.GetFolderContents(AppendPathSeparator(strFolder, '\\'), info);
    }
    return ERR_OK;
}

// Workers.

ErrorID CBackupKernel::OpenLog(bool bAppend, CFileLog& log, CFileStream& file)
{
    const ErrorID nResult = OpenLogFile(file, m_environment.strLogFile, bAppend);
    if (nResult != ERR_OK)
        return nResult;
    log.Bind(&file);
    return ERR_OK;
}

int CBackupKernel::RunPendingCleanup(ILog& log, bool bBackupSucceeded)
{
    std::unique_ptr<IPendingCleanup> pCleanup;
    {
        CCritSecLock lock(m_lock);
        if (!m_pCleanupAction || (m_pCleanupAction->WaitsForBackup() && !bBackupSucceeded))
            return 0;
        pCleanup = std::move(m_pCleanupAction);
    }
    // Seen as running, so that the user's program offers its Stop; a clean-up inside a backup's
    // run shows the backup instead.
    const bool bShown = IsIdleOperationState(m_progress.GetState());
    if (bShown)
        m_progress.Begin(OPERATION_CLEANUP);
    ErrorID nResult;
    {
        const COperationStop::CHold held(m_operationStop, [&] { pCleanup->Stop(); });
        nResult = pCleanup->Execute(log, m_item);
    }
    const int nFailures = pCleanup->GetFailureCount();
    if (bShown)
        m_progress.End(m_operationStop.IsStopped() ? ERR_CANCELLED
                       : nResult != ERR_OK         ? nResult
                       : nFailures > 0             ? ERR_UNSPECIFIED
                                                   : ERR_OK);
    return nFailures;
}

unsigned CBackupKernel::RunBackup()
{
    TRACED_OPERATION("unsigned CBackupKernel::RunBackup()");
    CFileLog log;
    CFileStream file;
    ErrorID nResult = OpenLog(false, log, file);
    if (nResult != ERR_OK)
        return (unsigned)nResult;
    // Left behind only when the engine ends before this backup does.
    const CBackupRunMark runMark(m_environment.strDataFile);
    KeepSetIdentity();

    // A set without items is refused by the run with a line that says so. The run calls the
    // pending clean-up: a clean-up of what the set dropped as it starts, the old copy of a set
    // that moved or changed its names once the set's new copy is complete; the clean-up's
    // failures are the run's errors.
    nResult = m_pManager->RunBackup(log, m_progress, m_item, m_filter);
    const KeptOutcome outcome(m_progress);

    if (!m_item.props.source.IsEmpty())
    {
        // A stop that came after the backup's end still spares the user the verification.
        const bool bValidate = m_item.props.actions.bVerify && nResult == ERR_OK && !m_operationStop.IsStopped();
        outcome.Hold(m_progress);
        m_pManager->Refresh(log, m_progress, m_item, CBackupFilter(), bValidate);
        outcome.PutBack(m_progress);
    }

    m_item.stLastRun = m_progress.GetFinishTime();
    m_filter.Clear();
    SaveSettings();
    return ERR_OK;
}

// The copy that the backup leaves at the destination carries the set's identity; the settings
// file holds it before anything is written there, so that a run cut at any moment finds its own
// copy again instead of taking it for another set's.
void CBackupKernel::KeepSetIdentity()
{
    {
        CCritSecLock lock(m_lock);
        if (!m_item.strIdentity.empty())
            return;
        m_item.strIdentity = MakeSetIdentity();
    }
    SaveSettings();
}

unsigned CBackupKernel::RunCleanup()
{
    TRACED_OPERATION("unsigned CBackupKernel::RunCleanup()");
    CFileLog log;
    CFileStream file;
    const ErrorID nResult = OpenLog(false, log, file);
    if (nResult != ERR_OK)
        return (unsigned)nResult;
    RunPendingCleanup(log, false);
    return ERR_OK;
}

unsigned CBackupKernel::RunRestore()
{
    TRACED_OPERATION("unsigned CBackupKernel::Restore()");
    CFileLog log;
    CFileStream file;
    ErrorID nResult = OpenLog(false, log, file);
    if (nResult != ERR_OK)
        return (unsigned)nResult;
    nResult = m_pManager->Restore(log, m_progress, m_item, m_target);
    if (nResult == ERR_OK)
    {
        const KeptOutcome outcome(m_progress);
        outcome.Hold(m_progress);
        m_pManager->Refresh(log, m_progress, m_item, CBackupFilter(), false);
        outcome.PutBack(m_progress);
    }
    m_item.stLastRun = m_progress.GetFinishTime();
    SaveSettings();
    return ERR_OK;
}

unsigned CBackupKernel::RunRestoreRemote()
{
    TRACED_OPERATION("unsigned CBackupKernel::RestoreRemote()");
    CFileLog log;
    CFileStream file;
    const ErrorID nResult = OpenLog(true, log, file);
    if (nResult != ERR_OK)
    {
        m_progress.End(nResult);
        return (unsigned)nResult;
    }
    {
        CCritSecLock lock(m_lock);
        m_remoteItem.props.config.strPassword = m_target.strPassword;
    }
    m_pManager->Restore(log, m_progress, m_remoteItem, m_target);
    return ERR_OK;
}

unsigned CBackupKernel::RunRefresh()
{
    TRACED_OPERATION("unsigned CBackupKernel::Refresh()");
    if (m_item.props.source.IsEmpty())
        return ERR_OK;
    CFileLog log;
    CFileStream file;
    const ErrorID nResult = OpenLog(true, log, file);
    if (nResult != ERR_OK)
        return (unsigned)nResult;
    m_pManager->Refresh(log, m_progress, m_item, m_filter, false);
    m_filter.Clear();
    // What the refresh found (the folders' sizes, times and states) is kept for the engine's next
    // start: without it a restarted engine lists each folder as empty and undated.
    SaveSettings();
    return ERR_OK;
}

// After a backup that the engine's own end cut off, the records are those of before it: they are
// checked again, and the outcome says what happened to the backup.
unsigned CBackupKernel::RunRefreshAfterCutOff()
{
    TRACED_OPERATION("unsigned CBackupKernel::RunRefreshAfterCutOff()");
    m_progress.HoldOutcome(OPERATION_ERROR, kBackupCutOffText);
    const unsigned nResult = RunRefresh();
    LogCutOffBackup();
    m_progress.SetOutcome(OPERATION_ERROR, kBackupCutOffText);
    return nResult;
}

unsigned CBackupKernel::RunGetRemoteConfig()
{
    TRACED_OPERATION("unsigned CBackupKernel::GetRemoteConfig()");
    m_progress.Begin(OPERATION_RESTORE, CONFIG_DOWNLOAD_NAME);
    CFileLog log;
    CFileStream file;
    ErrorID nResult = OpenLog(false, log, file);
    if (nResult != ERR_OK)
    {
        m_progress.End(nResult);
        return (unsigned)nResult;
    }
    log.Separator(LOG_SEPARATOR_LINE);
    log.Log(LOG_CATEGORY_STEP, "Downloading backup configuration from remote server.");
    CBackupItem item;
    nResult = DownloadRemoteConfig(log, item);
    if (nResult != ERR_OK)
    {
        log.LogError(LOG_CATEGORY_STEP, "Backup configuration was not downloaded.", nResult);
    }
    else
    {
        {
            CCritSecLock lock(m_lock);
            m_remoteItem = std::move(item);
        }
        log.Log(LOG_CATEGORY_STEP, "Backup configuration was downloaded successfully.");
    }
    m_progress.End(nResult);
    log.Separator(LOG_SEPARATOR_LINE | LOG_SEPARATOR_END);
    return (unsigned)nResult;
}

ErrorID CBackupKernel::DownloadRemoteConfig(ILog& log, CBackupItem& item)
{
    const std::string strRemote = m_remoteHost.GetFolderPath() + GetDataFileName();
    const std::string strLocal = m_environment.strTempFolder + REMOTE_CONFIG_FILE_NAME;
    ErrorID nResult;
    {
        CTransferEngine engine;
        // Held before it connects: a stop then ends the login too. A stop that came before it is
        // seen here, as closing an engine that has not connected yet ends nothing.
        const COperationStop::CHold held(m_operationStop, [&] { engine.Close(); });
        nResult = m_operationStop.IsStopped() ? ERR_CANCELLED : engine.Create(&log, m_remoteHost);
        if (nResult == ERR_OK)
            nResult = engine.DownloadFile(nullptr, strLocal, strRemote);
        engine.Close();
        if (m_operationStop.IsStopped())
            nResult = ERR_CANCELLED;
    }
    // The file came from a destination: the reader checks every count and check value.
    if (nResult == ERR_OK)
        nResult = LoadSettingsFile(strLocal, item);
    DeleteFileForce(strLocal);
    if (nResult != ERR_OK)
        return nResult;

    item.props.host = m_remoteHost;
    // The user may have typed the version folder that holds the copy; the set's folder is then
    // the one holding it, and the restore still reads only in the version folder: a forged
    // version name never opens the folder above the typed one to it.
    if (item.props.config.HasOption(BACKUP_TIME_STAMPED))
    {
        item.props.host.strFolder = GetFolderHoldingVersion(m_remoteHost, item.fileInfo.GetLastTimeStamp());
        if (item.props.host.strFolder != m_remoteHost.strFolder)
            item.strReadFolder = GetSetRemoteFolder(item.props.host, true, item.fileInfo.GetLastTimeStamp());
    }
    return ERR_OK;
}
