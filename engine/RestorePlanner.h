#pragma once
// Restore planning: which stored file each chosen file comes from, where it goes, and the script
// that brings them back. Files of one stored archive are restored by one action.
//
// Every file is checked before it is planned: it must be in the last backup (a record that was
// never stored, or that is not in the current version's archives, cannot be restored from it),
// its restored path must lie inside the chosen folder, or be the record's own local path when
// restoring to the original places, and the stored copy it is read from must lie inside the
// destination folder. The record of files can come from a configuration downloaded from a
// destination, which can hold any text. Each file left out gets an error line.

// The script headers bring Winsock, which must come before any windows.h.
#include "engine/MainScript.h"

#include "engine/BackupItem.h"
#include "engine/OperationObserver.h"
#include "engine/RestoreAction.h"
#include "foundation/Log.h"
#include "foundation/RestoreTarget.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class CRestorePlanner
{
public:
    CRestorePlanner(CBackupItem& item, ILog* pLog);

    // "Preparing restore script...", then the list and the script for it.
    ErrorID CreateRestoreScript(CScriptContext* pContext, IOperationObserver* pObserver, const CRestoreTarget& target,
                                CMainScript*& pScript);
    // The chosen items, then (unless only files are chosen) every file of the chosen folders that
    // the last backup holds. Each file once, however often it was chosen.
    ErrorID CreateRestoreTargetList(const CRestoreTarget& target, RestoreTargetList& result);
    // Initialise, one restore action per stored file in remote-path order, uninitialise. The
    // password is the restore's own when it gives one, else the set's.
    ErrorID CreateRestoreScriptByList(CScriptContext* pContext, IOperationObserver* pObserver,
                                      const RestoreTargetList& lst, const CRestoreTarget& target,
                                      CMainScript*& pScript);
    // The folder roots (as given) of a set archive, whose names its entries carry; else empty.
    void GetRootFolders(StringList& lstFolders) const;

    // The files that the script is to restore, and the number left out with an error line.
    const std::vector<std::string>& GetPlannedFiles() const { return m_lstPlanned; }
    // The folders that the planned files go to.
    const std::set<std::string>& GetTargetFolders() const { return m_targetFolders; }
    int GetLeftOutCount() const { return m_nLeftOut; }
    // The keys of the planned files that go back to their own places (their restored path is the
    // record's local path): only these may update their records and be imported.
    const std::set<std::string>& GetInPlaceKeys() const { return m_inPlace; }

private:
    void AddRecord(const CRestoreTarget& target, const CFileInfo& record, RestoreTargetList& result);
    bool IsSafeRestorePath(const CRestoreTarget& target, const CFileInfo& record, const std::string& strFolder) const;
    void LeaveOut(const std::string& strText, ErrorID nCode = ERR_OK);

    CBackupItem& m_item;
    ILog* m_pLog;
    std::map<std::string, bool> m_added;   // record keys already planned
    std::vector<std::string> m_lstPlanned;
    std::set<std::string> m_targetFolders;
    std::set<std::string> m_inPlace;
    int m_nLeftOut;
};
