/*
 * Forwards each call on the one pending clean-up to its parts, in the order they were added, and
 * combines their answers. ChainCleanup builds such a sequence only when two clean-ups really
 * exist.
 */
#include "engine/CleanupSequence.h"

#include "foundation/Tracer.h"

void CCleanupSequence::Add(std::unique_ptr<IPendingCleanup> pCleanup)
{
    // Nulls are dropped here, so the loops below can use each part without a test.
    if (pCleanup)
        m_parts.push_back(std::move(pCleanup));
}

ErrorID CCleanupSequence::Execute(ILog& log, CBackupItem& present)
{
    TRACED_OPERATION("ErrorID CCleanupSequence::Execute(ILog& log, CBackupItem& present)");
    // With an ordinary error, then a refused path, then another refusal, the second result is
    // returned: a refusal replaces an ordinary error but not an earlier refusal.
    ErrorID nFirstError = ERR_OK;
    for (const auto& pPart : m_parts)
    {
        const ErrorID nResult = pPart->Execute(log, present);
        // A refused path must reach the operation's result whatever failed before it.
        if (nResult != ERR_OK && (nFirstError == ERR_OK || (IsRefusedPath(nResult) && !IsRefusedPath(nFirstError))))
            nFirstError = nResult;
    }
    return nFirstError;
}

int CCleanupSequence::GetFailureCount() const
{
    int nFailures = 0;
    for (const auto& pPart : m_parts)
        nFailures += pPart->GetFailureCount();
    return nFailures;
}

bool CCleanupSequence::WaitsForBackup() const
{
    for (const auto& pPart : m_parts)
        if (pPart->WaitsForBackup())
            return true;
    return false;
}

void CCleanupSequence::Stop()
{
    for (const auto& pPart : m_parts)
        pPart->Stop();
}

void CCleanupSequence::LogDropped(ILog& log) const
{
    for (const auto& pPart : m_parts)
        pPart->LogDropped(log);
}

std::unique_ptr<IPendingCleanup> ChainCleanup(std::unique_ptr<IPendingCleanup> pPending,
                                              std::unique_ptr<IPendingCleanup> pNext)
{
    if (!pPending)
        return pNext;
    if (!pNext)
        return pPending;
    // The pending one may be a sequence itself; it is nested, not unpacked, which keeps the order.
    auto pSequence = std::make_unique<CCleanupSequence>();
    pSequence->Add(std::move(pPending));
    pSequence->Add(std::move(pNext));
    return pSequence;
}
