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
#include <cstring>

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
    : m_host(item.props.host), m_bEverything(pNewSource == nullptr), m_bWaitsForBackup(bWaitsForBackup),
      m_strIdentity(item.strIdentity),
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
        const std::string strPath = GetRemotePath(record, m_host, item.fileInfo);
        (bFolder ? m_folders : m_files).push_back(strPath);
        // Records the set came with count at the place only as far as its first look there finds
        // them listed in the set's copy.
        if (!m_bRecordsProved)
        {
            CPlaceProofs::Claim claim;
            claim.strPath = strPath;
            claim.strLocalKey = MakeFileInfoKey(record.strLocalPath);
            claim.nRemoteSize = record.nRemoteSize;
            claim.bFolder = bFolder;
            item.placeProofs.AwaitProof(m_host, claim);
        }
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

    // Nothing of the set is left at the place once every listed copy went: no path was kept for
    // the present set or refused.
    const bool bWholePlace =
        m_bEverything && nRefused == 0 && files.size() == m_files.size() && folders.size() == m_folders.size();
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
        // Records that the set checked at the place, or wrote there itself, are proved already;
        // those it came with count only as far as the set's settings copy there lists them.
        const size_t nAimedAt = files.size() + folders.size();
        if (!m_bRecordsProved)
            LeaveUnproved(log, present, files, folders);
        nResult = DeleteCopies(log, engine, files, folders);
        if (bWholePlace && files.size() + folders.size() == nAimedAt && nResult == ERR_OK && m_nFailures == 0 &&
            !m_bStopped && !IsPresentCopy(present))
            DeleteSettingsCopy(log, engine);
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
        // its own there is older than the set's stay in this engine, and lists what it stored.
        if (finding == CPlaceProofs::NOT_LOOKED_AT)
        {
            CBackupItem copy;
            const bool bOwn = ReadOwnSettingsCopy(engine, m_strOwnCopy, m_strIdentity, copy);
            CListedCopies listed;
            listed.Take(copy, m_host);
            present.placeProofs.Keep(m_host, bOwn ? CPlaceProofs::OWN_COPY : CPlaceProofs::NO_OWN_COPY,
                                     [&listed](const CPlaceProofs::Claim& claim) { return listed.Lists(claim); });
            return bOwn;
        }
    }
    return IsOwnSettingsCopy(engine, m_strOwnCopy, m_strIdentity);
}

void CDestinationCleanup::LeaveUnproved(ILog& log, const CBackupItem& present, std::vector<std::string>& files,
                                        std::vector<std::string>& folders)
{
    auto isUnprovedFile = [&](const std::string& strFile) {
        if (present.placeProofs.IsProved(m_host, strFile))
            return false;
        log.LogFormat(2, ERR_OK,
                      "'%s' was not deleted: the copy of this backup set's settings there ('%s') does not list it "
                      "as stored by the set. It was left as it is.",
                      strFile.c_str(), m_strOwnCopy.c_str());
        return true;
    };
    files.erase(std::remove_if(files.begin(), files.end(), isUnprovedFile), files.end());
    // A folder that the copy does not name is left unnamed in the log: only an empty one would go.
    folders.erase(std::remove_if(folders.begin(), folders.end(),
                                 [&](const std::string& f) { return !present.placeProofs.IsProved(m_host, f); }),
                  folders.end());
}

bool CDestinationCleanup::IsPresentCopy(const CBackupItem& present) const
{
    if (!IsSameDestination(present.props.host, m_host))
        return false;
    const std::string strPresent =
        GetFullRemotePath(present.props.host, present.fileInfo.GetLastTimeStamp(), GetDataFileName());
    return LowerRemotePath(strPresent) == LowerRemotePath(m_strOwnCopy);
}

void CDestinationCleanup::DeleteSettingsCopy(ILog& log, CTransferEngine& engine)
{
    const ErrorID nError = engine.DeleteFile(m_strOwnCopy);
    if (nError != ERR_OK)
    {
        if (nError != ERR_FILE_NOT_FOUND)
        {
            log.LogFormat(2, nError, "Failed to delete %s.", m_strOwnCopy.c_str());
            ++m_nFailures;
        }
        return;
    }
    log.LogFormat(LOG_CATEGORY_ACTION, ERR_OK, "Deleted remote file: %s", m_strOwnCopy.c_str());
    // A version folder holds nothing but the set's version: emptied, it goes; the destination
    // folder itself is the user's and stays.
    const std::string strFolder = m_strOwnCopy.substr(0, m_strOwnCopy.size() - std::strlen(GetDataFileName()));
    if (LowerRemotePath(strFolder) != LowerRemotePath(m_host.GetFolderPath()) &&
        engine.DeleteFolder(strFolder) == ERR_OK)
        log.LogFormat(LOG_CATEGORY_ACTION, ERR_OK, "Deleted remote folder: %s", strFolder.c_str());
}

void CDestinationCleanup::LogDropped(ILog& log) const
{
    if (IsEmpty())
        return;
    log.Separator(LOG_SEPARATOR_LINE);
    log.LogFormat(2, ERR_OK,
                  "The clean-up of '%s' that the previous backup set left pending was dropped with that set: its %d "
                  "stored files there stay as they are.",
                  m_host.GetFolderPath().c_str(), (int)m_files.size());
    log.Separator(LOG_SEPARATOR_LINE | LOG_SEPARATOR_END);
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
