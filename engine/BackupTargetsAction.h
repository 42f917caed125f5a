#pragma once
// CBackupTargetsAction: the uploads of a backup, one per target, in order. Each target's action
// is built only when its turn comes and released once it ran, so that a run over a hundred
// thousand files holds one target's steps at a time rather than a script of them all.
//
// The progress stays what a script built in advance would show: for every kind of step the
// targets will register, a reserve item holds the total of the targets not yet built, and gives
// it up as each target registers its own.

#include "engine/BackupTarget.h"
#include "engine/ScriptAction.h"
#include "foundation/CritSec.h"

#include <functional>
#include <memory>

class CProcessTempFolder;

class CBackupTargetsAction : public CScriptAction
{
public:
    // Builds the action of one target; null when it cannot be prepared (the target is skipped).
    typedef std::function<IScriptAction*(const BackupTarget& target)> ActionFactory;

    // Level 3: a failure of one target ends only that target, a stop ends the operation.
    CBackupTargetsAction(CScriptContext* pContext, TargetList&& targets, int32_t nOptions, ActionFactory factory);

    CActionStatus* GetStatus() override;
    void ActionImpl(IProgressHandler* pProgress) override;

protected:
    ~CBackupTargetsAction() override;

private:
    struct Reserve
    {
        IProgressHandler* pItem = nullptr;
        uint64_t nPerTarget = 0;   // 0: the target's size
    };

    void RegisterReserves(int32_t nOptions);
    void AddReserve(const char* pszKeyText, uint64_t nPerTarget, double dBytesPerSecond);
    void ReleaseReserves(const BackupTarget& target);
    void ForgetCurrent(IScriptAction* pAction);

    TargetList m_targets;
    ActionFactory m_factory;
    std::list<Reserve> m_reserves;
    IScriptAction* m_pCurrent;
    // Archives and encrypted copies wait in the process's folder; the script removes the last of
    // them only after this action ran, and the folder must stay held until then.
    std::unique_ptr<CProcessTempFolder> m_pTempFolder;
    CCritSec m_lock;   // guards m_pCurrent against GetStatus from other threads
};
