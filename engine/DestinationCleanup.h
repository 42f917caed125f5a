#pragma once
// A clean-up at a destination that a change of the configuration leaves to the next worker: the
// remote copies of records that the set no longer holds, or of every record when the set moved
// to another place or layout.
//
// The list is taken when the configuration changes, from the record and destination of that
// moment, so it still finds the old copies after the record has been changed. At execution a
// path that the set's present record still refers to is never deleted: a user who changes a
// setting and changes it back before a backup must not lose the copies just written again.
//
// A record's remote name says where the set put a copy only when the set itself wrote it there:
// a configuration brought in from elsewhere may name the user's own files at a folder that never
// held a backup, and its identity may be copied from any export. So the clean-up deletes only at a
// place whose settings copy carries the set's identity, and a record the set came with only as far
// as that copy lists it as stored: the stored name, with the item and the stored size for a file
// (the first backup at a place drops the records its copy there does not list, so a set that
// backed up there holds no others). Each deletion, and each copy left because the settings copy
// does not list it, is named in the log. A place that never held
// anything of the set (no record names a stored file) needs no clean-up. Once everything of a set
// that left the place is gone from there, so is its settings copy, and an emptied version folder.

#include "engine/BackupItem.h"
#include "engine/ListedCopies.h"
#include "foundation/CritSec.h"
#include "foundation/ErrorID.h"
#include "foundation/HostInfo.h"
#include "foundation/Log.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CTransferEngine;

// True for the results of a clean-up that refused a path (outside the destination folder, or
// through a link below it).
inline bool IsRefusedPath(ErrorID nResult)
{
    return nResult == ERR_OUTSIDE_DESTINATION || nResult == ERR_LINK_IN_DESTINATION;
}

class IPendingCleanup
{
public:
    virtual ~IPendingCleanup() {}
    // Deletes at the old destination; present is the set as it is now. A path outside the
    // destination folder is not deleted, and the result is then ERR_OUTSIDE_DESTINATION; nor is
    // one through a link below it, ERR_LINK_IN_DESTINATION.
    virtual ErrorID Execute(ILog& log, CBackupItem& present) = 0;
    // The deletions of the last Execute that failed or were refused, and a connection that
    // failed: what the operation that ran the clean-up counts among its errors.
    virtual int GetFailureCount() const = 0;
    // True when the old copy must stay until a backup of the whole set in the new place or layout
    // has succeeded: deleting it earlier would leave the user without any complete copy.
    virtual bool WaitsForBackup() const = 0;
    // The user's stop, from another thread while Execute runs: the connection it works on is
    // closed, so no wait on the server outlasts the stop, and no further deletion starts.
    virtual void Stop() {}
    // The clean-up is dropped unrun (the set that asked for it was replaced): the log says what
    // stays at the old place.
    virtual void LogDropped(ILog& log) const = 0;
};

class CDestinationCleanup : public IPendingCleanup
{
public:
    // The copies of the item's records that the new source drops (every record when pNewSource is
    // null), at the item's present destination.
    CDestinationCleanup(CBackupItem& item, const CBackupSource* pNewSource, bool bWaitsForBackup);

    ErrorID Execute(ILog& log, CBackupItem& present) override;
    int GetFailureCount() const override { return m_nFailures; }
    bool WaitsForBackup() const override { return m_bWaitsForBackup; }
    void Stop() override;
    void LogDropped(ILog& log) const override;
    bool IsEmpty() const { return m_files.empty() && m_folders.empty(); }

    const std::vector<std::string>& GetFiles() const { return m_files; }
    const std::vector<std::string>& GetFolders() const { return m_folders; }
    const HostInfo& GetHost() const { return m_host; }

private:
    // The place holds the set's own settings copy: see m_bRecordsProved. The first look at a
    // place keeps which of the claims of records brought in the copy there listed.
    bool IsProvedPlace(CTransferEngine& engine, CBackupItem& present);
    // Drops the paths that the set's copy did not list when the set first looked at the place;
    // names each file so left in the log.
    void LeaveUnproved(ILog& log, const CBackupItem& present, std::vector<std::string>& files,
                       std::vector<std::string>& folders);
    // The settings copy, and the version folder that held it, once nothing else of the set is there.
    void DeleteSettingsCopy(ILog& log, CTransferEngine& engine);
    // The old settings copy is the one the present set keeps up to date.
    bool IsPresentCopy(const CBackupItem& present) const;
    // The first failure; each failure is counted and each deletion named in the log.
    ErrorID DeleteCopies(ILog& log, CTransferEngine& engine, const std::vector<std::string>& files,
                         const std::vector<std::string>& folders);

    HostInfo m_host;
    std::vector<std::string> m_files;
    std::vector<std::string> m_folders;   // deepest first
    // Every record of the set at the place: once they are gone, its settings copy can go too.
    bool m_bEverything;
    bool m_bWaitsForBackup;
    // The set's identity and where its settings copy lies at the old place.
    std::string m_strIdentity;
    std::string m_strOwnCopy;
    // The records named what the set had stored at the place: it had looked there before it
    // wrote there since it was taken in, and every record it came with that the settings copy
    // there did not list lost its copy then. Otherwise they are records it came with, which count
    // only where its own copy lay before it wrote there, and only as far as that copy lists them.
    bool m_bRecordsProved;
    int m_nFailures = 0;
    // Makes the engine of Execute known to Stop for as long as it lives.
    class CRunningEngine
    {
    public:
        CRunningEngine(CDestinationCleanup& cleanup, CTransferEngine& engine);
        ~CRunningEngine();

    private:
        CDestinationCleanup& m_cleanup;
    };
    // The connection of a running Execute, which Stop closes.
    CCritSec m_stopLock;
    CTransferEngine* m_pRunning = nullptr;
    std::atomic<bool> m_bStopped{false};
};

// The full remote paths of the item's records that have been backed up, lower-cased, as a sorted
// list (for look-ups).
std::vector<std::string> GetBackedUpRemotePaths(CBackupItem& item);
