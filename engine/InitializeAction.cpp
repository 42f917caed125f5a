#include "engine/InitializeAction.h"

#include "foundation/Tracer.h"
#include "transfer/TransferEngine.h"

void CInitializeAction::Create(CScriptContext* pContext, const HostInfo& info)
{
    TRACED_OPERATION("void CInitializeAction::Create( CScriptContext* pContext , const HostInfo& info)");
    m_info = info;
    RegisterProgress(pContext, "CInitializeAction", 1, 1);
}

void CInitializeAction::ActionImpl(IProgressHandler* /*pProgress*/)
{
    TRACED_OPERATION("void CInitializeAction::ActionImpl(IProgressHandler *pProgress)");
    ReportStatus("Initializing transfer engine...");
    // An empty or relative folder would be taken from the engine's working folder.
    if (!m_info.IsUsable())
        Raise(ACTION_LEVEL_OPERATION, ERR_DESTINATION_NOT_SET, "No usable destination is set. Operation stopped.");
    // From here every remote path of the operation must lie in the destination folder.
    m_pContext->ConfineTo(m_strConfinedFolder.empty() ? m_info.GetFolderPath() : m_strConfinedFolder);
    CTransferEngine* pEngine = new CTransferEngine;
    {
        CCritSecLock lock(m_pContext->engineLock);
        m_pContext->pEngine = pEngine;
    }
    const ErrorID nResult = pEngine->Create(m_pContext->pLog, m_info);
    SetProgress(1);
    if (nResult != ERR_OK)
        Raise(ACTION_LEVEL_OPERATION, nResult, "Connection failed. Operation stopped.");
}
