/*
 * Supplies the current UTC time through one shared clock object.
 */
#include "model/SystemClock.h"

void CSystemClock::Now(SYSTEMTIME& st) const
{
    ::GetSystemTime(&st);
}

const ISystemClock& GetSystemClock()
{
    static const CSystemClock clock;
    return clock;
}
