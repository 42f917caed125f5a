#pragma once
// Times and schedule rules for the date and schedule tests, written the short way.

#include "model/ScheduleInfo.h"
#include "model/SystemClock.h"

#include <windows.h>

#include <cstdio>
#include <string>

// A UTC time with its day of the week filled in, as Windows would report it.
inline SYSTEMTIME Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    SYSTEMTIME st = {(WORD)y, (WORD)mo, 0, (WORD)d, (WORD)h, (WORD)mi, (WORD)s, (WORD)ms};
    FILETIME ft;
    if (::SystemTimeToFileTime(&st, &ft))
    {
        SYSTEMTIME normal;
        ::FileTimeToSystemTime(&ft, &normal);
        st.wDayOfWeek = normal.wDayOfWeek;
    }
    return st;
}

// Every field, so a failed comparison shows which one differs.
inline std::string Text(const SYSTEMTIME& st)
{
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%04u-%02u-%02u %02u:%02u:%02u.%03u dow%u", st.wYear, st.wMonth, st.wDay,
             st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
    return buffer;
}

inline ScheduleInfo Rule(int nType, const SYSTEMTIME& stStart, int nParam = 0)
{
    ScheduleInfo info;
    info.nType = nType;
    info.stStart = stStart;
    info.nParam = nParam;
    return info;
}

class CFixedClock : public ISystemClock
{
public:
    explicit CFixedClock(const SYSTEMTIME& st) : m_st(st) {}
    void Now(SYSTEMTIME& st) const override { st = m_st; }

private:
    SYSTEMTIME m_st;
};
