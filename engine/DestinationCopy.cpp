/*
 * Writes a backup item's settings to a stream without their passwords, and reads such a record
 * back from a remote path to settle whose it is. FindSettingsCopyOwner first asks whether a file
 * is there and then leaves the decision to ReadOwnSettingsCopy, which downloads, parses and
 * compares identities.
 */
#include "engine/DestinationCopy.h"

#include "foundation/ConfigContainer.h"
#include "foundation/ProcessTempFolder.h"
#include "foundation/TempFile.h"
#include "transfer/TransferEngineInterface.h"

#include <utility>

void BlankSecrets(CStaticProperties& props)
{
    props.host.strPassword.clear();
    props.host.strPassphrase.clear();
    props.actions.notification.strPassword.clear();
}

ErrorID WriteDestinationCopy(ISerialStream64Out* pFile, const CBackupItem& item)
{
    // Only the settings are duplicated, so that blanking them leaves the live item's passwords
    // alone.
    CStaticProperties props = item.props;
    BlankSecrets(props);
    return WriteConfigContainer(pFile, [&](ISerialStream64Out* p, int v) {
        return WriteSettingsRecord(p, v, props, item.fileInfo, item.stLastRun, item.strIdentity);
    });
}

bool IsOwnSettingsCopy(ITransferEngine& engine, const std::string& strRemotePath, const std::string& strIdentity)
{
    CBackupItem copy;
    return ReadOwnSettingsCopy(engine, strRemotePath, strIdentity, copy);
}

bool ReadOwnSettingsCopy(ITransferEngine& engine, const std::string& strRemotePath, const std::string& strIdentity,
                         CBackupItem& copy)
{
    // Without this test an empty identity would match a copy that has none either.
    if (strIdentity.empty())
        return false;
    // Fetched under a fresh name in the process's own folder: another set may be reading its
    // own copy at the same time.
    CProcessTempFolder folder;
    CTempFile local;
    if (local.CreateIn(folder.GetPath(), "vkd") != ERR_OK ||
        engine.DownloadFile(nullptr, local.GetPath(), strRemotePath) != ERR_OK)
        return false;
    // The copy is filled before the identities are compared, so its content counts only when the
    // result is true.
    return LoadSettingsFile(local.GetPath(), copy) == ERR_OK && copy.strIdentity == strIdentity;
}

SettingsCopyOwner FindSettingsCopyOwner(ITransferEngine& engine, const std::string& strRemotePath,
                                        const std::string& strIdentity, CBackupItem* pCopy)
{
    CFTPListing::FileInfo info;
    if (engine.GetFileInfo(strRemotePath, info) != ERR_OK)
        return COPY_ABSENT;
    // Read into a local first: the caller's item stays untouched unless the copy is the set's own.
    CBackupItem copy;
    if (!ReadOwnSettingsCopy(engine, strRemotePath, strIdentity, copy))
        return COPY_OTHER;
    if (pCopy != nullptr)
        *pCopy = std::move(copy);
    return COPY_OWN;
}
