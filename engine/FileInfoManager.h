#pragma once
// The engine's record of every item of the backup set that it has met: one CFileInfo per folder,
// file and registry item, keyed by MakeFileInfoKey of its local path, with the name of the
// version folder that the last backup wrote into. The backup run decides from it what changed
// and records every transfer in it, the refresh recomputes the states, restore and clean-up take
// the remote paths from it, and the request thread copies records out for the GUI's folder
// listings while a worker changes it.
//
// Looking up a path and listing one folder cost O(log n) (plus the records listed): the records
// sit in a map ordered by key, and a second index holds, per folder, the keys of the records that
// lie directly in it. Both follow from the key alone, so a record's fields may be changed freely
// through the pointers handed out.
//
// Locking: every operation takes the manager's re-entrant lock. Find and UpdateLocalFileInfo hand
// out pointers into the record; a caller holds GetLock() for as long as it uses such a pointer and
// never uses one after a record may have been erased.

#include "engine/FileStatistics.h"
#include "engine/OperationType.h"
#include "foundation/CritSec.h"
#include "foundation/FileInfo.h"
#include "foundation/HostInfo.h"
#include "model/BackupSource.h"

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// "/" becomes "\", trailing separators are cut, and the path is lower-cased as the ANSI code page
// does: C:\Docs\ and c:/docs both give c:\docs, C:\ gives c:, a path of separators alone "".
std::string MakeFileInfoKey(const std::string& strPath);

class CFileInfoManager
{
public:
    CFileInfoManager() {}
    CFileInfoManager(const CFileInfoManager& other);
    // Copies the records and the last time-stamp folder name. The source is copied under its own
    // lock first and put in place under this one: the two locks are never held together.
    CFileInfoManager& operator=(const CFileInfoManager& other);
    // Takes the records over as they are, index and all; the source is left empty.
    CFileInfoManager(CFileInfoManager&& other);
    CFileInfoManager& operator=(CFileInfoManager&& other);
    bool operator==(const CFileInfoManager& other) const;

    CCritSec& GetLock() const { return m_lock; }

    CFileInfo* Find(const std::string& strPath);
    // The record of the source item, made (and for a file or registry item read from disk) when
    // absent; *pbCreated tells which. A registry item's key is exported afresh when pbCreated is
    // given. Never null.
    CFileInfo* UpdateLocalFileInfo(const SourceInfo& source, bool* pbCreated);
    // Records the end of one transfer; ERR_INVALID_ARG, changing nothing, when no record matches.
    ErrorID UpdateFileInfo(OperationType operation, const std::string& strLocalPath, FileBackupState state,
                           const std::string& strRelativePath, uint64_t nRemoteSize);
    // The first record in key order with exactly this remote path (visits every record).
    CFileInfo* FindByRemotePath(const std::string& strRelativePath);
    // Re-reads a file's size and last-write time. The size is replaced even when the time cannot
    // be read (all bits set for a missing file).
    ErrorID RefreshLocalInfo(CFileInfo* pInfo);
    // The same from what the folder listing said of the item.
    void TakeListedInfo(CFileInfo* pInfo, const SourceInfo& source);
    // Exports a registry item's key; the ".reg" file is replaced only when the content changed.
    ErrorID RefreshRegistryExport(CFileInfo* pInfo);
    // The event on which an export or import of the registry editor is given up, its program
    // ended (borrowed, may be null). It belongs to this manager, not to its records: copies and
    // moves leave it where it is.
    void SetStopEvent(HANDLE hStop) { m_hStop = hStop; }
    // Every folder above carries the newest file time and last-operation time below it.
    void PropagateTimes(CFileInfo* pInfo);
    // The record of the folder the item lies in (its key up to the last separator), or null; a
    // drive root has none.
    CFileInfo* GetParent(CFileInfo* pInfo);
    // Drops the records that the new source (null: none) no longer selects and hands back their
    // full remote paths, each list sorted; the file list may repeat a path (one archive).
    ErrorID GetRemoteFileList(const CBackupSource* pNewSource, StringList& lstFiles, StringList& lstFolders,
                              const HostInfo& info);
    void Clear();
    // Appends copies of the records that lie directly in the folder (lower-cased, ending with
    // "\"), in key order. A record whose item is gone becomes "Missing Locally", and so does every
    // "Backed Up" folder above it when a copy of it was stored.
    void GetFolderContents(const std::string& strPath, std::vector<CFileInfo>& contents);
    // The same, for a caller that has just listed the folder: presentKeys holds the keys of the
    // items found there, and a record that is not among them is the one whose item is gone. The
    // disk is not asked again for every record (ten thousand files cost most of a second so).
    void GetFolderContents(const std::string& strPath, std::vector<CFileInfo>& contents,
                           const std::set<std::string>& presentKeys);
    // Drops the records of gone items of which no copy was ever stored (never backed up, or every
    // transfer failed); marks the others, and the folders above, "Missing Locally" ("Error" when
    // access is denied).
    ErrorID LookupMissingLocallyItems();
    // The same, where the caller has just found on disk the items of the records it names.
    ErrorID LookupMissingLocallyItems(const std::function<bool(const CFileInfo& record)>& isFound);
    void ResetBackupCounts();
    void RemoveExcluded(const CBackupSource& source);
    void GetStatistics(FileStatistics& stats);
    // A backup marks the folders above each file it stores partly backed up; once it has stored
    // what it could, a marked folder whose items all share one state takes that state, as the
    // refresh after the backup finds it, so that the folders agree with the files meanwhile.
    void CombinePartlyBackedUpFolders();
    // A file or registry record gets the state; a folder record passes it to everything in and
    // below the folder.
    void SetSubtreeState(CFileInfo* pInfo, FileBackupState state);

    std::string GetLastTimeStamp() const;
    void SetLastTimeStamp(const std::string& strName);
    size_t GetCount() const;
    // Visits every record in key order under the lock.
    void ForEach(const std::function<void(CFileInfo&)>& visit);

    // The serialized form: see WriteFileInfoMap in foundation/FileInfo.h.
    friend ErrorID WriteFileInfoMap(ISerialStream64Out* pOut, int nVersion, const CFileInfoManager& manager);
    // Replaces the records only when the whole map was read; damaged input changes nothing.
    friend ErrorID ReadFileInfoMap(ISerialStream64In* pIn, int nVersion, CFileInfoManager& manager);

private:
    struct KeyLess
    {
        bool operator()(const std::string* a, const std::string* b) const { return *a < *b; }
    };
    // The keys of the records that lie directly in one folder, in key order; they point at the
    // keys of m_records, which stay in place until their record is erased.
    typedef std::set<const std::string*, KeyLess> FolderEntries;

    // These two leave locking and tracing to their callers: a pass over many records calls them
    // for every record and every folder above it.
    CFileInfo* FindRecord(const std::string& strPath);
    CFileInfo* FindParent(const CFileInfo* pInfo);
    CFileInfo* FindParentOfKey(const std::string& strKey, const std::string** ppParentKey = nullptr);
    void Replace(FileInfoMap& records, const std::string& strLastTimeStamp);
    FileInfoMap::iterator Insert(std::string&& strKey, CFileInfo&& info);
    FileInfoMap::iterator Erase(FileInfoMap::iterator it);
    void IndexRecord(const FileInfoMap::iterator& it);
    void SetStateWithAncestors(CFileInfo* pInfo, int nState, int nOnlyFrom);
    // Whether a copy of the item, or of anything below a folder, is at the destination: a file's
    // record names its copy from the first transfer of it that ended until that copy is deleted.
    bool HoldsStoredCopy(FileInfoMap::const_iterator it) const;
    void MarkFoldersPartlyBackedUp(const CFileInfo* pInfo);
    // The one state of the counted items that lie directly in a folder (given by its key): 0 with
    // none, partly backed up when two differ.
    int32_t CombinedStateOfItems(const std::string& strFolderKey) const;
    // Whether the item of a record (given with its key) is still there.
    typedef std::function<bool(const std::string& strKey, const CFileInfo& record)> PresenceTest;
    // The folder listing of both GetFolderContents; they differ only in how presence is decided.
    void ListFolder(const std::string& strPath, std::vector<CFileInfo>& contents, const PresenceTest& isPresent);

    mutable CCritSec m_lock;
    std::atomic<HANDLE> m_hStop{nullptr};
    FileInfoMap m_records;
    std::map<std::string, FolderEntries, std::less<>> m_folders;   // by the key's folder part with its "\"
    std::string m_strLastTimeStamp;                   // empty when time-stamped folders are off
};

// The full remote path of a record: the destination folder, then the last time-stamp folder
// name when there is one, then the record's remote path; every separator the destination's.
std::string GetRemotePath(const CFileInfo& fileInfo, const HostInfo& info, const CFileInfoManager& manager);

ErrorID WriteFileInfoMap(ISerialStream64Out* pOut, int nVersion, const CFileInfoManager& manager);
ErrorID ReadFileInfoMap(ISerialStream64In* pIn, int nVersion, CFileInfoManager& manager);
