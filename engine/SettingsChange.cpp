/*
 * Compares the present and the next configuration of a set and decides what happens to the stored
 * copies and their records. DecideSettingsChange tests the place first, then the remote names,
 * then source and password, and the first two end the decision. It only fills in a SettingsChange;
 * ResetRecordForUpload is a separate step that changes the record itself.
 */
#include "engine/SettingsChange.h"

#include "model/SourceInfo.h"

namespace
{
const int32_t NAMING_OPTIONS =
    BACKUP_ZIP_FILES | BACKUP_ZIP_FOLDERS | BACKUP_ENCRYPT | BACKUP_SINGLE_ARCHIVE | BACKUP_TIME_STAMPED;
} // namespace

bool IsSameDestination(const HostInfo& a, const HostInfo& b)
{
    return a.nProtocol == b.nProtocol && a.strHost == b.strHost && a.nPort == b.nPort && a.strUser == b.strUser &&
           a.strFolder == b.strFolder;
}

bool ChangesRemoteNames(const CBackupConfig& a, const CBackupConfig& b)
{
    // Only the naming bits are compared, so a change in any other option does not count as a new
    // layout.
    if ((a.nOptions & NAMING_OPTIONS) != (b.nOptions & NAMING_OPTIONS))
        return true;
    // The template names the version folders only while they are on.
    return a.HasOption(BACKUP_TIME_STAMPED) && a.timeStamp.strTemplate != b.timeStamp.strTemplate;
}

bool ChangesKey(const CBackupConfig& a, const CBackupConfig& b)
{
    // Switching encryption on or off is not reported here, because BACKUP_ENCRYPT is among the
    // naming options and ChangesRemoteNames catches it.
    return a.HasOption(BACKUP_ENCRYPT) && b.HasOption(BACKUP_ENCRYPT) && a.strPassword != b.strPassword;
}

SettingsChange DecideSettingsChange(const CStaticProperties& present, const CStaticProperties& next, bool bCleanup)
{
    SettingsChange change;
    if (!IsSameDestination(present.host, next.host))
    {
        if (bCleanup)
        {
            change.nCleanup = SettingsChange::CLEANUP_EVERYTHING;
            change.bAfterBackup = true;
            change.bResetRecord = true;
        }
        else
        {
            change.bClearRecord = true;
        }
        // A new place settles the matter: changed names, source or password add nothing, since the
        // record is reset or emptied anyway.
        return change;
    }
    if (ChangesRemoteNames(present.config, next.config))
    {
        change.nCleanup = SettingsChange::CLEANUP_EVERYTHING;
        change.bAfterBackup = true;
        change.bResetRecord = true;
        return change;
    }
    // This clean-up does not wait for a backup, and it can be combined with the reset below when
    // source and password change together.
    if (present.source != next.source)
        change.nCleanup = SettingsChange::CLEANUP_DROPPED;
    // Copies under two keys would leave no password that restores the whole set.
    change.bResetRecord = ChangesKey(present.config, next.config);
    return change;
}

bool HoldsStoredCopies(CFileInfoManager& record)
{
    bool bHolds = false;
    // Folder records are passed over, so a record that holds nothing but folders counts as holding
    // no copies.
    record.ForEach(
        [&](CFileInfo& info) { bHolds = bHolds || (info.nType != SourceInfo::Folder && !info.strRemotePath.empty()); });
    return bHolds;
}

void ResetRecordForUpload(CFileInfoManager& record)
{
    record.ForEach([](CFileInfo& info) {
        info.strRemotePath.clear();
        info.nRemoteSize = 0;
        info.nState = FILE_STATE_MISSING_IN_BACKUP;
    });
    record.SetLastTimeStamp(std::string());
}
