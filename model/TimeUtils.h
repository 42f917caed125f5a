#pragma once
// Points in time are SYSTEMTIME records, nearly always UTC. All arithmetic runs on 64-bit
// FILETIME ticks so that nothing wraps in 2038; only the seconds-since-1970 conversions keep
// their 32-bit form because the peers that hand such counts over (SFTP) speak 32 bits.

#include <windows.h>

// The time that is not set: all sixteen bytes zero.
extern const SYSTEMTIME NULL_SYSTEMTIME;

enum TimeUnit
{
    TimeUnitYears = 0,
    TimeUnitMonths = 1,
    TimeUnitDays = 2,
    TimeUnitHours = 3,
    TimeUnitMinutes = 4,
    TimeUnitSeconds = 5
};

bool IsNullSystemTime(const SYSTEMTIME& st);
// The day of the week takes no part in either comparison.
bool IsEqualSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b);
int CompareSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b);

void UnixTimeToFileTime(long t, FILETIME& ft);
void FileTimeToUnixTime(const FILETIME& ft, long& t);
void UnixTimeToSystemTime(long t, SYSTEMTIME& st);
void SystemTimeToUnixTime(const SYSTEMTIME& st, long& t);

// Both use the offset Windows applies at the moment of the call (today's daylight-saving state).
void SystemTimeToLocalTime(SYSTEMTIME& st);
void LocalTimeToSystemTime(SYSTEMTIME& st);

// Whole seconds are kept; milliseconds become 0 and the day of the week is recomputed.
void AddSeconds(SYSTEMTIME& st, LONGLONG nSeconds);
void AddTimeUnits(SYSTEMTIME& st, int nUnit, int nCount);

int GetDaysInMonth(int nMonth, int nYear);

// 100-nanosecond ticks since 1601 as one signed 64-bit number; false when Windows refuses the
// record (the null time, an invalid date).
bool SystemTimeToTicks(const SYSTEMTIME& st, LONGLONG& nTicks);
bool TicksToSystemTime(LONGLONG nTicks, SYSTEMTIME& st);

const LONGLONG TICKS_PER_SECOND = 10000000;
