/*
 * Walks the set's sources depth first, lets the planner set each file's state, and builds folder
 * sizes and states from the bottom up. Run frames the walk: it connects the verifier when asked,
 * refreshes the roots, looks for records whose items are gone, takes the verifier down and writes
 * the summary. Files report through their records, which are read back under the record lock, and
 * the items found on disk gather in m_found for the look that follows the walk.
 */
#include "engine/RefreshPass.h"

#include "foundation/Tracer.h"
#include "transfer/TransferEngine.h"

#include <algorithm>
#include <functional>
#include <memory>

// The first counted state is taken over, an equal one keeps it and a different one makes it
// partial. Partial then stays: backed up, modified, modified gives partially backed up at the
// second item and no later item changes that.
void CRefreshPass::Combined::Add(uint64_t nItemSize, int32_t nItemState)
{
    nSize += nItemSize;
    if (nState == 0)
        nState = nItemState;
    else if (nState != nItemState)
        nState = FILE_STATE_PARTIALLY_BACKED_UP;
}

// The planner is built on m_records, so m_records must stay declared before m_planner in the
// class: members are initialised in the order of their declaration.
CRefreshPass::CRefreshPass(CBackupItem& item, const CBackupFilter& filter, ILog* pLog, const std::atomic<bool>& bStop)
    : m_item(item),
      m_filter(filter),
      m_pLog(pLog),
      m_bStop(bStop),
      m_records(item.fileInfo),
      m_planner(m_records, item.props, filter, pLog),
      m_pLookedAt(nullptr)
{
}

ErrorID CRefreshPass::Run(CBasicProgressControl* pProgress, bool bValidate)
{
    TRACED_OPERATION("ErrorID CRefreshPass::Run(CBasicProgressControl* pProgress, bool bValidate)");
    const char* pszName = bValidate ? "Verification" : "Refresh";
    if (m_pLog != nullptr)
        m_pLog->Separator(LOG_SEPARATOR_LINE);
    if (pProgress != nullptr)
        pProgress->Begin(bValidate ? OPERATION_VERIFY : OPERATION_REFRESH);
    if (m_pLog != nullptr)
        m_pLog->LogFormat(LOG_CATEGORY_HEADLINE, 0, "%s started.", pszName);

    ErrorID nResult = ERR_OK;
    std::unique_ptr<CTransferEngine> pVerifier;
    if (bValidate)
    {
        pVerifier.reset(new CTransferEngine());
        nResult = ConnectVerifier(*pVerifier);
        m_planner.SetVerificationEngine(pVerifier.get(), m_item.fileInfo.GetLastTimeStamp());
    }
    m_planner.ClearRemoteChecks();
    if (nResult == ERR_OK)
    {
        SourceList lstRoots;
        nResult = m_item.props.source.GetRoots(lstRoots);
        if (nResult == ERR_OK)
            nResult = RefreshByList(lstRoots, nullptr);
        // std::less gives a total order even for pointers into different allocations, which a
        // plain < does not promise. The sort and the search below must use the same order.
        const std::less<const CFileInfo*> order;
        std::sort(m_found.begin(), m_found.end(), order);
        // A record absent from m_found is not yet known to be missing: after a stop the list holds
        // only what the walk reached, and files in error are left out on purpose.
        if (nResult == ERR_OK)
            nResult = m_item.fileInfo.LookupMissingLocallyItems([this, &order](const CFileInfo& record) {
                return std::binary_search(m_found.begin(), m_found.end(), &record, order);
            });
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity for the life of the pass.
        std::vector<const CFileInfo*>().swap(m_found);
    }
    if (pVerifier)
    {
        // The order matters: the holder lets go of the engine before it is closed and destroyed,
        // or a stop arriving late would reach a dead object. The planner's pointer is cleared
        // before the reset for the same reason.
        ReleaseVerifier(*pVerifier);
        pVerifier->Close();
        m_planner.SetVerificationEngine(nullptr, std::string());
        pVerifier.reset();
    }
    m_planner.ClearRemoteChecks();
    const int nErrorsFound = WriteSummary(pProgress, pszName, nResult);
    // The state and text that the program shows say what the log says: a pass that found items
    // in error did not end "with no errors".
    if (pProgress != nullptr)
        pProgress->End(nResult == ERR_OK && nErrorsFound > 0 ? ERR_UNSPECIFIED : nResult);
    if (m_pLog != nullptr)
        m_pLog->Separator(LOG_SEPARATOR_LINE | LOG_SEPARATOR_END);
    // The caller gets the result of the pass itself: with three items in error and no other
    // failure, the progress ended with ERR_UNSPECIFIED but this is still ERR_OK.
    return nResult;
}

ErrorID CRefreshPass::ConnectVerifier(CTransferEngine& verifier)
{
    if (m_pEngineHolder != nullptr)
    {
        // The lock covers only the handing over, not the login below, so a stop can take it and
        // close the engine while Create is still running.
        CCritSecLock lock(m_pEngineHolder->engineLock);
        m_pEngineHolder->pEngine = &verifier;
    }
    // Closing an engine that has not begun to connect ends nothing: a stop that came first is
    // seen here.
    if (m_bStop)
        return ERR_OK;
    const ErrorID nResult = verifier.Create(m_pLog, m_item.props.host);
    // The stop closed the connection under the login: that is no failure of the pass.
    return m_bStop ? ERR_OK : nResult;
}

void CRefreshPass::ReleaseVerifier(CTransferEngine& verifier)
{
    if (m_pEngineHolder == nullptr)
        return;
    CCritSecLock lock(m_pEngineHolder->engineLock);
    // Only this verifier's own entry is cleared; another engine held there stays.
    if (m_pEngineHolder->pEngine == &verifier)
        m_pEngineHolder->pEngine = nullptr;
}

int CRefreshPass::WriteSummary(CBasicProgressControl* pProgress, const char* pszName, ErrorID nResult)
{
    FileStatistics stats;
    m_item.fileInfo.GetStatistics(stats);
    // The progress gets its counts even when there is no log.
    if (pProgress != nullptr)
        pProgress->SetStatistics(stats);
    if (m_pLog == nullptr)
        return stats[FILE_STATE_ERROR];
    m_pLog->Log(LOG_CATEGORY_SUMMARY, "SUMMARY:");
    if (stats[FILE_STATE_BACKED_UP] == stats[FileStatistics::ALL_FILES])
        m_pLog->Log(LOG_CATEGORY_SUMMARY, "All files are identical.");
    else
    {
        // Locally missing files are mentioned only when nothing is modified or missing in the
        // backup: with 2 modified and 3 locally missing, the log has just the line for the 2.
        const int nModified = stats[FILE_STATE_MODIFIED] + stats[FILE_STATE_MISSING_IN_BACKUP];
        if (nModified >= 1)
            m_pLog->LogFormat(LOG_CATEGORY_MODIFIED, 0, "%d files modified or missing.", nModified);
        else if (stats[FILE_STATE_MISSING_LOCALLY] > 0)
            m_pLog->LogFormat(LOG_CATEGORY_LOCALLY_MISSING, 0, "%d files are locally missing.",
                              stats[FILE_STATE_MISSING_LOCALLY]);
    }
    if (stats[FILE_STATE_ERROR] > 0)
        m_pLog->LogFormat(LOG_CATEGORY_ERRORS_FOUND, 0, "%d errors found.", stats[FILE_STATE_ERROR]);
    m_pLog->LogFormat(LOG_CATEGORY_SUMMARY, 0, "Total files in backup set: %d.", stats[FileStatistics::ALL_FILES]);
    m_pLog->LogFormat(LOG_CATEGORY_HEADLINE, nResult, "%s %s", pszName, nResult != ERR_OK ? "failed" : "finished");
    return stats[FILE_STATE_ERROR];
}

ErrorID CRefreshPass::RefreshByList(const SourceList& lst, CFileInfo* pParent)
{
    TRACED_OPERATION("ErrorID CRefreshPass::RefreshByList(const SourceList& lst, CFileInfo* pParent)");
    Combined combined;
    const ErrorID nResult = RefreshList(lst, combined, false);
    // The size is added to what the parent already holds, while the state replaces the old one.
    // When nothing was counted, the parent stays as it was.
    if (nResult == ERR_OK && pParent != nullptr && combined.nState != 0)
    {
        CCritSecLock lock(m_item.fileInfo.GetLock());
        pParent->nLocalSize += combined.nSize;
        pParent->nState = combined.nState;
    }
    return nResult;
}

ErrorID CRefreshPass::RefreshList(const SourceList& lst, Combined& parent, bool bLookedAt)
{
    for (const SourceInfo& item : lst)
    {
        if (m_bStop)
            break;
        if (item.nType == SourceInfo::Folder)
        {
            // Folders are entered without asking the filter, which is put to files only.
            const ErrorID nResult = RefreshFolder(item, parent);
            if (nResult != ERR_OK)
                return nResult;
            continue;
        }
        if (!m_filter.Match(item))
            continue;
        if (bLookedAt)
            m_planner.ListedFileChanged(item);
        else
            m_planner.FileChanged(item);
        // The planner has run without this lock held here; its outcome is read from the record. A
        // file that has no record adds nothing to the parent.
        CCritSecLock lock(m_item.fileInfo.GetLock());
        if (const CFileInfo* pRecord = m_item.fileInfo.Find(item.strLocalPath))
        {
            parent.Add(pRecord->nLocalSize, pRecord->nState);
            // A file that could not be read may be gone since it was listed: the disk tells.
            if (item.bListed && pRecord->nState != FILE_STATE_ERROR)
                NoteFound(pRecord);
        }
    }
    return ERR_OK;
}

void CRefreshPass::NoteFound(const CFileInfo* pRecord)
{
    m_found.push_back(pRecord);
}

ErrorID CRefreshPass::RefreshFolder(const SourceInfo& folder, Combined& parent)
{
    CFileInfoManager& records = m_item.fileInfo;
    {
        CCritSecLock lock(records.GetLock());
        // The folder shows as refreshing while its children are worked on, and the lock is
        // released before the disk is read.
        CFileInfo* pRecord = records.UpdateLocalFileInfo(folder, nullptr);
        pRecord->nLocalSize = 0;
        pRecord->nState = FILE_STATE_REFRESHING;
    }
    SourceList lstFiles;
    SourceList lstFolders;
    ErrorID nResult = folder.EnumChildren(lstFiles, lstFolders, true);
    if (nResult != ERR_OK)
    {
        CCritSecLock lock(records.GetLock());
        if (CFileInfo* pRecord = records.Find(folder.strLocalPath))
            records.SetSubtreeState(pRecord, nResult == ERR_ACCESS_DENIED ? FILE_STATE_ERROR : FILE_STATE_MISSING_LOCALLY);
        // The failure stays in the records of this subtree; returning ERR_OK lets the walk go on
        // with the folder's siblings.
        return ERR_OK;
    }
    {
        CCritSecLock lock(records.GetLock());
        NoteFound(records.Find(folder.strLocalPath));
    }
    // The folder's own files come first, then its subfolders; splice moves the nodes without
    // copying them.
    lstFiles.splice(lstFiles.end(), lstFolders);
    Combined children;
    // The looked-at mark holds for the files directly in this folder; each subfolder is asked for
    // again under its own path.
    nResult = RefreshList(lstFiles, children, m_pLookedAt != nullptr && m_pLookedAt->Contains(folder.strLocalPath));
    if (nResult != ERR_OK)
        return nResult;

    CCritSecLock lock(records.GetLock());
    CFileInfo* pRecord = records.Find(folder.strLocalPath);
    if (pRecord == nullptr)
        return ERR_OK;
    pRecord->nLocalSize = children.nSize;
    pRecord->nState = children.nState != 0 ? children.nState : FILE_STATE_EMPTY;
    // An empty folder is not counted: beside one backed-up file it leaves the parent backed up
    // instead of making it partial.
    if (children.nState != 0)
        parent.Add(pRecord->nLocalSize, pRecord->nState);
    return ERR_OK;
}
