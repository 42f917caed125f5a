/*
 * Runs child actions in order and decides how far a child's failure spreads. Run turns a
 * ScriptException that reaches it into an error code, then has the context delete its temporary
 * files. ActionImpl notes each child that ends, and Rollback undoes those when a later one fails
 * badly enough. GetStatus may be called from another thread, so a running script changes
 * m_pCurrent under the lock.
 */
#include "engine/MainScript.h"

#include "foundation/Tracer.h"

CMainScript::CMainScript(CScriptContext* pContext)
    : CMainScript(pContext, ACTION_LEVEL_COMPOSITE)
{
}

CMainScript::CMainScript(CScriptContext* pContext, int nLevel)
    : CScriptAction(nLevel), m_pCurrent(nullptr)
{
    m_pContext = pContext;
}

void CMainScript::AddAction(IScriptAction* pAction)
{
    if (pAction != nullptr)
        m_children.push_back(pAction);
}

ErrorID CMainScript::Run(CScriptContext* /*pContext*/)
{
    TRACED_OPERATION("ErrorID CMainScript::Run(CScriptContext *pContext)");
    ErrorID nResult = ERR_OK;
    try
    {
        CScriptAction::Run();
    }
    catch (const ScriptException& e)
    {
        nResult = e.nCode;
    }
    // A failed or stopped script leaves no copy of the user's data in the temporary folder.
    if (m_pContext != nullptr)
        m_pContext->DeleteTemporaryFiles();
    return nResult;
}

void CMainScript::ActionImpl(IProgressHandler* /*pProgress*/)
{
    for (IScriptAction* pChild : m_children)
    {
        if (IsStopRequested())
            Raise(m_nLevel, ERR_CANCELLED, m_nLevel == ACTION_LEVEL_COMPOSITE ? "Cancelled." : "Operation stopped.");
        {
            CCritSecLock lock(m_lock);
            m_pCurrent = pChild;
        }
        try
        {
            pChild->Run();
        }
        catch (const ScriptException& e)
        {
            // A failure below this script's level is swallowed and the loop goes on. In a
            // composite-level script, a failure of that same level rolls back and marks the script
            // failed without throwing; one of operation level is also passed on to the caller.
            if (e.nLevel >= m_nLevel)
            {
                Rollback();
                m_status.nState = ACTION_FAILED;
                m_status.strText = e.strMessage;
                if (e.nLevel >= ACTION_LEVEL_OPERATION)
                    throw;
                return;
            }
        }
        // Reached after a swallowed failure too, so Rollback covers that child as well. The child
        // that stops the script is never added.
        m_completed.push_back(pChild);
    }
}

void CMainScript::Rollback()
{
    for (IScriptAction* pChild : m_completed)
        pChild->Rollback();
    m_completed.clear();
}

long CMainScript::Release()
{
    // Runs just before the last reference goes. m_pCurrent is cleared first so that GetStatus
    // cannot reach a released child.
    if (GetRefCount() == 1)
    {
        // The script goes with this release: its children go first.
        {
            CCritSecLock lock(m_lock);
            m_pCurrent = nullptr;
        }
        m_completed.clear();
        for (IScriptAction* pChild : m_children)
            pChild->Release();
        m_children.clear();
    }
    return CScriptAction::Release();
}

uint64_t CMainScript::GetTotalSize()
{
    uint64_t nTotal = 0;
    for (IScriptAction* pChild : m_children)
        nTotal += pChild->GetTotalSize();
    return nTotal;
}

CActionStatus* CMainScript::GetStatus()
{
    CCritSecLock lock(m_lock);
    if (m_pCurrent != nullptr)
        return m_pCurrent->GetStatus();
    return CScriptAction::GetStatus();
}
