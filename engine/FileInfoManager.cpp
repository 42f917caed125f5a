/*
 * Keeps one record for each file, folder and registry key of a backup set, in a map sorted by
 * lower-cased path, with an index from each folder to the keys directly inside it.
 * UpdateLocalFileInfo creates records from scanned items, UpdateFileInfo notes how a transfer
 * ended, and later passes re-mark or drop what has vanished. Times and some states climb from an
 * item to its ancestors through FindParentOfKey. One lock guards map, index and time stamp; locked
 * methods call each other, so it must be re-entrant, and the private helpers that do not take it
 * rely on their caller holding it.
 */
#include "engine/FileInfoManager.h"

#include "engine/RegistryEditor.h"
#include "foundation/FileHandle.h"
#include "foundation/FileUtils.h"
#include "foundation/LongPath.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"
#include "model/RegFilePath.h"

#include <algorithm>

namespace {

// The folder a record lies in, as the GUI names it when it lists one: lower-cased, with its
// final separator. Taken from the record's key, which is its local path lower-cased already.
std::string_view FolderKeyOf(const std::string& strKey)
{
    // For "c:\data\a.txt" this gives "c:\data\", and for "c:" an empty view. The view points into
    // the key and must not outlive it.
    const size_t nSeparator = strKey.rfind('\\');
    return nSeparator == std::string::npos ? std::string_view() : std::string_view(strKey).substr(0, nSeparator + 1);
}

bool IsFileOrRegistry(const CFileInfo& info)
{
    return info.nType == SourceInfo::File || info.nType == SourceInfo::Registry;
}

// Record times are the file system's UTC values, stored with the form flag set.
WinFileTime RecordTime(const FILETIME& ft)
{
    return WinFileTime(ft, true);
}

} // namespace

// One key per item, whatever the case or final separator: "C:\Data\" and "c:\data" both give
// "c:\data". Every look-up by path has to go through here.
std::string MakeFileInfoKey(const std::string& strPath)
{
    return LowerPath(RemovePathSeparator(strPath, '\\'));
}

CFileInfoManager::CFileInfoManager(const CFileInfoManager& other)
{
    *this = other;
}

CFileInfoManager& CFileInfoManager::operator=(const CFileInfoManager& other)
{
    TRACED_OPERATION("CFileInfoManager& CFileInfoManager::operator=(const CFileInfoManager& other)");
    if (&other == this)
        return *this;
    FileInfoMap records;
    std::string strLastTimeStamp;
    {
        // The other manager's lock is released before Replace takes this one's. Holding both could
        // deadlock two threads that assign two managers to each other.
        CCritSecLock lock(other.m_lock);
        records = other.m_records;
        strLastTimeStamp = other.m_strLastTimeStamp;
    }
    // The copied map has nodes of its own, so the other's index would point at foreign keys;
    // Replace builds a new one.
    Replace(records, strLastTimeStamp);
    return *this;
}

CFileInfoManager::CFileInfoManager(CFileInfoManager&& other)
{
    *this = std::move(other);
}

CFileInfoManager& CFileInfoManager::operator=(CFileInfoManager&& other)
{
    TRACED_OPERATION("CFileInfoManager& CFileInfoManager::operator=(CFileInfoManager&& other)");
    if (&other == this)
        return *this;
    // The index points at keys inside the map's nodes, which a swap leaves where they are.
    FileInfoMap records;
    std::map<std::string, FolderEntries, std::less<>> folders;
    std::string strLastTimeStamp;
    {
        CCritSecLock lock(other.m_lock);
        records.swap(other.m_records);
        folders.swap(other.m_folders);
        strLastTimeStamp.swap(other.m_strLastTimeStamp);
    }
    // Declared after the locals, this lock is released before they are destroyed: the old records,
    // swapped into them below, are freed without keeping other threads waiting.
    CCritSecLock lock(m_lock);
    m_records.swap(records);
    m_folders.swap(folders);
    m_strLastTimeStamp.swap(strLastTimeStamp);
    return *this;
}

bool CFileInfoManager::operator==(const CFileInfoManager& other) const
{
    // Comparing against a private copy means that the two locks are never held together.
    const CFileInfoManager copy(other);
    CCritSecLock lock(m_lock);
    return m_records == copy.m_records && m_strLastTimeStamp == copy.m_strLastTimeStamp;
}

void CFileInfoManager::Replace(FileInfoMap& records, const std::string& strLastTimeStamp)
{
    CCritSecLock lock(m_lock);
    // The caller's map receives the old records and frees them after the lock is gone.
    m_records.swap(records);
    m_strLastTimeStamp = strLastTimeStamp;
    // The old entries point at keys that have just been swapped out, so the index is rebuilt from
    // nothing.
    m_folders.clear();
    for (auto it = m_records.begin(); it != m_records.end(); ++it)
        IndexRecord(it);
}

void CFileInfoManager::IndexRecord(const FileInfoMap::iterator& it)
{
    const std::string_view folder = FolderKeyOf(it->first);
    // Searching by view works without building a string; one is made only for a folder that is new
    // to the index.
    auto itFolder = m_folders.find(folder);
    if (itFolder == m_folders.end())
        itFolder = m_folders.emplace(std::string(folder), FolderEntries()).first;
    // The address of a map key stays the same until its record is erased, whatever else is
    // inserted.
    itFolder->second.insert(&it->first);
}

// When the key is taken already, the existing record is returned as it stands and the index is not
// touched.
FileInfoMap::iterator CFileInfoManager::Insert(std::string&& strKey, CFileInfo&& info)
{
    const auto inserted = m_records.emplace(std::move(strKey), std::move(info));
    if (inserted.second)
        IndexRecord(inserted.first);
    return inserted.first;
}

FileInfoMap::iterator CFileInfoManager::Erase(FileInfoMap::iterator it)
{
    // The index entry has to go before the record, since it points at the key that the record's
    // node owns. A folder left without entries is dropped from the index as well.
    const auto itFolder = m_folders.find(FolderKeyOf(it->first));
    if (itFolder != m_folders.end())
    {
        itFolder->second.erase(&it->first);
        if (itFolder->second.empty())
            m_folders.erase(itFolder);
    }
    return m_records.erase(it);
}

// Find and UpdateLocalFileInfo are called for every item of every pass: no trace check points.
CFileInfo* CFileInfoManager::Find(const std::string& strPath)
{
    // The lock covers only the search. The pointer handed out stays good until its record is
    // erased or the map is replaced or cleared.
    CCritSecLock lock(m_lock);
    return FindRecord(strPath);
}

CFileInfo* CFileInfoManager::FindRecord(const std::string& strPath)
{
    const auto it = m_records.find(MakeFileInfoKey(strPath));
    return it != m_records.end() ? &it->second : nullptr;
}

CFileInfo* CFileInfoManager::UpdateLocalFileInfo(const SourceInfo& source, bool* pbCreated)
{
    CCritSecLock lock(m_lock);
    std::string strKey = MakeFileInfoKey(source.strLocalPath);
    const auto itFound = m_records.find(strKey);
    if (itFound != m_records.end())
    {
        // A caller that asks whether the record is new also gets a known registry key exported
        // afresh; with a null pointer a known item is merely looked up.
        if (pbCreated != nullptr)
        {
            *pbCreated = false;
            if (itFound->second.nType == SourceInfo::Registry)
                RefreshRegistryExport(&itFound->second);
        }
        return &itFound->second;
    }

    CFileInfo info;
    info.strLocalPath = source.strPath;
    info.strName = source.strName;
    info.nType = source.nType;
    if (source.nType == SourceInfo::Folder)
    {
        // A folder has its remote path from the start, whereas a file gets one only when
        // UpdateFileInfo sees it stored. HoldsStoredCopy depends on this difference.
        info.strRemotePath = source.strRelativePath;
        return &Insert(std::move(strKey), std::move(info))->second;
    }
    if (source.nType == SourceInfo::Registry)
    {
        // For a registry key the source path becomes the display name, and the local path and name
        // switch to the file that holds its export. Size, time and presence are from then on those
        // of that file.
        info.strDisplayName = info.strLocalPath;
        info.strLocalPath = GetRegFilePath(info.strDisplayName);
        info.strName = GetFileNamePart(info.strLocalPath);
    }
    CFileInfo* pInfo = &Insert(std::move(strKey), std::move(info))->second;
    // The export comes before RefreshLocalInfo, which reads size and time from the exported file.
    if (pInfo->nType == SourceInfo::Registry)
        RefreshRegistryExport(pInfo);
    // The folder listing that found a file gave its size and time already.
    if (source.bListed)
        TakeListedInfo(pInfo, source);
    else
        RefreshLocalInfo(pInfo);
    if (pbCreated != nullptr)
        *pbCreated = true;
    return pInfo;
}

ErrorID CFileInfoManager::UpdateFileInfo(OperationType operation, const std::string& strLocalPath,
                                         FileBackupState state, const std::string& strRelativePath,
                                         uint64_t nRemoteSize)
{
    TRACED_OPERATION("ErrorID CFileInfoManager::UpdateFileInfo(OperationType operation, const std::string& strLocalPath, FileBackupState state, const std::string& strRelativePath, uint64_t nRemoteSize)");
    bool bImport = false;
    {
        CCritSecLock lock(m_lock);
        CFileInfo* pInfo = FindRecord(strLocalPath);
        // A download whose local path has no record is matched by the path of its stored copy
        // instead.
        if (pInfo == nullptr && operation == OPERATION_DOWNLOAD)
            pInfo = FindByRemotePath(strRelativePath);
        if (pInfo == nullptr)
            return ERR_INVALID_ARG;
        // Only a transfer that ended stored anything: after a failed one the record still names
        // the copy it had, and a file that never reached the destination keeps naming none.
        if (state == FILE_STATE_BACKED_UP)
        {
            pInfo->strRemotePath = strRelativePath;
            pInfo->nRemoteSize = nRemoteSize;
            ++pInfo->nBackupCount;
        }
        pInfo->nState = state;
        FILETIME ftNow;
        ::GetSystemTimeAsFileTime(&ftNow);
        // Failed transfers are stamped too: this is the time of the last attempt, not of the last
        // success.
        pInfo->ftLastOperation = RecordTime(ftNow);
        RefreshLocalInfo(pInfo);
        // RefreshLocalInfo does this itself only when it could read the file. After its early
        // return the folders above would otherwise miss the new operation time.
        PropagateTimes(pInfo);
        if (operation == OPERATION_UPLOAD && state == FILE_STATE_BACKED_UP)
            MarkFoldersPartlyBackedUp(pInfo);
        // Decided while the lock is held, because the record may be gone once it is released.
        bImport = pInfo->nType == SourceInfo::Registry && operation == OPERATION_DOWNLOAD;
    }
    // The registry editor may ask the user a question: never wait for it under the lock.
    if (bImport)
        ImportRegFile(strLocalPath, m_hStop);
    return ERR_OK;
}

// Scans the whole map, as there is no index by remote path. The comparison is exact, case
// included, and the first match in key order wins.
CFileInfo* CFileInfoManager::FindByRemotePath(const std::string& strRelativePath)
{
    TRACED_OPERATION("CFileInfo* CFileInfoManager::FindByRemotePath(const std::string& strRelativePath)");
    CCritSecLock lock(m_lock);
    for (auto& entry : m_records)
        if (entry.second.strRemotePath == strRelativePath)
            return &entry.second;
    return nullptr;
}

ErrorID CFileInfoManager::RefreshLocalInfo(CFileInfo* pInfo)
{
    TRACED_OPERATION("ErrorID CFileInfoManager::RefreshLocalInfo(CFileInfo* pInfo)");
    CCritSecLock lock(m_lock);
    // One look-up gives size and last-write time: a backup reads them twice for every file it
    // takes, and opening the file costs several times as much.
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetAttributesExAnyLength(pInfo->strLocalPath, attributes))
    {
        // The error is fetched before QueryFileSize runs, which may overwrite the thread's last
        // error. The recorded file time keeps its old value on this path.
        const ErrorID nError = ErrorFromWin32((long)::GetLastError());
        pInfo->nLocalSize = QueryFileSize(pInfo->strLocalPath);
        return nError;
    }
    // A folder's times come from what lies in it.
    if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    {
        pInfo->nLocalSize = 0;
        // Tells the caller that no time was read; the folder keeps the one that PropagateTimes
        // gave it.
        return ERR_ACCESS_DENIED;
    }
    // The high part is widened before the shift, since moving a 32-bit value by 32 bits is
    // undefined. High 1 and low 5 give 4294967301.
    pInfo->nLocalSize = ((uint64_t)attributes.nFileSizeHigh << 32) | attributes.nFileSizeLow;
    pInfo->ftFile = RecordTime(attributes.ftLastWriteTime);
    PropagateTimes(pInfo);
    return ERR_OK;
}

// Does the work of RefreshLocalInfo from values the folder listing supplied, without going to the
// disk again.
void CFileInfoManager::TakeListedInfo(CFileInfo* pInfo, const SourceInfo& source)
{
    pInfo->nLocalSize = source.nListedSize;
    pInfo->ftFile = RecordTime(source.ftListedWrite);
    PropagateTimes(pInfo);
}

ErrorID CFileInfoManager::RefreshRegistryExport(CFileInfo* pInfo)
{
    TRACED_OPERATION("ErrorID CFileInfoManager::RefreshRegistryExport(CFileInfo* pInfo)");
    CCritSecLock lock(m_lock);
    // The export goes to a side file named with a trailing underscore, so the previous export
    // survives an editor that fails.
    const std::string strExported = pInfo->strLocalPath + "_";
    const ErrorID nResult = ExportRegKey(pInfo->strDisplayName, strExported, m_hStop);
    if (nResult != ERR_OK)
    {
        // An editor ended half-way leaves half a file, which no later export should meet.
        DeleteFileForce(strExported);
        return nResult;
    }
    // An unchanged export leaves the ".reg" file, and with it its time, as it was: the key then
    // counts as unchanged for the next backup.
    if (FilesEqual(strExported, pInfo->strLocalPath))
        DeleteFileForce(strExported);
    else
        PutFileInPlace(pInfo->strLocalPath, strExported);
    return ERR_OK;
}

// Raises each ancestor's times to at least those of the item. A file of 10:00 lifts a folder of
// 09:00 to 10:00; a folder of 11:00 keeps its time and passes that on upwards. Times never fall
// here, even when the newest file has gone.
void CFileInfoManager::PropagateTimes(CFileInfo* pInfo)
{
    TRACED_OPERATION("void CFileInfoManager::PropagateTimes(CFileInfo* pInfo)");
    CCritSecLock lock(m_lock);
    const std::string strKey = MakeFileInfoKey(pInfo->strLocalPath);
    const std::string* pParentKey = nullptr;
    // The climb ends at the first level that has no record, even if a folder higher up has one.
    for (CFileInfo* pChild = pInfo, *pParent = FindParentOfKey(strKey, &pParentKey); pParent != nullptr;
         pChild = pParent, pParent = FindParentOfKey(*pParentKey, &pParentKey))
    {
        if (pParent->ftLastOperation.Compare(pChild->ftLastOperation, WinFileTime::LESS))
            pParent->ftLastOperation = pChild->ftLastOperation;
        if (pParent->ftFile.Compare(pChild->ftFile, WinFileTime::LESS))
            pParent->ftFile = pChild->ftFile;
    }
}

CFileInfo* CFileInfoManager::GetParent(CFileInfo* pInfo)
{
    TRACED_OPERATION("CFileInfo* CFileInfoManager::GetParent(CFileInfo* pInfo)");
    CCritSecLock lock(m_lock);
    return FindParent(pInfo);
}

CFileInfo* CFileInfoManager::FindParent(const CFileInfo* pInfo)
{
    const std::string strKey = MakeFileInfoKey(pInfo->strLocalPath);
    return FindParentOfKey(strKey);
}

// The key of a folder is its records' keys up to their last separator: the parent is found
// without going back to the path text. A drive root (c:) has no separator and so no parent.
CFileInfo* CFileInfoManager::FindParentOfKey(const std::string& strKey, const std::string** ppParentKey)
{
    const size_t nSeparator = strKey.rfind('\\');
    if (nSeparator == std::string::npos || nSeparator == 0)
        return nullptr;
    // For "c:\data\a.txt" the parent looked up is "c:\data", without the separator, as folder
    // records are keyed.
    const auto it = m_records.find(strKey.substr(0, nSeparator));
    if (it == m_records.end())
        return nullptr;
    // Points at the key inside the map, so that a climbing caller can pass it straight back in.
    // Reassigning the caller's pointer does no harm to strKey, which is bound to the string
    // itself. Without a parent the pointer is left as it was.
    if (ppParentKey != nullptr)
        *ppParentKey = &it->first;
    return &it->second;
}

ErrorID CFileInfoManager::GetRemoteFileList(const CBackupSource* pNewSource, StringList& lstFiles,
                                            StringList& lstFolders, const HostInfo& info)
{
    TRACED_OPERATION("ErrorID CFileInfoManager::GetRemoteFileList(const CBackupSource* pNewSource, StringList& lstFiles, StringList& lstFolders, const HostInfo& info)");
    CCritSecLock lock(m_lock);
    for (auto it = m_records.begin(); it != m_records.end();)
    {
        const CFileInfo& record = it->second;
        const bool bFolder = record.nType == SourceInfo::Folder;
        // Items still selected by the new source stay. With a null source nothing is kept: every
        // record is listed and the map ends up empty.
        if (pNewSource != nullptr && pNewSource->IsPathSelected(LowerPath(record.strLocalPath), bFolder))
        {
            ++it;
            continue;
        }
        (bFolder ? lstFolders : lstFiles).push_back(GetRemotePath(record, info, *this));
        // The remote path is built before this, because the record dies with its node.
        it = Erase(it);
    }
    // Sorted, a folder's path stands before the paths of its subfolders.
    lstFiles.sort();
    lstFolders.sort();
    return ERR_OK;
}

void CFileInfoManager::Clear()
{
    TRACED_OPERATION("void CFileInfoManager::Clear()");
    CCritSecLock lock(m_lock);
    // The index must be emptied along with the records whose keys it points at. The last time
    // stamp is kept.
    m_records.clear();
    m_folders.clear();
}

void CFileInfoManager::GetFolderContents(const std::string& strPath, std::vector<CFileInfo>& contents)
{
    TRACED_OPERATION("void CFileInfoManager::GetFolderContents(const std::string& strPath, std::vector<CFileInfo>& contents)");
    ListFolder(strPath, contents, [](const std::string&, const CFileInfo& record) {
        return GetAttributesAnyLength(record.strLocalPath) != INVALID_FILE_ATTRIBUTES;
    });
}

// Spares the disk look-up for each item when the caller knows already what is there. The set must
// hold keys in the form that MakeFileInfoKey gives.
void CFileInfoManager::GetFolderContents(const std::string& strPath, std::vector<CFileInfo>& contents,
                                         const std::set<std::string>& presentKeys)
{
    TRACED_OPERATION("void CFileInfoManager::GetFolderContents(const std::string& strPath, std::vector<CFileInfo>& contents, const std::set<std::string>& presentKeys)");
    ListFolder(strPath, contents, [&presentKeys](const std::string& strKey, const CFileInfo&) {
        return presentKeys.find(strKey) != presentKeys.end();
    });
}

void CFileInfoManager::ListFolder(const std::string& strPath, std::vector<CFileInfo>& contents,
                                  const PresenceTest& isPresent)
{
    CCritSecLock lock(m_lock);
    // The path is used as it comes and must have the index's form, such as "c:\data\". An unknown
    // folder adds nothing, and what the vector held before stays in it.
    const auto itFolder = m_folders.find(strPath);
    if (itFolder == m_folders.end())
        return;
    contents.reserve(contents.size() + itFolder->second.size());
    for (const std::string* pKey : itFolder->second)
    {
        // The result needs no test, because Insert and Erase keep an index entry only for a key
        // that is in the map.
        const auto it = m_records.find(*pKey);
        CFileInfo& record = it->second;
        if (!isPresent(*pKey, record))
        {
            // The folders above lose nothing with an item of which no copy was stored: the next
            // refresh forgets it, and would leave them marked.
            if (HoldsStoredCopy(it))
                SetStateWithAncestors(&record, FILE_STATE_MISSING_LOCALLY, FILE_STATE_BACKED_UP);
            else
                record.nState = FILE_STATE_MISSING_LOCALLY;
        }
        // Copied after the marking, so the caller sees the new state and may use the entry without
        // the lock.
        contents.push_back(record);
    }
}

// A folder's state is combined from its items by the refresh that ends every backup. Until then a
// folder that the run planned as wholly missing or modified has some of its items stored already.
void CFileInfoManager::MarkFoldersPartlyBackedUp(const CFileInfo* pInfo)
{
    const std::string strKey = MakeFileInfoKey(pInfo->strLocalPath);
    const std::string* pParentKey = nullptr;
    for (CFileInfo* pParent = FindParentOfKey(strKey, &pParentKey); pParent != nullptr;
         pParent = FindParentOfKey(*pParentKey, &pParentKey))
    {
        // Other states, an error for instance, are left alone, but the climb goes on past them.
        if (pParent->nState == FILE_STATE_MISSING_IN_BACKUP || pParent->nState == FILE_STATE_MODIFIED)
            pParent->nState = FILE_STATE_PARTIALLY_BACKED_UP;
    }
}

void CFileInfoManager::CombinePartlyBackedUpFolders()
{
    TRACED_OPERATION("void CFileInfoManager::CombinePartlyBackedUpFolders()");
    CCritSecLock lock(m_lock);
    // A key sorts before the keys below it: walked backwards, a folder's items are combined first.
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
    {
        CFileInfo& record = it->second;
        if (record.nType != SourceInfo::Folder || record.nState != FILE_STATE_PARTIALLY_BACKED_UP)
            continue;
        // Example: "c:\a" and "c:\a\b" are both partly backed up while all their files are stored.
        // "c:\a\b" becomes backed up first, and only then can "c:\a" follow. A result of 0 means
        // that nothing was counted, and the folder keeps its state.
        const int32_t nState = CombinedStateOfItems(it->first);
        if (nState != 0)
            record.nState = nState;
    }
}

// Counted as the refresh counts them: a folder with nothing counted in it adds nothing.
int32_t CFileInfoManager::CombinedStateOfItems(const std::string& strFolderKey) const
{
    // Folder records are keyed without the final separator, the index with it.
    const auto itFolder = m_folders.find(strFolderKey + "\\");
    if (itFolder == m_folders.end())
        return 0;
    int32_t nCombined = 0;
    for (const std::string* pKey : itFolder->second)
    {
        const auto it = m_records.find(*pKey);
        if (it == m_records.end())
            continue;
        const int32_t nState = it->second.nState;
        if (it->second.nType == SourceInfo::Folder && (nState == FILE_STATE_EMPTY || nState == FILE_STATE_REFRESHING))
            continue;
        // Zero stands for no state seen yet. Items that all agree give their common state; the
        // first one that differs settles the answer, so the rest need no look.
        if (nCombined == 0)
            nCombined = nState;
        else if (nCombined != nState)
            return FILE_STATE_PARTIALLY_BACKED_UP;
    }
    return nCombined;
}

bool CFileInfoManager::HoldsStoredCopy(FileInfoMap::const_iterator it) const
{
    // Only items other than folders prove a stored copy, as a folder's remote path is set when its
    // record is made.
    if (it->second.nType != SourceInfo::Folder)
        return !it->second.strRemotePath.empty();
    // What lies below a folder follows its key and a separator, in key order.
    const std::string strPrefix = it->first + "\\";
    // The separator in the prefix keeps a sibling such as "c:\data2" out of the range for
    // "c:\data".
    for (auto itBelow = m_records.lower_bound(strPrefix);
         itBelow != m_records.end() && itBelow->first.compare(0, strPrefix.size(), strPrefix) == 0; ++itBelow)
    {
        if (itBelow->second.nType != SourceInfo::Folder && !itBelow->second.strRemotePath.empty())
            return true;
    }
    return false;
}

// The record gets the state; each ancestor gets it too, when nOnlyFrom is -1 or its state is nOnlyFrom.
void CFileInfoManager::SetStateWithAncestors(CFileInfo* pInfo, int nState, int nOnlyFrom)
{
    pInfo->nState = nState;
    const std::string strKey = MakeFileInfoKey(pInfo->strLocalPath);
    const std::string* pParentKey = nullptr;
    for (CFileInfo* pParent = FindParentOfKey(strKey, &pParentKey); pParent != nullptr;
         pParent = FindParentOfKey(*pParentKey, &pParentKey))
    {
        // Given -1, each ancestor is overwritten. ListFolder passes the backed-up state instead,
        // so a folder marked as modified keeps its mark while a backed-up one above it still
        // changes.
        if (nOnlyFrom < 0 || pParent->nState == nOnlyFrom)
            pParent->nState = nState;
    }
}

ErrorID CFileInfoManager::LookupMissingLocallyItems()
{
    // With a test that finds nothing, each record is looked up on the disk.
    return LookupMissingLocallyItems([](const CFileInfo&) { return false; });
}

ErrorID CFileInfoManager::LookupMissingLocallyItems(const std::function<bool(const CFileInfo& record)>& isFound)
{
    TRACED_OPERATION("ErrorID CFileInfoManager::LookupMissingLocallyItems()");
    CCritSecLock lock(m_lock);
    for (auto it = m_records.begin(); it != m_records.end();)
    {
        CFileInfo& record = it->second;
        // A record that the caller vouches for costs no disk look-up.
        if (isFound(record) || GetAttributesAnyLength(record.strLocalPath) != INVALID_FILE_ATTRIBUTES)
        {
            ++it;
            continue;
        }
        // Read at once, before another call can change it. This point is reached only when the
        // attribute look-up has run and failed.
        const DWORD dwError = ::GetLastError();
        // Gone locally and never stored, the item has nothing left to restore, so its record is
        // forgotten. A folder is met before its items, and HoldsStoredCopy looks ahead to those
        // still in the map.
        if (record.nState == FILE_STATE_MISSING_IN_BACKUP || !HoldsStoredCopy(it))
        {
            it = Erase(it);
            continue;
        }
        // Denied access does not prove that the item is gone, so it counts as an error. Either
        // state overwrites that of each ancestor.
        SetStateWithAncestors(&record, dwError == ERROR_ACCESS_DENIED ? FILE_STATE_ERROR : FILE_STATE_MISSING_LOCALLY, -1);
        ++it;
    }
    return ERR_OK;
}

void CFileInfoManager::ResetBackupCounts()
{
    TRACED_OPERATION("void CFileInfoManager::ResetBackupCounts()");
    CCritSecLock lock(m_lock);
    // UpdateFileInfo adds one for each successful transfer, so the counts run from the latest
    // reset.
    for (auto& entry : m_records)
        entry.second.nBackupCount = 0;
}

// Drops the records outside the selection like GetRemoteFileList, but without reporting their
// remote paths: after this the manager no longer knows where those copies lie.
void CFileInfoManager::RemoveExcluded(const CBackupSource& source)
{
    TRACED_OPERATION("void CFileInfoManager::RemoveExcluded(const CBackupSource& source)");
    CCritSecLock lock(m_lock);
    for (auto it = m_records.begin(); it != m_records.end();)
    {
        const CFileInfo& record = it->second;
        if (source.IsPathSelected(LowerPath(record.strLocalPath), record.nType == SourceInfo::Folder))
            ++it;
        else
            it = Erase(it);
    }
}

void CFileInfoManager::GetStatistics(FileStatistics& stats)
{
    TRACED_OPERATION("void CFileInfoManager::GetStatistics(FileStatistics& stats)");
    CCritSecLock lock(m_lock);
    stats.Clear();
    for (const auto& entry : m_records)
    {
        const CFileInfo& record = entry.second;
        // Folders are left out of all counters, the total included.
        if (!IsFileOrRegistry(record))
            continue;
        ++stats[FileStatistics::ALL_FILES];
        // A state from a damaged settings file must not count outside the counters.
        if (record.nState > 0 && record.nState < FileStatistics::COUNTER_COUNT)
            ++stats[record.nState];
    }
}

void CFileInfoManager::SetSubtreeState(CFileInfo* pInfo, FileBackupState state)
{
    TRACED_OPERATION("void CFileInfoManager::SetSubtreeState(CFileInfo* pInfo, FileBackupState state)");
    CCritSecLock lock(m_lock);
    if (pInfo->nType != SourceInfo::Folder)
    {
        pInfo->nState = state;
        return;
    }
    const std::string strFolderKey = MakeFileInfoKey(pInfo->strLocalPath);
    // The prefix has no separator here, so siblings turn up in the range: "c:\data2" sorts between
    // "c:\data" and "c:\data\x". They must be skipped by the test inside the loop, not end it.
    // Folders above the given one keep their state.
    for (auto it = m_records.lower_bound(strFolderKey);
         it != m_records.end() && it->first.compare(0, strFolderKey.size(), strFolderKey) == 0; ++it)
    {
        if (IsPathWithin(strFolderKey, it->first))
            it->second.nState = state;
    }
}

std::string CFileInfoManager::GetLastTimeStamp() const
{
    CCritSecLock lock(m_lock);
    return m_strLastTimeStamp;
}

void CFileInfoManager::SetLastTimeStamp(const std::string& strName)
{
    TRACED_OPERATION("void CFileInfoManager::SetLastTimeStamp(const std::string& strName)");
    CCritSecLock lock(m_lock);
    m_strLastTimeStamp = strName;
}

size_t CFileInfoManager::GetCount() const
{
    CCritSecLock lock(m_lock);
    return m_records.size();
}

void CFileInfoManager::ForEach(const std::function<void(CFileInfo&)>& visit)
{
    TRACED_OPERATION("void CFileInfoManager::ForEach(const std::function<void(CFileInfo&)>& visit)");
    CCritSecLock lock(m_lock);
    // The visitor runs under the lock. It may change a record's fields but must not erase records,
    // and a changed local path would no longer fit the key.
    for (auto& entry : m_records)
        visit(entry.second);
}

ErrorID WriteFileInfoMap(ISerialStream64Out* pOut, int nVersion, const CFileInfoManager& manager)
{
    // Held for the whole write, so that records and time stamp belong to the same moment.
    CCritSecLock lock(manager.m_lock);
    return WriteFileInfoMap(pOut, nVersion, manager.m_records, manager.m_strLastTimeStamp);
}

ErrorID ReadFileInfoMap(ISerialStream64In* pIn, int nVersion, CFileInfoManager& manager)
{
    // Such a version has no record of files to read; the manager keeps what it has.
    if (nVersion <= 0)
        return ERR_OK;
    // Read into locals first: a failure half-way leaves the manager unchanged. The index is not
    // part of the stream, and Replace rebuilds it.
    FileInfoMap records;
    std::string strLastTimeStamp;
    const ErrorID nResult = ReadFileInfoMap(pIn, nVersion, records, strLastTimeStamp);
    if (nResult == ERR_OK)
        manager.Replace(records, strLastTimeStamp);
    return nResult;
}

std::string GetRemotePath(const CFileInfo& fileInfo, const HostInfo& info, const CFileInfoManager& manager)
{
    const char chSeparator = info.GetPathSeparator();
    std::string strPath = info.GetFolderPath();
    const std::string strTimeStamp = manager.GetLastTimeStamp();
    // With folder path "/backup/", time stamp "T1", separator "/" and record path "docs\a.txt" the
    // result is "/backup/T1/docs/a.txt". Without a time stamp that level is left out.
    if (!strTimeStamp.empty())
        strPath += strTimeStamp + chSeparator;
    strPath += fileInfo.strRemotePath;
    // Records keep the separators they were made with: a path that the log names, or that is
    // compared with another, has the destination's one.
    std::replace_if(
        strPath.begin(), strPath.end(), [](char ch) { return ch == '\\' || ch == '/'; }, chSeparator);
    return strPath;
}
