/*
 * Deletes one local file as a single unit of progress: Create stores the path and registers the
 * unit, so it has to run before ActionImpl.
 */
#include "engine/DeleteAction.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"

void CDeleteAction::Create(CScriptContext* pContext, const std::string& strTarget)
{
    TRACED_OPERATION("void CDeleteAction::Create(CScriptContext* pContext, const std::string& strTarget)");
    m_strTarget = strTarget;
    RegisterProgress(pContext, "CDeleteAction", 1, 1);
}

void CDeleteAction::ActionImpl(IProgressHandler* /*pProgress*/)
{
    TRACED_OPERATION("void CDeleteAction::ActionImpl(IProgressHandler *pProgress)");
    ReportStatus("Deleting file: " + GetFileNamePart(m_strTarget));
    // No result is taken here, so a file that stays does not hold back the progress.
    DeleteFileForce(m_strTarget);
    SetProgress(1);
}
