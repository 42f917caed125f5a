/*
 * Answers the engine's time queries from the Windows tick counter and the local wall clock.
 */
#include "engine/EngineClock.h"

int64_t CSystemEngineClock::GetMilliseconds() const
{
    return (int64_t)::GetTickCount64();
}

void CSystemEngineClock::GetLocalNow(SYSTEMTIME& st) const
{
    ::GetLocalTime(&st);
}

const IEngineClock& GetEngineClock()
{
    static const CSystemEngineClock s_clock;
    return s_clock;
}
