/*
 * Passes every operation on to one CBackupManager and returns its result unchanged. The log and
 * progress references become pointers on the way, so the manager never gets null for them from
 * here.
 */
#pragma once
// The kernel's long operations as the backup manager runs them.

// The manager's headers bring Winsock, which must come before any windows.h.
#include "engine/BackupManager.h"

#include "engine/KernelManager.h"

class CKernelBackupManager : public IKernelManager
{
public:
    ErrorID RunBackup(ILog& log, CBasicProgressControl& progress, CBackupItem& item,
                      const CBackupFilter& filter) override
    {
        return m_manager.RunBackup(&log, &progress, item, filter);
    }
    ErrorID Refresh(ILog& log, CBasicProgressControl& progress, CBackupItem& item, const CBackupFilter& filter,
                    bool bValidate) override
    {
        return m_manager.Refresh(&log, &progress, item, filter, bValidate);
    }
    ErrorID Restore(ILog& log, CBasicProgressControl& progress, CBackupItem& item,
                    const CRestoreTarget& target) override
    {
        return m_manager.Restore(&log, &progress, item, target);
    }
    // Has to go to the same manager object that runs the operation, since a stop given to another
    // one would not reach it.
    ErrorID Stop() override { return m_manager.Stop(); }
    void SetRecordKeeper(std::function<void()> keepRecords) override
    {
        // The callback arrives by value and is moved on, which spares a second copy of whatever it
        // captured.
        m_manager.SetRecordKeeper(std::move(keepRecords));
    }
    void SetCleanupRunner(std::function<int(ILog& log, bool bWholeSetStored)> runCleanup) override
    {
        m_manager.SetCleanupRunner(std::move(runCleanup));
    }

private:
    // Held by value, so the callbacks set above and the operations that follow share one manager
    // for the life of this object.
    CBackupManager m_manager;
};
