#pragma once
// Times for a schedule that the engine program is to fire while a test watches.

#include "model/TimeUtils.h"

#include <windows.h>

// The time nSeconds ahead in UTC, in whole seconds, as a one-time schedule holds it.
inline SYSTEMTIME UtcSecondsFromNow(int nSeconds)
{
    SYSTEMTIME st;
    ::GetSystemTime(&st);
    st.wMilliseconds = 0;
    AddTimeUnits(st, TimeUnitSeconds, nSeconds);
    return st;
}
