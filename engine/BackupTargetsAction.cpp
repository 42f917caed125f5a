/*
 * Runs the planned targets one after another, turning each into an action only when its turn
 * comes. Construction reserves progress for the whole list up front; as each target is taken, its
 * share of those reserves is given back. The list is consumed from the front, so a target is gone
 * before its action runs. The running action is published under a lock, which lets GetStatus
 * answer with that action's status instead of this one's.
 */
#include "engine/BackupTargetsAction.h"

#include "engine/BasicProgressControl.h"
#include "foundation/BackupConfig.h"
#include "foundation/FileUtils.h"
#include "foundation/ProcessTempFolder.h"
#include "foundation/Tracer.h"

#include <algorithm>

namespace
{
// What the steps of a target register, by step: zip and transfer its bytes, delete one step.
// The speeds are the steps' own (see each action's Create).
const double STEP_BYTES_PER_SECOND = 102400;
}

CBackupTargetsAction::CBackupTargetsAction(CScriptContext* pContext, TargetList&& targets, int32_t nOptions,
                                           ActionFactory factory)
    : CScriptAction(ACTION_LEVEL_OPERATION), m_targets(std::move(targets)), m_factory(std::move(factory)),
      m_pCurrent(nullptr)
{
    // Must be set before RegisterReserves, which finds the progress control through it.
    m_pContext = pContext;
    RegisterReserves(nOptions);
    if (nOptions & (BACKUP_ZIP_FILES | BACKUP_ZIP_FOLDERS | BACKUP_SINGLE_ARCHIVE | BACKUP_ENCRYPT))
        m_pTempFolder.reset(new CProcessTempFolder);
}

CBackupTargetsAction::~CBackupTargetsAction() {}

void CBackupTargetsAction::RegisterReserves(int32_t nOptions)
{
    if (m_pContext == nullptr || m_pContext->pProgressControl == nullptr)
        return;
    // Encryption alone reserves transfer and delete but no zip step.
    if (nOptions & (BACKUP_ZIP_FILES | BACKUP_ZIP_FOLDERS | BACKUP_SINGLE_ARCHIVE))
        AddReserve("CZipAction", 0, STEP_BYTES_PER_SECOND);
    AddReserve("CTransAction", 0, STEP_BYTES_PER_SECOND);
    if (nOptions & (BACKUP_ZIP_FILES | BACKUP_ZIP_FOLDERS | BACKUP_SINGLE_ARCHIVE | BACKUP_ENCRYPT))
        AddReserve("CDeleteAction", 1, 1);
}

// With nPerTarget 0 the total is in bytes, otherwise in steps: targets of 100 and 250 bytes
// reserve 350 for a transfer, but 2 for a delete at 1 per target.
void CBackupTargetsAction::AddReserve(const char* pszKeyText, uint64_t nPerTarget, double dBytesPerSecond)
{
    uint64_t nTotal = 0;
    for (BackupTarget& target : m_targets)
    {
        if (nPerTarget != 0)
        {
            nTotal += nPerTarget;
            continue;
        }
        // The measured size is stored in the target, so later byte reserves and ReleaseReserves
        // use the same number. A file whose size cannot be read counts as 0.
        if (target.nSize == UINT64_MAX)
        {
            target.nSize = 0;
            for (const std::string& strFile : target.lstFiles)
            {
                const uint64_t nSize = QueryFileSize(strFile);
                target.nSize += nSize != UINT64_MAX ? nSize : 0;
            }
        }
        nTotal += target.nSize;
    }
    Reserve reserve;
    reserve.pItem = m_pContext->pProgressControl->AddItem(ProgressKeyOf(pszKeyText), nTotal, dBytesPerSecond);
    reserve.nPerTarget = nPerTarget;
    m_reserves.push_back(reserve);
}

void CBackupTargetsAction::ReleaseReserves(const BackupTarget& target)
{
    for (const Reserve& reserve : m_reserves)
    {
        const uint64_t nShare = reserve.nPerTarget != 0 ? reserve.nPerTarget : target.nSize;
        const uint64_t nLeft = reserve.pItem->GetTotal();
        // Clamped because the totals are unsigned: taking 150 from 100 gives 0 rather than
        // wrapping round to a huge total.
        reserve.pItem->SetTotal(nLeft - std::min(nLeft, nShare));
    }
}

CActionStatus* CBackupTargetsAction::GetStatus()
{
    CCritSecLock lock(m_lock);
    if (m_pCurrent != nullptr)
        return m_pCurrent->GetStatus();
    return CScriptAction::GetStatus();
}

void CBackupTargetsAction::ActionImpl(IProgressHandler* /*pProgress*/)
{
    TRACED_OPERATION("void CBackupTargetsAction::ActionImpl(IProgressHandler* pProgress)");
    while (!m_targets.empty())
    {
        if (IsStopRequested())
            Raise(m_nLevel, ERR_CANCELLED, "Operation stopped.");
        CBasicProgressControl* pControl = m_pContext != nullptr ? m_pContext->pProgressControl : nullptr;
        // Taken before the factory runs, so that items added while the action is made are retired
        // with it too.
        const size_t nMark = pControl != nullptr ? pControl->GetItemMark() : 0;
        IScriptAction* pAction = m_factory(m_targets.front());
        ReleaseReserves(m_targets.front());
        // Destroys the target, so the action must not keep a reference to it.
        m_targets.pop_front();
        if (pAction == nullptr)
            continue;
        {
            CCritSecLock lock(m_lock);
            m_pCurrent = pAction;
        }
        try
        {
            pAction->Run();
        }
        catch (const ScriptException& e)
        {
            // A target's own failure was reported by it; only a failure of the operation ends all.
            if (e.nLevel >= m_nLevel)
            {
                // The rethrow skips the call after the catch block, so the action is released
                // here.
                ForgetCurrent(pAction);
                throw;
            }
        }
        ForgetCurrent(pAction);
        if (pControl != nullptr)
            pControl->RetireItemsSince(nMark);
    }
}

// The pointer is cleared before the release, so GetStatus cannot pick up a released action.
void CBackupTargetsAction::ForgetCurrent(IScriptAction* pAction)
{
    {
        CCritSecLock lock(m_lock);
        m_pCurrent = nullptr;
    }
    pAction->Release();
}
