#pragma once
// What the kernel asks of the backup manager: the long operations that its workers run, the stop
// request. The kernel owns
// one manager for its whole life; tests hand in one of their own.

#include "engine/BackupItem.h"
#include "engine/BasicProgressControl.h"
#include "foundation/ErrorID.h"
#include "foundation/Log.h"
#include "foundation/RestoreTarget.h"
#include "model/BackupSource.h"

#include <functional>
#include <memory>

class IKernelManager
{
public:
    virtual ~IKernelManager() {}
    // The backup of the filtered set; the progress shows its state and outcome.
    virtual ErrorID RunBackup(ILog& log, CBasicProgressControl& progress, CBackupItem& item,
                              const CBackupFilter& filter) = 0;
    virtual ErrorID Refresh(ILog& log, CBasicProgressControl& progress, CBackupItem& item,
                            const CBackupFilter& filter, bool bValidate) = 0;
    virtual ErrorID Restore(ILog& log, CBasicProgressControl& progress, CBackupItem& item,
                            const CRestoreTarget& target) = 0;
    // Asks the running operation to stop; callable from any thread.
    virtual ErrorID Stop() = 0;
    // What a backup calls, on its worker, once its transfers are done and before the copy of the
    // set's records leaves for the destination: the kernel keeps the records first, so that its
    // own are never behind the copy there.
    virtual void SetRecordKeeper(std::function<void()> keepRecords) { (void)keepRecords; }
    // What a backup runs, on its worker, of the clean-up that a change of the set left pending:
    // once as it starts (bWholeSetStored false), and once the whole set is stored at the
    // destination (true), before the backup's result is written. It returns the number of
    // deletions that failed or were refused, which the backup counts among its errors.
    virtual void SetCleanupRunner(std::function<int(ILog& log, bool bWholeSetStored)> runCleanup)
    {
        (void)runCleanup;
    }
};
