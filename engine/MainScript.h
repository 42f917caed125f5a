#pragma once
// CMainScript: a composite action that runs its children in order. A child's failure at the
// script's own level or above stops the script and rolls back the children that completed
// before; a lower failure is left to the child. CTopLevelScript is the script the manager runs.

#include "engine/ScriptAction.h"

#include "foundation/CritSec.h"
#include "foundation/ErrorID.h"

#include <list>

class CMainScript : public CScriptAction
{
public:
    // Level 2.
    explicit CMainScript(CScriptContext* pContext);
    CMainScript(CScriptContext* pContext, int nLevel);

    // Appends a child to run after those added before; the script takes over the caller's
    // reference.
    void AddAction(IScriptAction* pAction);
    // Runs the script: 0, or the code of a failure of level 3. The context is the one given to
    // the constructor.
    using CScriptAction::Run;
    ErrorID Run(CScriptContext* pContext);

    // The completed children, oldest first.
    void Rollback() override;
    // Releases every child first.
    long Release() override;
    uint64_t GetTotalSize() override;
    // The status of the innermost running (or last run) action.
    CActionStatus* GetStatus() override;
    void ActionImpl(IProgressHandler* pProgress) override;

protected:
    ~CMainScript() override {}

private:
    std::list<IScriptAction*> m_children;    // holds one reference on each
    std::list<IScriptAction*> m_completed;   // in the order they ended; no references
    IScriptAction* m_pCurrent;
    CCritSec m_lock;                         // guards m_pCurrent against GetStatus from other threads
};

class CTopLevelScript : public CMainScript
{
public:
    explicit CTopLevelScript(CScriptContext* pContext) : CMainScript(pContext, ACTION_LEVEL_OPERATION) {}
    // Nothing above the operation to undo for.
    void Rollback() override {}

protected:
    ~CTopLevelScript() override {}
};
