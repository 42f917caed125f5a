/*
 * Checks a set's records against a settings copy found at a storage place. Take turns the copy's
 * records into tables keyed by full remote path, and the Lists methods query them. Names go
 * through PlaceName both when stored and when looked up, so Take must come first: it also decides
 * how names compare. ForgetUnlistedCopies then strips the stored copy from records the tables
 * lack.
 */
#include "engine/ListedCopies.h"

#include "engine/FileInfoManager.h"
#include "model/SourceInfo.h"

void CListedCopies::Take(CBackupItem& copy, const HostInfo& place)
{
    m_files.clear();
    m_folders.clear();
    m_bAnyCase = place.nProtocol == HostInfo::PROTOCOL_LOCAL;
    copy.fileInfo.ForEach([&](CFileInfo& record) {
        if (record.strRemotePath.empty())
            return;
        const std::string strPath = PlaceName(GetRemotePath(record, place, copy.fileInfo));
        // Several records may name one path, so each path keeps a set of pairs: with sizes 10 and
        // 12 listed for an item, a query with 11 fails.
        if (record.nType == SourceInfo::Folder)
            m_folders.insert(strPath);
        else
            m_files[strPath].insert({MakeFileInfoKey(record.strLocalPath), record.nRemoteSize});
    });
}

bool CListedCopies::ListsFile(const std::string& strFullPath, const std::string& strLocalKey,
                              uint64_t nRemoteSize) const
{
    const auto found = m_files.find(PlaceName(strFullPath));
    return found != m_files.end() && found->second.count({strLocalKey, nRemoteSize}) != 0;
}

bool CListedCopies::ListsFolder(const std::string& strFullPath) const
{
    return m_folders.count(PlaceName(strFullPath)) != 0;
}

std::string CListedCopies::PlaceName(const std::string& strFullPath) const
{
    return m_bAnyCase ? LowerPath(strFullPath) : strFullPath;
}

bool CListedCopies::ListsRecord(const CFileInfo& record, const std::string& strLocalKey,
                                const std::string& strFullPath) const
{
    return record.nType == SourceInfo::Folder ? ListsFolder(strFullPath)
                                              : ListsFile(strFullPath, strLocalKey, record.nRemoteSize);
}

int ForgetUnlistedCopies(CBackupItem& item, const CListedCopies& listed)
{
    int nForgotten = 0;
    item.fileInfo.ForEach([&](CFileInfo& record) {
        if (record.strRemotePath.empty())
            return;
        // Built from the item's own host, so the tables must have been taken at that same place,
        // or the paths will not match.
        const std::string strPath = GetRemotePath(record, item.props.host, item.fileInfo);
        if (listed.ListsRecord(record, MakeFileInfoKey(record.strLocalPath), strPath))
            return;
        record.strRemotePath.clear();
        // A folder loses its path but is not counted: two files and one folder unlisted give 2.
        if (record.nType == SourceInfo::Folder)
            return;
        record.nRemoteSize = 0;
        record.nBackupCount = 0;
        record.nState = FILE_STATE_MISSING_IN_BACKUP;
        ++nForgotten;
    });
    return nForgotten;
}
