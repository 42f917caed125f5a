#pragma once
// CRestoreRecorder: takes the outcome of every restored file. A file restored to its own place
// updates its record (it is the stored version again), and a registry item's ".reg" file is
// imported into the registry. A file restored into another folder leaves the record and the
// registry alone: the original is untouched, so its record must keep telling whether it still
// needs a backup.

#include "engine/BackupItem.h"
#include "engine/OperationObserver.h"
#include "foundation/Log.h"

#include <map>
#include <string>
#include <vector>

class CRestoreRecorder : public IOperationObserver
{
public:
    CRestoreRecorder(CBackupItem& item, ILog* pLog, bool bInPlace);

    void OnOperationCompleted(OperationType op, ActionStateID state, const std::string& strLocalFile,
                              const std::string& strRemoteFile, uint64_t nRemoteFileSize) override;

    // Logs each of the planned files that was not restored and returns their number.
    int ReportNotRestored(const std::vector<std::string>& lstPlanned);

private:
    CBackupItem& m_item;
    ILog* m_pLog;
    bool m_bInPlace;
    std::map<std::string, bool> m_restored;   // record key -> restored
};
