#include "engine/DestinationCleanup.h"

#include "engine/DestinationConfinement.h"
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

CDestinationCleanup::CDestinationCleanup(CBackupItem& item, const CBackupSource* pNewSource,
                                         bool bWaitsForBackup)
    : m_host(item.props.host), m_bWaitsForBackup(bWaitsForBackup)
{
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
    CTransferEngine engine;
    ErrorID nResult = engine.Create(&log, m_host);
    if (nResult != ERR_OK)
    {
        log.LogError(2, "The previous backup copies were not cleaned up.", nResult);
        return nResult;
    }
    ErrorID nFirstError = ERR_OK;
    // A stored name that leads out of the old destination folder names somebody else's file.
    bool bRefused = false;
    auto isOutside = [&](const std::string& strPath) {
        if (IsInDestination(m_host, strPath))
            return false;
        bRefused = true;
        log.LogFormat(2, ERR_OUTSIDE_DESTINATION, "'%s' was not deleted: it lies outside the destination folder '%s'.",
                      strPath.c_str(), m_host.GetFolderPath().c_str());
        return true;
    };
    for (const std::string& strFile : m_files)
    {
        if (isKept(strFile) || isOutside(strFile))
            continue;
        const ErrorID nError = engine.DeleteFile(strFile);
        if (nError != ERR_OK && nError != ERR_FILE_NOT_FOUND)
        {
            log.LogFormat(2, nError, "Failed to delete %s.", strFile.c_str());
            if (nFirstError == ERR_OK)
                nFirstError = nError;
        }
    }
    // Folders that still hold something (the new copies among them) stay.
    for (const std::string& strFolder : m_folders)
        if (!isKept(strFolder) && !isOutside(strFolder))
            engine.DeleteFolder(strFolder);
    engine.Close();
    return bRefused ? ERR_OUTSIDE_DESTINATION : nFirstError;
}
