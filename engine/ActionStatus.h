#pragma once
// The visible state of one script action: what it does now, since when, and how far it got.

#include <cstdint>
#include <string>

enum ActionStateID
{
    ACTION_PENDING = 0,
    ACTION_PROCESSING = 1,
    ACTION_FINISHED = 2,
    ACTION_FAILED = 3,
};

// Seconds since 1970 from the system clock. The C runtime's time() costs ~15 us under wine (it
// reads the time-zone data again on every call), and a script asks several times per file.
int32_t ActionClockNow();

class CActionStatus
{
public:
    CActionStatus();

    // Elapsed seconds up to the finish (or now), and the remaining seconds that the done share
    // of the total suggests.
    void Estimate();

    ActionStateID nState;
    std::string strText;       // "Pending", "Processing", "Finished" or the last status reported
    int32_t nStartTime;        // seconds since 1970
    int32_t nFinishTime;       // 0 until the action ends
    int32_t nRemaining;
    int32_t nElapsed;
    uint64_t nTotal;           // bytes for data actions, 1 for one-step actions
    uint64_t nDone;
};
