/*
 * Turns the chosen files and folders into a map from remote path to records, and that map into a
 * script. CreateRestoreScript runs both stages: AddRecord filters and groups the records, then
 * CreateRestoreScriptByList makes one restore action per map entry, between a first and a last
 * action. A file that fails a check is counted and passed over, so the others can still be
 * restored. The counts, keys and lists are never reset, so a planner serves a single restore.
 */
#include "engine/RestorePlanner.h"

#include "engine/InitializeAction.h"
#include "engine/UnitializeAction.h"
#include "engine/BackupLayout.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"
#include "model/SourceInfo.h"

CRestorePlanner::CRestorePlanner(CBackupItem& item, ILog* pLog) : m_item(item), m_pLog(pLog), m_nLeftOut(0) {}

// The count grows even without a log, since RunRestore uses it to decide whether the restore ended
// with errors.
void CRestorePlanner::LeaveOut(const std::string& strText, ErrorID nCode)
{
    ++m_nLeftOut;
    if (m_pLog != nullptr)
        m_pLog->LogError(LOG_CATEGORY_STEP, strText.c_str(), nCode);
}

ErrorID CRestorePlanner::CreateRestoreScript(CScriptContext* pContext, IOperationObserver* pObserver,
                                             const CRestoreTarget& target, CMainScript*& pScript)
{
    if (m_pLog != nullptr)
        m_pLog->Log(LOG_CATEGORY_STEP, "Preparing restore script...");
    RestoreTargetList lst;
    ErrorID nResult = CreateRestoreTargetList(target, lst);
    if (nResult == ERR_OK)
        nResult = CreateRestoreScriptByList(pContext, pObserver, lst, target, pScript);
    return nResult;
}

bool CRestorePlanner::IsSafeRestorePath(const CRestoreTarget& target, const CFileInfo& record,
                                        const std::string& strFolder) const
{
    if (!IsPlainFileName(record.strName) || strFolder.empty())
        return false;
    // With "C:\docs\a.txt" as the local path, the folder "C:\docs\" and the name "a.txt" pass; the
    // name "b.txt" does not, as the joined path differs.
    if (target.strDestination.empty())
    {
        // Back to its own place: exactly the path the record names, and nowhere else.
        return !HasClimbingStep(record.strLocalPath) &&
               LowerPath(strFolder + record.strName) == LowerPath(RemovePathSeparator(record.strLocalPath, '\\'));
    }
    // The folder alone is tested, because the name has already been found plain and cannot lead
    // out of it.
    return IsPathConfined(target.strDestination, strFolder);
}

void CRestorePlanner::AddRecord(const CRestoreTarget& target, const CFileInfo& record, RestoreTargetList& result)
{
    const std::string strKey = MakeFileInfoKey(record.strLocalPath);
    // The key is taken before the checks, so a file chosen both by itself and through its folder
    // is planned, or refused and counted, only once.
    if (!m_added.emplace(strKey, true).second)
        return;
    if (record.strRemotePath.empty())
    {
        LeaveOut("'" + record.strLocalPath + "' was never backed up and cannot be restored.");
        return;
    }
    const std::string strFolder = target.GetRestoreFolder(record.strLocalPath);
    if (!IsSafeRestorePath(target, record, strFolder))
    {
        LeaveOut("'" + record.strLocalPath + "' is left out: its name would lead outside the folder it is restored to.");
        return;
    }
    const std::string strRemote = GetRemotePath(record, m_item.props.host, m_item.fileInfo);
    if (!IsPathConfined(m_item.props.host.GetFolderPath(), strRemote))
    {
        LeaveOut("'" + record.strLocalPath + "' is left out: its stored copy's name '" + strRemote +
                 "' would lead outside the destination folder.");
        return;
    }
    // The first file of an archive creates the entry and later ones join it: two records stored in
    // one archive give one entry with two files, hence one download.
    RestoreTargetEntry& entry = result[strRemote];
    entry.lstFiles.emplace_back(record, strFolder);
    entry.nRemoteSize = record.nRemoteSize;
}

ErrorID CRestorePlanner::CreateRestoreTargetList(const CRestoreTarget& target, RestoreTargetList& result)
{
    TRACED_OPERATION("ErrorID CRestorePlanner::CreateRestoreTargetList(const CRestoreTarget& target, RestoreTargetList& result)");
    for (const CFileInfo& record : target.lstItems)
        AddRecord(target, record, result);
    if (target.HasFilesOnly())
        return ERR_OK;
    m_item.fileInfo.ForEach([&](CFileInfo& record) {
        if (record.nType == SourceInfo::Folder || !target.IsInFolders(record.strLocalPath))
            return;
        // Records outside the last backup take a key too: one that was already handled as a chosen
        // item gets no second error line.
        if (record.nBackupCount > 0)
            AddRecord(target, record, result);
        else if (m_added.emplace(MakeFileInfoKey(record.strLocalPath), true).second)
            LeaveOut("'" + record.strLocalPath + "' is not in the last backup and cannot be restored from it.");
    });
    return ERR_OK;
}

void CRestorePlanner::GetRootFolders(StringList& lstFolders) const
{
    lstFolders.clear();
    if (!m_item.props.config.HasOption(BACKUP_SINGLE_ARCHIVE))
        return;
    SourceList lstRoots;
    if (m_item.props.source.GetRoots(lstRoots) != ERR_OK)
        return;
    for (const SourceInfo& root : lstRoots)
        if (root.nType == SourceInfo::Folder)
            lstFolders.push_back(root.strPath);
}

ErrorID CRestorePlanner::CreateRestoreScriptByList(CScriptContext* pContext, IOperationObserver* pObserver,
                                                   const RestoreTargetList& lst, const CRestoreTarget& target,
                                                   CMainScript*& pScript)
{
    TRACED_OPERATION("ErrorID CRestorePlanner::CreateRestoreScriptByList(CScriptContext* pContext, IOperationObserver* pObserver, const RestoreTargetList& lst, const CRestoreTarget& target, CMainScript*& pScript)");
    const HostInfo& host = m_item.props.host;
    // A copy, so that a password given for this restore does not replace the one in the item's
    // settings.
    CBackupConfig config = m_item.props.config;
    if (!target.strPassword.empty())
        config.strPassword = target.strPassword;
    const std::string strLastTimeStamp = m_item.fileInfo.GetLastTimeStamp();
    const std::string strTimeStamp = config.HasOption(BACKUP_TIME_STAMPED) ? strLastTimeStamp : std::string();
    StringList lstRootFolders;
    GetRootFolders(lstRootFolders);

    CTopLevelScript* pTop = new CTopLevelScript(pContext);
    CInitializeAction* pInit = new CInitializeAction(ACTION_LEVEL_OPERATION);
    pInit->Create(pContext, host);
    if (!m_item.strReadFolder.empty())
        pInit->ConfineTo(m_item.strReadFolder);
    pTop->AddAction(pInit);
    for (const auto& entry : lst)
    {
        CRestoreAction* pRestore = new CRestoreAction(pContext, pObserver);
        const ErrorID nResult = pRestore->Create(pContext, config, entry.first, entry.second.nRemoteSize,
                                                 entry.second.lstFiles, lstRootFolders, strTimeStamp);
        if (nResult != ERR_OK)
        {
            // Not added: its files are reported as not restored, each by name.
            pRestore->Release();
            for (const FileInfoPair& pair : entry.second.lstFiles)
                LeaveOut("The restore of '" + pair.first.strLocalPath + "' from '" + entry.first + "' could not be prepared.", nResult);
            continue;
        }
        // Only files whose action was created are planned. A file is thus planned or left out,
        // never both, and RunRestore can add the two numbers without counting it twice.
        for (const FileInfoPair& pair : entry.second.lstFiles)
        {
            m_lstPlanned.push_back(pair.first.strLocalPath);
            m_targetFolders.insert(pair.second);
            // Compares the resulting path, not the kind of restore: a chosen destination that
            // leads back to the record's own path counts as in place too.
            if (MakeFileInfoKey(pair.second + pair.first.strName) == MakeFileInfoKey(pair.first.strLocalPath))
                m_inPlace.insert(MakeFileInfoKey(pair.first.strLocalPath));
        }
        pTop->AddAction(pRestore);
    }
    CUnitializeAction* pEnd = new CUnitializeAction(ACTION_LEVEL_LOW);
    pEnd->Create(pContext, &m_item, false,
                 GetSetRemoteFolder(host, config.HasOption(BACKUP_TIME_STAMPED), strLastTimeStamp));
    pTop->AddAction(pEnd);
    // The script is handed over even when no file could be planned; it then holds just the first
    // and last actions, and the left-out count tells of the failure. The caller releases it.
    pScript = pTop;
    return ERR_OK;
}
