#pragma once
// CTimeStampCleanupAction: keeps the number of time-stamped version folders at the destination
// within the set's limit. It lists the destination folder, takes as versions only the folders
// whose name is exactly what the template makes of the time it parses to, and deletes the oldest
// of them with everything in them, so that the newest remain. At least one version always
// stays, and the folder of the running backup is never deleted. A link is neither a version nor
// ever emptied: it stays, named in the log, and the operation ends with errors.

#include "engine/ScriptAction.h"

#include <string>
#include <vector>

class CBackupItem;
class CTransferEngine;

class CTimeStampCleanupAction : public CScriptAction
{
public:
    // strRunningVersion: the version folder the running backup wrote into (empty: none).
    CTimeStampCleanupAction(CScriptContext* pContext, CBackupItem* pItem, const std::string& strRunningVersion = "");

    void ActionImpl(IProgressHandler* pProgress) override;

    // The version folders to delete, oldest first.
    std::vector<std::string> FindOldVersions();

private:
    void DeleteTree(const std::string& strPath, int nDepth);
    // Leaves the link as it is, says so in the log and counts it against the operation.
    void RefuseLink(const std::string& strPath);

    CBackupItem* m_pItem;
    std::string m_strRunningVersion;
};
