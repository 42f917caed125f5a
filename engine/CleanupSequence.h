#pragma once
// Clean-ups decided one after another before any worker ran them, kept together as the one
// pending clean-up: a source change and then a move each leave copies behind, and a user who
// asked for both must not keep either. Each part deletes at its own destination, in the order
// the changes came.

#include "engine/DestinationCleanup.h"

#include <memory>
#include <vector>

class CCleanupSequence : public IPendingCleanup
{
public:
    void Add(std::unique_ptr<IPendingCleanup> pCleanup);

    // Every part runs, also after one failed; the first failure is returned, or
    // ERR_OUTSIDE_DESTINATION when a part refused a path.
    ErrorID Execute(ILog& log, CBackupItem& present) override;
    // The failures of every part together.
    int GetFailureCount() const override;
    // The whole sequence waits when one part does: deleting the old copy of a moved set must
    // not come before its new copy is complete, and the rest may as well wait with it.
    bool WaitsForBackup() const override;
    // Every part: the running one ends, the later ones start none of their deletions.
    void Stop() override;
    // Every part says what stays at its place.
    void LogDropped(ILog& log) const override;

    size_t GetCount() const { return m_parts.size(); }

private:
    std::vector<std::unique_ptr<IPendingCleanup>> m_parts;
};

// The clean-up that stays pending once next was decided while pending still waited: next alone
// when nothing was pending, otherwise both, pending first.
std::unique_ptr<IPendingCleanup> ChainCleanup(std::unique_ptr<IPendingCleanup> pPending,
                                              std::unique_ptr<IPendingCleanup> pNext);
