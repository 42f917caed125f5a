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
// held a backup. So the clean-up deletes only at a place whose settings copy carries the set's
// identity, and, for records the set came with, only where that copy lay before the set first
// wrote there; each deletion is named in the log. A place that never held anything of the set
// (no record names a stored file) needs no clean-up.

#include "engine/BackupItem.h"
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
    bool IsEmpty() const { return m_files.empty() && m_folders.empty(); }

    const std::vector<std::string>& GetFiles() const { return m_files; }
    const std::vector<std::string>& GetFolders() const { return m_folders; }
    const HostInfo& GetHost() const { return m_host; }

private:
    // The place holds what the listed records name as the set's: see m_bRecordsProved.
    bool IsProvedPlace(CTransferEngine& engine, CBackupItem& present);
    // The first failure; each failure is counted and each deletion named in the log.
    ErrorID DeleteCopies(ILog& log, CTransferEngine& engine, const std::vector<std::string>& files,
                         const std::vector<std::string>& folders);

    HostInfo m_host;
    std::vector<std::string> m_files;
    std::vector<std::string> m_folders;   // deepest first
    bool m_bWaitsForBackup;
    // The set's identity and where its settings copy lies at the old place.
    std::string m_strIdentity;
    std::string m_strOwnCopy;
    // The records named what the set had stored at the place: it had looked there before it
    // wrote there since it was taken in. Otherwise they are records it came with, which count only
    // where its own copy lay before it wrote there.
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
