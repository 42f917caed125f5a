#include "engine/InitializeAction.h"

#include "engine/DestinationCopy.h"
#include "foundation/Tracer.h"
#include "transfer/TransferEngine.h"

void CInitializeAction::Create(CScriptContext* pContext, const HostInfo& info)
{
    TRACED_OPERATION("void CInitializeAction::Create( CScriptContext* pContext , const HostInfo& info)");
    m_info = info;
    RegisterProgress(pContext, "CInitializeAction", 1, 1);
}

void CInitializeAction::RefuseWhenPresent(std::vector<std::string> foreignSettingsFiles,
                                          const std::string& strOwnIdentity)
{
    m_foreignSettingsFiles = std::move(foreignSettingsFiles);
    m_strOwnIdentity = strOwnIdentity;
}

void CInitializeAction::CheckForeignSettings()
{
    for (const std::string& strPath : m_foreignSettingsFiles)
    {
        CFTPListing::FileInfo info;
        if (m_pContext->pEngine->GetFileInfo(strPath, info) == ERR_OK &&
            !IsOwnSettingsCopy(*m_pContext->pEngine, strPath, m_strOwnIdentity))
            Raise(ACTION_LEVEL_OPERATION, ErrorFromWin32(ERROR_ALREADY_EXISTS),
                  "The destination folder already holds the backups of another backup set (" + strPath +
                      "); they are kept. Choose another folder for this set. Operation stopped.");
    }
}

void CInitializeAction::ActionImpl(IProgressHandler* /*pProgress*/)
{
    TRACED_OPERATION("void CInitializeAction::ActionImpl(IProgressHandler *pProgress)");
    ReportStatus("Initializing transfer engine...");
    // An empty or relative folder would be taken from the engine's working folder.
    if (!m_info.IsUsable())
        Raise(ACTION_LEVEL_OPERATION, ERR_DESTINATION_NOT_SET, "No usable destination is set. Operation stopped.");
    // From here every remote path of the operation must lie in the destination folder.
    m_pContext->ConfineTo(m_info.GetFolderPath());
    CTransferEngine* pEngine = new CTransferEngine;
    {
        CCritSecLock lock(m_pContext->engineLock);
        m_pContext->pEngine = pEngine;
    }
    const ErrorID nResult = pEngine->Create(m_pContext->pLog, m_info);
    SetProgress(1);
    if (nResult != ERR_OK)
        Raise(ACTION_LEVEL_OPERATION, nResult, "Connection failed. Operation stopped.");
    CheckForeignSettings();
}
