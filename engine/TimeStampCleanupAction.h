#pragma once
// CTimeStampCleanupAction: keeps the number of time-stamped version folders at the destination
// within the set's limit. It lists the destination folder, takes as versions only the folders
// whose name is exactly what the template makes of the time it parses to and that hold the set's
// own settings copy (its identity), and deletes the oldest of them with everything in them, so
// that the newest remain. A folder named like a version without that copy is somebody else's: it
// stays, named in the log, and is no error. At least one version always
// stays, and the folder of the running backup is never deleted. A link is neither a version nor
// ever emptied, nor is a folder that cannot be listed: it stays, named in the log, and the operation
// ends with errors.

#include "engine/ScriptAction.h"
#include "foundation/TimeStamp.h"

#include <string>
#include <vector>

class CBackupItem;
class CTransferEngine;

// The name is exactly what the template makes of the time it parses to (filled in).
bool IsVersionName(const std::string& strTemplate, const std::string& strName, CTimeStamp& time);

class CTimeStampCleanupAction : public CScriptAction
{
public:
    // strRunningVersion: the version folder the running backup wrote into (empty: none).
    CTimeStampCleanupAction(CScriptContext* pContext, CBackupItem* pItem, const std::string& strRunningVersion = "");

    void ActionImpl(IProgressHandler* pProgress) override;

    // The version folders to delete, oldest first.
    std::vector<std::string> FindOldVersions();

private:
    // The folder (ending with a separator) holds the settings copy that this set wrote there.
    bool IsOwnVersion(const std::string& strVersionFolder);
    void LeaveForeignFolder(const std::string& strPath);
    void DeleteTree(const std::string& strPath, int nDepth);
    // Leaves the link as it is, says so in the log and counts it against the operation.
    void RefuseLink(const std::string& strPath);
    // Leaves a folder that cannot be listed as it is, says so in the log and counts it against
    // the operation.
    void RefuseUnlisted(const std::string& strPath, ErrorID nError);

    CBackupItem* m_pItem;
    std::string m_strRunningVersion;
};
