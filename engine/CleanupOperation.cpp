#include "engine/CleanupOperation.h"

#include "engine/BackupLayout.h"
#include "engine/DeleteRemoteAction.h"
#include "engine/InitializeAction.h"
#include "engine/PlaceCheckAction.h"
#include "engine/UnitializeAction.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/Tracer.h"
#include "transfer/TransferEngine.h"

#include <set>

namespace
{
const char CLEANUP_NAME[] = "Cleanup operation";

// A stored archive holds every file of its folder (or of the whole set): when it goes, the files
// that stay in the set are no longer at the destination, whatever their records said.
void ForgetDeletedCopies(CBackupItem& item, const std::set<std::string>& deletedFiles)
{
    if (deletedFiles.empty())
        return;
    CFileInfoManager& records = item.fileInfo;
    const HostInfo& host = item.props.host;
    records.ForEach([&](CFileInfo& record) {
        if (record.nType == SourceInfo::Folder || record.strRemotePath.empty())
            return;
        if (deletedFiles.count(GetRemotePath(record, host, records)) == 0)
            return;
        record.nState = FILE_STATE_MISSING_IN_BACKUP;
        record.strRemotePath.clear();
        record.nRemoteSize = 0;
        record.nBackupCount = 0;
    });
}
} // namespace

CCleanupOperation::CCleanupOperation(const std::string& strName) : m_pScript(nullptr), m_strName(strName)
{
    m_context.pProgressControl = &m_progress;
}

CCleanupOperation::~CCleanupOperation()
{
    SetScript(nullptr);
    m_context.CloseEngine();
}

void CCleanupOperation::SetScript(CMainScript* pScript)
{
    if (m_pScript != nullptr)
        m_pScript->Release();
    m_pScript = pScript;
}

ErrorID CCleanupOperation::Execute(ILog* pLog)
{
    m_context.pLog = pLog;
    if (pLog != nullptr)
    {
        pLog->Separator(LOG_SEPARATOR_LINE);
        pLog->Log(LOG_CATEGORY_HEADLINE, (m_strName + " started.").c_str());
    }
    ErrorID nResult = m_pScript != nullptr ? m_pScript->Run(&m_context) : ERR_OK;
    // The deletions themselves go on after a failure; one refused for leading out of the
    // destination folder, or through a link in it, fails the operation, so that the user looks
    // at the log.
    if (nResult == ERR_OK && m_context.nRefusedPaths > 0)
        nResult = m_context.nRefusedPaths > m_context.nRefusedLinks ? ERR_OUTSIDE_DESTINATION : ERR_LINK_IN_DESTINATION;
    if (pLog != nullptr)
    {
        if (nResult != ERR_OK)
            pLog->LogError(LOG_CATEGORY_HEADLINE, (m_strName + " failed.").c_str(), nResult);
        else
            pLog->Log(LOG_CATEGORY_HEADLINE, (m_strName + " finished successfully.").c_str());
        pLog->Separator(LOG_SEPARATOR_LINE | LOG_SEPARATOR_END);
    }
    m_context.pLog = nullptr;
    return nResult;
}

ErrorID CreateCleanupOperation(CBackupItem& item, const CBackupSource* pNewSource, IDelayedAction*& pAction)
{
    TRACED_OPERATION("ErrorID CreateCleanupOperation(CBackupItem& item, const CBackupSource* pNewSource, IDelayedAction*& pAction)");
    CCleanupOperation* pOperation = new CCleanupOperation(CLEANUP_NAME);
    CScriptContext* pContext = &pOperation->GetContext();
    const HostInfo& host = item.props.host;
    StringList lstFiles;
    StringList lstFolders;
    item.fileInfo.GetRemoteFileList(pNewSource, lstFiles, lstFolders, host);
    std::set<std::string> files(lstFiles.begin(), lstFiles.end());
    ForgetDeletedCopies(item, files);

    CTopLevelScript* pScript = new CTopLevelScript(pContext);
    CInitializeAction* pInit = new CInitializeAction(ACTION_LEVEL_OPERATION);
    pInit->Create(pContext, host);
    pScript->AddAction(pInit);
    // The records name what the set stored only where its own copy lies: a record it came with
    // (imported, or from a settings file) may name a file of the user's at a place the set never
    // wrote to, and no copy is deleted in its name.
    const bool bProved = item.placeProofs.IsChecked(host);
    if (!bProved && item.placeProofs.Find(host) == CPlaceProofs::NO_OWN_COPY)
    {
        files.clear();
        lstFolders.clear();
    }
    CPlaceCheckAction* pCheck =
        new CPlaceCheckAction(pContext, {GetSetRemoteFolder(host, item.props.config.HasOption(BACKUP_TIME_STAMPED),
                                                            item.fileInfo.GetLastTimeStamp()) +
                                         GetDataFileName()},
                              item.strIdentity, host, nullptr, pOperation->OwnCopyFound());
    pCheck->RequireOwnCopy();
    pScript->AddAction(pCheck);
    for (const std::string& strFile : files)
    {
        CDeleteRemoteAction* pDelete = new CDeleteRemoteAction(ACTION_LEVEL_LOW);
        pDelete->Create(pContext, strFile, true);
        pScript->AddAction(pDelete);
    }
    // A set archive holds no folders at the destination.
    if (!item.props.config.HasOption(BACKUP_SINGLE_ARCHIVE))
    {
        // Deeper folders first: a folder is deleted only once it is empty.
        const std::set<std::string> folders(lstFolders.begin(), lstFolders.end());
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        {
            if (files.count(*it) != 0)
                continue;
            CDeleteRemoteAction* pDelete = new CDeleteRemoteAction(ACTION_LEVEL_LOW);
            pDelete->Create(pContext, *it, false);
            pScript->AddAction(pDelete);
        }
    }
    CUnitializeAction* pEnd = new CUnitializeAction(ACTION_LEVEL_LOW);
    const std::string strLastTimeStamp = item.fileInfo.GetLastTimeStamp();
    pEnd->Create(pContext, &item, false,
                 GetSetRemoteFolder(host, item.props.config.HasOption(BACKUP_TIME_STAMPED), strLastTimeStamp));
    pScript->AddAction(pEnd);
    pOperation->SetScript(pScript);
    pAction = pOperation;
    return ERR_OK;
}
