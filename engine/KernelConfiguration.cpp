// The kernel's configuration: the set's properties and what a change of them means for the
// destination, the settings file, exported configuration files, the stored password and the
// schedule, and the configuration downloaded for a remote restore.

#include "engine/BackupKernel.h"

#include "engine/CleanupSequence.h"
#include "engine/DestinationConfinement.h"
#include "engine/SettingsChange.h"
#include "engine/UnreadableSettings.h"
#include "foundation/Tracer.h"
#include "model/StoredPassword.h"

ErrorID CBackupKernel::SetProperties(const CStaticProperties& props, bool& bResult)
{
    TRACED_OPERATION("ErrorID CBackupKernel::SetProperties(const CStaticProperties& props, bool& bResult)");
    const ErrorID nResult = SetPropertiesImpl(props, true);
    bResult = nResult == ERR_OK;
    return nResult;
}

ErrorID CBackupKernel::SetPropertiesNoCleanup(const CStaticProperties& props, bool& bResult)
{
    TRACED_OPERATION("ErrorID CBackupKernel::SetPropertiesNoCleanup(const CStaticProperties& props, bool& bResult)");
    const ErrorID nResult = SetPropertiesImpl(props, false);
    bResult = nResult == ERR_OK;
    return nResult;
}

ErrorID CBackupKernel::GetProperties(const bool&, CStaticProperties& props)
{
    TRACED_OPERATION("ErrorID CBackupKernel::GetProperties(const bool&, CStaticProperties& props)");
    CCritSecLock lock(m_lock);
    props = m_item.props;
    return ERR_OK;
}

ErrorID CBackupKernel::SetPropertiesImpl(const CStaticProperties& props, bool bCleanup)
{
    TRACED_OPERATION("ErrorID CBackupKernel::SetPropertiesImpl(const CStaticProperties& props, bool bCleanup)");
    CCritSecLock lock(m_lock);
    if (!IsIdle())
        return ERR_NOT_OPEN;
    // The set's present names were checked when it came in; a new destination, template or root
    // is checked here, before any clean-up is planned with it, and as the next start checks it.
    const SetRefusal refusal = CheckNewConfiguration(props);
    if (refusal.nReason != ERR_OK)
    {
        LogRefusedConfiguration("The new configuration of the backup set was not taken: " + refusal.strText,
                                refusal.nReason);
        return refusal.nReason;
    }

    // The record form carries no password: the set's next one is the one stored now.
    CStaticProperties next = props;
    next.config.strPassword = ReadPasswordOfSet(props.config);
    const SettingsChange change = DecideSettingsChange(m_item.props, next, bCleanup);
    // Built against the present record and destination, so that it finds the old copies. One
    // that is pending already keeps its own list, and this one follows it with what it adds.
    if (change.nCleanup != SettingsChange::CLEANUP_NONE && m_item.fileInfo.GetCount() > 0)
    {
        const CBackupSource* pNewSource = change.nCleanup == SettingsChange::CLEANUP_DROPPED ? &props.source : nullptr;
        auto pNext = std::make_unique<CDestinationCleanup>(m_item, pNewSource, change.bAfterBackup);
        if (!m_pCleanupAction || !pNext->IsEmpty())
            m_pCleanupAction = ChainCleanup(std::move(m_pCleanupAction), std::move(pNext));
    }

    // A set at another place looks there first: another set's copy may lie there.
    if (!IsSameDestination(m_item.props.host, props.host))
        m_item.placeProofs.ForgetCheck();
    // The record form carries no password: it is read again from the registry below.
    m_item.props = props;
    m_item.props.config.strPassword.clear();

    // The set keeps its identity with an emptied record: a copy that it left at a place before is
    // still its own when it comes back there.
    if (change.bClearRecord)
    {
        m_item.fileInfo.Clear();
    }
    else
    {
        m_item.fileInfo.RemoveExcluded(m_item.props.source);
        if (change.bResetRecord)
            ResetRecordForUpload(m_item.fileInfo);
    }
    SaveSettings();
    ApplyChanges();
    bool bRefreshStarted = false;
    Refresh(CBackupFilter(), bRefreshStarted);
    return ERR_OK;
}

ErrorID CBackupKernel::HoldsCopies(const bool&, bool& bHolds)
{
    TRACED_OPERATION("ErrorID CBackupKernel::HoldsCopies(const bool&, bool& bHolds)");
    CCritSecLock lock(m_lock);
    bHolds = HoldsStoredCopies(m_item.fileInfo);
    return ERR_OK;
}

std::string CBackupKernel::ReadStoredPasswordText()
{
    std::string strStored;
    CRegistryValue(m_environment.passwordValue).ReadString(strStored, "");
    return strStored;
}

std::string CBackupKernel::ReadPasswordOfSet(const CBackupConfig& config)
{
    if (!config.HasOption(BACKUP_ENCRYPT))
        return std::string();
    const std::string strStored = ReadStoredPasswordText();
    return strStored.empty() ? std::string() : DecodeStoredPassword(strStored);
}

void CBackupKernel::ApplyChanges()
{
    TRACED_OPERATION("void CBackupKernel::ApplyChanges()");
    CCritSecLock lock(m_lock);
    const std::string strPassword = ReadPasswordOfSet(m_item.props.config);
    if (!strPassword.empty())
        m_item.props.config.strPassword = strPassword;
    m_scheduler.CancelAll();
    if (m_item.props.schedule.bEnabled)
        m_scheduler.AddJob(this, &m_item.props.schedule.schedule, nullptr, true);
}

ErrorID CBackupKernel::SaveSettings()
{
    TRACED_OPERATION("ErrorID CBackupKernel::SaveSettings()");
    // Written beside the present file and put in its place only when complete.
    return SaveSettingsFile(m_environment.strDataFile, m_item);
}

ErrorID CBackupKernel::LoadSettings()
{
    TRACED_OPERATION("ErrorID CBackupKernel::LoadSettings()");
    // A missing file (the first start) or one that cannot be opened leaves the defaults; the
    // file itself is not touched.
    CFileStream file;
    if (file.Create(m_environment.strDataFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr) != ERR_OK)
        return ERR_OK;
    file.Close();
    CBackupItem item;
    const ErrorID nLoaded = LoadSettingsFile(m_environment.strDataFile, item);
    if (nLoaded != ERR_OK)
    {
        KeepUnreadableSettings("The settings file '" + m_environment.strDataFile + "' could not be read", nLoaded);
        return ERR_OK;
    }
    // A set with such a name or destination would write or delete outside its destination at its
    // next backup or change: the file is kept aside as an unreadable one is, and the user learns
    // why.
    const SetRefusal refusal = CheckSetToLoad(item);
    if (refusal.nReason != ERR_OK)
    {
        KeepUnreadableSettings("The settings file '" + m_environment.strDataFile + "' was not used: " + refusal.strText,
                               refusal.nReason);
        return ERR_OK;
    }
    {
        CCritSecLock lock(m_lock);
        m_item = std::move(item);
    }
    ApplyChanges();
    ShowReadRecords();
    return ERR_OK;
}

void CBackupKernel::ShowReadRecords()
{
    CCritSecLock lock(m_lock);
    m_progress.SetFinishTime(m_item.stLastRun);
    FileStatistics stats;
    m_item.fileInfo.GetStatistics(stats);
    m_progress.SetStatistics(stats);
}

// The defaults stay, and the user learns why the set is gone from the log and from the status
// that the user's program shows.
void CBackupKernel::KeepUnreadableSettings(const std::string& strProblem, ErrorID nReason)
{
    std::string strKeptAs;
    const ErrorID nKept = SetUnreadableSettingsAside(m_environment.strDataFile, strKeptAs);
    std::string strText = strProblem;
    if (!strText.empty() && strText.back() == '.')
        strText.pop_back();
    if (nKept == ERR_OK)
        strText += "; it was kept as '" + strKeptAs + "'. The engine started with a new backup set.";
    else
        strText +=
            " and could not be kept aside (" + GetErrorText(nKept) + "). The engine started with a new backup set.";
    CFileStream file;
    CFileLog log;
    if (OpenLog(true, log, file) == ERR_OK)
    {
        log.Separator(LOG_SEPARATOR_LINE);
        log.LogError(LOG_CATEGORY_HEADLINE, strText.c_str(), nReason);
        log.Separator(LOG_SEPARATOR_LINE | LOG_SEPARATOR_END);
    }
    m_progress.SetOutcome(OPERATION_ERROR, strText);
}

void CBackupKernel::LogRefusedConfiguration(const std::string& strText, ErrorID nReason)
{
    CFileStream file;
    CFileLog log;
    if (OpenLog(true, log, file) != ERR_OK)
        return;
    log.Separator(LOG_SEPARATOR_LINE);
    log.LogError(LOG_CATEGORY_HEADLINE, strText.c_str(), nReason);
    log.Separator(LOG_SEPARATOR_LINE | LOG_SEPARATOR_END);
}

void CBackupKernel::DropPendingCleanup()
{
    const std::unique_ptr<IPendingCleanup> pDropped = std::move(m_pCleanupAction);
    CFileStream file;
    CFileLog log;
    if (pDropped && OpenLog(true, log, file) == ERR_OK)
        pDropped->LogDropped(log);
}

ErrorID CBackupKernel::RemoveFromBackupSet(const FileInfoList& lst, bool& bResult)
{
    TRACED_OPERATION("ErrorID CBackupKernel::RemoveFromBackupSet(const FileInfoList& lst, bool&)");
    CCritSecLock lock(m_lock);
    if (!IsIdle())
        return ERR_NOT_OPEN;
    // A: every item leaves the set; B: only those still present locally, so that an item missing
    // on disk keeps its record and its copy for a restore.
    CBackupSource sourceAll = m_item.props.source;
    CBackupSource sourceKept = m_item.props.source;
    for (const CFileInfo& item : lst)
    {
        sourceAll.Include(item.strLocalPath, false, true);
        sourceAll.RemoveRoot(item.strLocalPath);
        if (item.nState != FILE_STATE_MISSING_LOCALLY)
        {
            sourceKept.Include(item.strLocalPath, false, true);
            sourceKept.RemoveRoot(item.strLocalPath);
        }
    }
    if (sourceAll != m_item.props.source)
    {
        m_item.props.source = sourceKept;
        m_item.fileInfo.RemoveExcluded(m_item.props.source);
        SaveSettings();
        const ErrorID nResult = StartWorker(&CBackupKernel::RunCleanup);
        if (nResult != ERR_OK)
            return nResult;
    }
    bResult = true;
    return ERR_OK;
}

ErrorID CBackupKernel::Export(const std::string& path, bool& bResult)
{
    TRACED_OPERATION("ErrorID CBackupKernel::Export(const std::string& path, bool&)");
    CConfigExport config;
    CopyItem(config.item);
    if (config.item.props.config.HasOption(BACKUP_ENCRYPT))
        config.strStoredPassword = MakePortableStoredPassword(ReadStoredPasswordText());
    const ErrorID nResult = SaveConfigExportFile(path, config);
    bResult = nResult == ERR_OK;
    return nResult;
}

ErrorID CBackupKernel::Import(const std::string& path, bool& bResult)
{
    TRACED_OPERATION("ErrorID CBackupKernel::Import(const std::string& path, bool&)");
    CCritSecLock lock(m_lock);
    // The set is replaced whole, so no operation may be using it.
    if (!IsIdle())
        return ERR_NOT_OPEN;
    CConfigExport config;
    const ErrorID nResult = LoadConfigExportFile(path, config);
    if (nResult != ERR_OK)
        return nResult;
    // Refused before anything of the present set changes; the status and the log name the name
    // or the folder, so that the user's program can say which.
    const SetRefusal refusal = CheckSetToLoad(config.item);
    if (refusal.nReason != ERR_OK)
    {
        const std::string strText =
            "The configuration '" + path + "' was not loaded: " + refusal.strText + " The backup set was not changed.";
        LogRefusedConfiguration(strText, refusal.nReason);
        m_progress.SetOutcome(OPERATION_ERROR, strText);
        return refusal.nReason;
    }
    DropPendingCleanup();
    m_item = std::move(config.item);
    // The file carries the form that any installation reads; this user's registry keeps the
    // password sealed for this user.
    if (m_item.props.config.HasOption(BACKUP_ENCRYPT))
        CRegistryValue(m_environment.passwordValue)
            .WriteString(MakeLocalStoredPassword(config.strStoredPassword).c_str());
    ApplyChanges();
    ShowReadRecords();
    SaveSettings();
    bResult = true;
    return ERR_OK;
}

ErrorID CBackupKernel::GetRemoteProperties(const bool&, CStaticProperties& props)
{
    TRACED_OPERATION("ErrorID CBackupKernel::GetRemoteProperties(const bool&, CStaticProperties& props)");
    CCritSecLock lock(m_lock);
    props = m_remoteItem.props;
    return ERR_OK;
}

ErrorID CBackupKernel::SetRemoteProperties(const CStaticProperties& props, bool& bResult)
{
    TRACED_OPERATION("ErrorID CBackupKernel::SetRemoteProperties(const CStaticProperties& props, bool& bResult)");
    CCritSecLock lock(m_lock);
    if (!IsIdle())
        return ERR_NOT_OPEN;
    // A restore confined to the version folder it was downloaded from reads nowhere else.
    if (!IsSameDestination(m_remoteItem.props.host, props.host))
        m_remoteItem.strReadFolder.clear();
    m_remoteItem.props = props;
    m_remoteItem.props.config.strPassword.clear();
    bResult = true;
    return ERR_OK;
}

ErrorID CBackupKernel::GetRemoteConfigRoots(const bool&, std::vector<CFileInfo>& info)
{
    TRACED_OPERATION("ErrorID CBackupKernel::GetRemoteConfigRoots(const bool&, std::vector<CFileInfo>& info)");
    CCritSecLock lock(m_lock);
    SourceList roots;
    m_remoteItem.props.source.GetRoots(roots);
    CCritSecLock recordLock(m_remoteItem.fileInfo.GetLock());
    for (const SourceInfo& root : roots)
        info.push_back(*m_remoteItem.fileInfo.UpdateLocalFileInfo(root, nullptr));
    return ERR_OK;
}
