#pragma once
// CCleanupOperation: deletes at the destination what a new selection dropped from the set. It is
// made when the set's properties change (the dropped records leave the record of files at once)
// and run later by a worker, with a script, a context and a progress account of its own.

// The script headers bring Winsock, which must come before any windows.h.
#include "engine/MainScript.h"

#include "engine/BackupItem.h"
#include "engine/BasicProgressControl.h"
#include "engine/DelayedAction.h"
#include "engine/ScriptContext.h"

#include <string>

class CCleanupOperation : public IDelayedAction
{
public:
    explicit CCleanupOperation(const std::string& strName);
    // Releases the script and closes a connection that a stopped run left open.
    ~CCleanupOperation() override;
    CCleanupOperation(const CCleanupOperation&) = delete;
    CCleanupOperation& operator=(const CCleanupOperation&) = delete;

    // Runs the script once: only a connection that fails makes the result an error.
    ErrorID Execute(ILog* pLog) override;

    CScriptContext& GetContext() { return m_context; }
    // Takes over the caller's reference.
    void SetScript(CMainScript* pScript);
    const std::string& GetName() const { return m_strName; }
    // Where the script's check of the place says whether the set's own copy lies there.
    bool& OwnCopyFound() { return m_bOwnCopy; }

private:
    CScriptContext m_context;
    CBasicProgressControl m_progress;
    CMainScript* m_pScript;
    std::string m_strName;
    bool m_bOwnCopy = false;
};

// The clean-up of what pNewSource (null: everything) no longer selects: the dropped records
// leave the item's record now and their stored files and folders are deleted when the operation
// runs, only where the set's own settings copy lies (and, for records the set came with, lay
// before the set wrote there). Files of the set that stay but shared a deleted archive with a dropped one are marked
// "Missing in Backup", so that the next backup stores them again.
ErrorID CreateCleanupOperation(CBackupItem& item, const CBackupSource* pNewSource, IDelayedAction*& pAction);
