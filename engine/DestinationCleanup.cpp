#include "engine/DestinationCleanup.h"

#include "engine/BackupLayout.h"
#include "engine/DestinationConfinement.h"
#include "engine/DestinationCopy.h"
#include "engine/SettingsChange.h"
#include "foundation/AppPaths.h"
#include "foundation/Tracer.h"
#include "model/SourceInfo.h"
#include "transfer/TransferEngine.h"

#include <algorithm>

namespace
{
bool IsFolderRecord(const CFileInfo& record)
{
    return record.nType == SourceInfo::Folder;
}

// Lower case, so that a name written again in another case on a folder destination is found.
std::string LowerRemotePath(const std::string& strPath)
{
    return LowerPath(strPath);
}
} // namespace

std::vector<std::string> GetBackedUpRemotePaths(CBackupItem& item)
{
    std::vector<std::string> paths;
    item.fileInfo.ForEach([&](CFileInfo& record) {
        if (!record.strRemotePath.empty())
            paths.push_back(LowerRemotePath(GetRemotePath(record, item.props.host, item.fileInfo)));
    });
    std::sort(paths.begin(), paths.end());
    return paths;
}

CDestinationCleanup::CDestinationCleanup(CBackupItem& item, const CBackupSource* pNewSource, bool bWaitsForBackup)
    : m_host(item.props.host), m_bWaitsForBackup(bWaitsForBackup), m_strIdentity(item.strIdentity),
      m_strOwnCopy(GetFullRemotePath(item.props.host, item.fileInfo.GetLastTimeStamp(), GetDataFileName())),
      m_bRecordsProved(item.placeProofs.IsChecked(item.props.host))
{
    // A place where no file of the set was stored needs no clean-up (a set made before its
    // destination was set has given its folders names there, nothing more).
    if (!HoldsStoredCopies(item.fileInfo))
        return;
    item.fileInfo.ForEach([&](CFileInfo& record) {
        // A record that was never backed up has no copy to delete.
        if (record.strRemotePath.empty())
            return;
        const bool bFolder = IsFolderRecord(record);
        if (pNewSource != nullptr && pNewSource->IsPathSelected(LowerPath(record.strLocalPath), bFolder))
            return;
        (bFolder ? m_folders : m_files).push_back(GetRemotePath(record, m_host, item.fileInfo));
    });
    // A folder can go only once what lies in it has gone.
    std::sort(m_folders.begin(), m_folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::sort(m_files.begin(), m_files.end());
    m_files.erase(std::unique(m_files.begin(), m_files.end()), m_files.end());
}

ErrorID CDestinationCleanup::Execute(ILog& log, CBackupItem& present)
{
    TRACED_OPERATION("ErrorID CDestinationCleanup::Execute(ILog& log, CBackupItem& present)");
    m_nFailures = 0;
    if (m_files.empty() && m_folders.empty())
        return ERR_OK;
    const std::vector<std::string> kept = GetBackedUpRemotePaths(present);
    const bool bSamePlace = present.props.host.nProtocol == m_host.nProtocol &&
                            present.props.host.strHost == m_host.strHost &&
                            present.props.host.nPort == m_host.nPort;
    auto isKept = [&](const std::string& strPath) {
        return bSamePlace && std::binary_search(kept.begin(), kept.end(), LowerRemotePath(strPath));
    };

    log.Log(2, "Cleaning up the previous backup copies.");
    // A folder that is no full path would be found from the engine's working folder: every
    // deletion there would hit somebody else's file.
    if (!m_host.IsUsable())
    {
        log.LogError(2, "The previous backup copies were not cleaned up.", ERR_DESTINATION_NOT_SET);
        m_nFailures = 1;
        return ERR_DESTINATION_NOT_SET;
    }
    CTransferEngine engine;
    const CRunningEngine running(*this, engine);
    if (m_bStopped)
        return ERR_CANCELLED;
    ErrorID nResult = engine.Create(&log, m_host);
    if (m_bStopped)
        return ERR_CANCELLED;
    if (nResult != ERR_OK)
    {
        log.LogError(2, "The previous backup copies were not cleaned up.", nResult);
        m_nFailures = 1;
        return nResult;
    }
    // A stored name that leads out of the old destination folder names somebody else's file.
    int nRefused = 0;
    auto isOutside = [&](const std::string& strPath) {
        if (IsInDestination(m_host, strPath))
            return false;
        ++nRefused;
        log.LogFormat(2, ERR_OUTSIDE_DESTINATION, "'%s' was not deleted: it lies outside the destination folder '%s'.",
                      strPath.c_str(), m_host.GetFolderPath().c_str());
        return true;
    };
    std::vector<std::string> files;
    for (const std::string& strFile : m_files)
        if (!isKept(strFile) && !isOutside(strFile))
            files.push_back(strFile);
    std::vector<std::string> folders;
    for (const std::string& strFolder : m_folders)
        if (!isKept(strFolder) && !isOutside(strFolder))
            folders.push_back(strFolder);

    if ((!files.empty() || !folders.empty()) && !IsProvedPlace(engine, present))
    {
        log.LogFormat(2, ERR_OK,
                      "The previous destination '%s' holds no copy of this backup set's settings ('%s'): its files "
                      "may be somebody else's, so nothing was deleted there and it was left as it is.",
                      m_host.GetFolderPath().c_str(), m_strOwnCopy.c_str());
        nResult = ERR_OK;
    }
    else
    {
        nResult = DeleteCopies(log, engine, files, folders);
    }
    engine.Close();
    m_nFailures += nRefused;
    if (m_bStopped)
        return ERR_CANCELLED;
    return nRefused > 0 ? ERR_OUTSIDE_DESTINATION : nResult;
}

void CDestinationCleanup::Stop()
{
    m_bStopped = true;
    CCritSecLock lock(m_stopLock);
    if (m_pRunning != nullptr)
        m_pRunning->Close();
}

CDestinationCleanup::CRunningEngine::CRunningEngine(CDestinationCleanup& cleanup, CTransferEngine& engine)
    : m_cleanup(cleanup)
{
    CCritSecLock lock(m_cleanup.m_stopLock);
    m_cleanup.m_pRunning = &engine;
}

CDestinationCleanup::CRunningEngine::~CRunningEngine()
{
    CCritSecLock lock(m_cleanup.m_stopLock);
    m_cleanup.m_pRunning = nullptr;
}

bool CDestinationCleanup::IsProvedPlace(CTransferEngine& engine, CBackupItem& present)
{
    if (!m_bRecordsProved)
    {
        const CPlaceProofs::Finding finding = present.placeProofs.Find(m_host);
        if (finding == CPlaceProofs::NO_OWN_COPY)
            return false;
        // Not looked at since the set came: the set has not written there since, so a copy of
        // its own there is older than the set's stay in this engine.
        if (finding == CPlaceProofs::NOT_LOOKED_AT)
        {
            const bool bOwn = IsOwnSettingsCopy(engine, m_strOwnCopy, m_strIdentity);
            present.placeProofs.Keep(m_host, bOwn ? CPlaceProofs::OWN_COPY : CPlaceProofs::NO_OWN_COPY);
            return bOwn;
        }
    }
    return IsOwnSettingsCopy(engine, m_strOwnCopy, m_strIdentity);
}

ErrorID CDestinationCleanup::DeleteCopies(ILog& log, CTransferEngine& engine, const std::vector<std::string>& files,
                                          const std::vector<std::string>& folders)
{
    ErrorID nFirstError = ERR_OK;
    bool bLinkOnTheWay = false;
    for (const std::string& strFile : files)
    {
        if (m_bStopped)
            return ERR_CANCELLED;
        const ErrorID nError = engine.DeleteFile(strFile);
        if (nError == ERR_OK)
        {
            log.LogFormat(LOG_CATEGORY_ACTION, ERR_OK, "Deleted remote file: %s", strFile.c_str());
        }
        else if (nError == ERR_LINK_IN_DESTINATION)
        {
            // The engine's own line names the link that the path passes through.
            ++m_nFailures;
            bLinkOnTheWay = true;
        }
        else if (nError != ERR_FILE_NOT_FOUND)
        {
            log.LogFormat(2, nError, "Failed to delete %s.", strFile.c_str());
            ++m_nFailures;
            if (nFirstError == ERR_OK)
                nFirstError = nError;
        }
    }
    // Folders that still hold something (the new copies among them) stay.
    for (const std::string& strFolder : folders)
    {
        if (m_bStopped)
            return ERR_CANCELLED;
        const ErrorID nError = engine.DeleteFolder(strFolder);
        if (nError == ERR_OK)
            log.LogFormat(LOG_CATEGORY_ACTION, ERR_OK, "Deleted remote folder: %s", strFolder.c_str());
        else if (nError == ERR_LINK_IN_DESTINATION)
        {
            ++m_nFailures;
            bLinkOnTheWay = true;
        }
    }
    return bLinkOnTheWay ? ERR_LINK_IN_DESTINATION : nFirstError;
}
