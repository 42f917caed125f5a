/*
 * Deletes one remote file or folder through the context's engine. Create has to run first, since
 * ActionImpl takes the path and the choice between the two from it.
 */
#include "engine/DeleteRemoteAction.h"

#include "foundation/Tracer.h"
#include "transfer/TransferEngine.h"

void CDeleteRemoteAction::Create(CScriptContext* pContext, const std::string& strTarget, bool bFile)
{
    TRACED_OPERATION("void CDeleteRemoteAction::Create(CScriptContext* pContext, const std::string& strTarget, bool bFile)");
    m_strTarget = strTarget;
    m_bFile = bFile;
    RegisterProgress(pContext, "CDRA", 1, 1);
}

void CDeleteRemoteAction::ActionImpl(IProgressHandler* /*pProgress*/)
{
    TRACED_OPERATION("void CDeleteRemoteAction::ActionImpl(IProgressHandler *pProgress)");
    // The null test comes first, so without an engine the path is not even checked.
    if (m_pContext->pEngine == nullptr || !CheckInDestination(m_strTarget, "deleted"))
        return;
    if (m_bFile)
    {
        ReportStatus("Deleting remote file: " + m_strTarget);
        // The result goes to CountLinkRefusal alone; a failed deletion raises nothing here.
        CountLinkRefusal(m_pContext->pEngine->DeleteFile(m_strTarget));
    }
    else
    {
        ReportStatus("Deleting remote folder: " + m_strTarget);
        CountLinkRefusal(m_pContext->pEngine->DeleteFolder(m_strTarget));
    }
}
