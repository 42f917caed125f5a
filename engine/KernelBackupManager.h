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
    // The manager has no refresh and no restore yet: both fail and leave the state alone.
    ErrorID Refresh(ILog&, CBasicProgressControl&, CBackupItem&, const CBackupFilter&, bool) override
    {
        return ERR_NOT_IMPLEMENTED;
    }
    ErrorID Restore(ILog&, CBasicProgressControl&, CBackupItem&, const CRestoreTarget&) override
    {
        return ERR_NOT_IMPLEMENTED;
    }
    ErrorID Stop() override { return m_manager.Stop(); }

private:
    CBackupManager m_manager;
};
