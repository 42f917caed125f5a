#include "engine/ActionStatus.h"

#include <windows.h>

int32_t ActionClockNow()
{
    // FILETIME counts 100 ns steps from 1601; 1970 lies 11,644,473,600 s later.
    FILETIME ft;
    ::GetSystemTimeAsFileTime(&ft);
    const uint64_t nTicks = ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    return (int32_t)(nTicks / 10000000ULL - 11644473600ULL);
}

CActionStatus::CActionStatus()
    : nState(ACTION_PENDING), strText("Pending"), nStartTime(0), nFinishTime(0), nRemaining(0),
      nElapsed(0), nTotal(0), nDone(0)
{
}

void CActionStatus::Estimate()
{
    const int32_t nEnd = nFinishTime != 0 ? nFinishTime : ActionClockNow();
    nElapsed = nEnd - nStartTime;
    nRemaining = 0;
    if (nTotal == 0)
        return;
    // Whole percents, as the progress is shown.
    const uint64_t nPercent = nDone * 100 / nTotal;
    const double dFraction = (double)nPercent * 0.01;
    if (dFraction > 0 && dFraction < 1)
        nRemaining = (int32_t)((1 - dFraction) * nElapsed / dFraction + 0.5);
}
