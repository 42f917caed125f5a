/*
 * Adapts CFileInfoManager to the IBackupRecords interface by forwarding each call, and keeps no
 * records of its own.
 */
#pragma once
// Backup planning's view of the engine's record of backed-up files.

#include "engine/BackupRecords.h"
#include "engine/FileInfoManager.h"

class CManagerRecords : public IBackupRecords
{
public:
    explicit CManagerRecords(CFileInfoManager& manager) : m_manager(manager) {}

    CCritSec& GetLock() override { return m_manager.GetLock(); }
    CFileInfo* Find(const std::string& strPath) override { return m_manager.Find(strPath); }
    CFileInfo* UpdateLocalFileInfo(const SourceInfo& source, bool* pbCreated) override
    {
        return m_manager.UpdateLocalFileInfo(source, pbCreated);
    }

private:
    // Not owned: the manager must outlive this object.
    CFileInfoManager& m_manager;
};
