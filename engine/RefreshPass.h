#pragma once
// CRefreshPass: recomputes the state of every item of the set from the disk and the record of
// backed-up files (a refresh) and, when verifying, from the stored copies at the destination as
// well. A folder shows the common state of its counted children ("Partially Backed Up" as soon
// as two differ, "Empty" with none) and the sum of their sizes.
//
// Records are looked up again by path for every use rather than held across calls: the request
// thread may change the record (the GUI lists folders) while the pass runs.

#include "engine/BackupItem.h"
#include "engine/BackupPlanner.h"
#include "engine/BasicProgressControl.h"
#include "engine/ManagerRecords.h"
#include "engine/ScriptContext.h"
#include "foundation/Log.h"

#include <atomic>
#include <string>
#include <vector>

class CRefreshPass
{
public:
    // The stop flag is read between items; a stop ends the pass without an error.
    CRefreshPass(CBackupItem& item, const CBackupFilter& filter, ILog* pLog, const std::atomic<bool>& bStop);

    // The whole refresh or verification with its headline, summary and result lines.
    ErrorID Run(CBasicProgressControl* pProgress, bool bValidate);
    // The pass over a list of items whose parent record is pParent (null for the roots).
    ErrorID RefreshByList(const SourceList& lst, CFileInfo* pParent);
    // The folders whose files the backup just before looked at (null: none).
    void SetLookedAtFolders(const CLookedAtFolders* pLookedAt) { m_pLookedAt = pLookedAt; }
    // Where a verification keeps its connection while it lives (null: nowhere): the operation's
    // stop closes the engine held there, also while it logs in.
    void SetEngineHolder(CScriptContext* pContext) { m_pEngineHolder = pContext; }

private:
    // What the counted items of one list add to their parent.
    struct Combined
    {
        uint64_t nSize = 0;
        int32_t nState = 0;   // 0 while nothing was counted
        void Add(uint64_t nItemSize, int32_t nItemState);
    };

    // bLookedAt: the files were opened by the backup's change test moments ago.
    ErrorID RefreshList(const SourceList& lst, Combined& parent, bool bLookedAt);
    void NoteFound(const CFileInfo* pRecord);
    ErrorID RefreshFolder(const SourceInfo& folder, Combined& parent);
    // The verification's connection: made, held where the stop finds it, and connected; a stop
    // before or during the login leaves the pass undone without an error.
    ErrorID ConnectVerifier(CTransferEngine& verifier);
    void ReleaseVerifier(CTransferEngine& verifier);
    // Stores the counts, logs the summary and returns the count of items in error.
    int WriteSummary(CBasicProgressControl* pProgress, const char* pszName, ErrorID nResult);

    CBackupItem& m_item;
    const CBackupFilter& m_filter;
    ILog* m_pLog;
    const std::atomic<bool>& m_bStop;
    CManagerRecords m_records;
    CBackupPlanner m_planner;
    const CLookedAtFolders* m_pLookedAt;
    CScriptContext* m_pEngineHolder = nullptr;
    // The records whose items this pass found on disk: the look for missing items needs to ask
    // the disk only about the others. Only compared, never followed: no record is erased while
    // the pass runs. A sorted array, not a hashed set: one pointer a file instead of a node each,
    // at a hundred thousand files several megabytes.
    std::vector<const CFileInfo*> m_found;
};
