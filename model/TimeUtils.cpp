/*
 * Converts points in time between SYSTEMTIME, FILETIME, tick counts and 32-bit Unix seconds, and
 * does date arithmetic on them. Units of fixed length go through AddSeconds as ticks; years and
 * months go through AddMonths, which works on the calendar fields and then uses the ticks to check
 * the result. The in-place functions return nothing and leave the record alone when Windows cannot
 * convert it.
 */
#include "model/TimeUtils.h"

#include <cstring>

const SYSTEMTIME NULL_SYSTEMTIME = {0, 0, 0, 0, 0, 0, 0, 0};

namespace
{
// Seconds between 1601-01-01 and 1970-01-01, both UTC.
const LONGLONG UNIX_EPOCH_SECONDS = 11644473600LL;
const LONGLONG UNIX_EPOCH_TICKS = UNIX_EPOCH_SECONDS * TICKS_PER_SECOND;

// Rounds toward minus infinity, where C++ division rounds toward zero: -15000000 / 10000000 gives
// -2 here instead of -1. Times before an epoch therefore fall into the second that contains them.
LONGLONG FloorDiv(LONGLONG a, LONGLONG b)
{
    LONGLONG q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

LONGLONG ToTicks(const FILETIME& ft)
{
    ULARGE_INTEGER value;
    value.LowPart = ft.dwLowDateTime;
    value.HighPart = ft.dwHighDateTime;
    return (LONGLONG)value.QuadPart;
}

FILETIME ToFileTime(LONGLONG nTicks)
{
    ULARGE_INTEGER value;
    value.QuadPart = (ULONGLONG)nTicks;
    FILETIME ft;
    ft.dwLowDateTime = value.LowPart;
    ft.dwHighDateTime = value.HighPart;
    return ft;
}

// Calendar addition for the units that have no fixed length: the day is clamped to the
// length of the month reached, so 31 January plus one month is the last day of February.
void AddMonths(SYSTEMTIME& st, LONGLONG nMonths)
{
    // Months are counted from year 0, so carrying into the year is plain division. 31 January 2024
    // plus one month is 2024 * 12 + 0 + 1 = 24289, which splits into year 2024 and month 2; the
    // day then drops to 29.
    LONGLONG nIndex = (LONGLONG)st.wYear * 12 + (st.wMonth - 1) + nMonths;
    if (nIndex < 1601 * 12 || nIndex > 30827LL * 12 + 11)
        return;
    SYSTEMTIME result = st;
    result.wYear = (WORD)(nIndex / 12);
    result.wMonth = (WORD)(nIndex % 12 + 1);
    int nDays = GetDaysInMonth(result.wMonth, result.wYear);
    if (result.wDay > nDays)
        result.wDay = (WORD)nDays;
    LONGLONG nTicks;
    // The trip through ticks recomputes the day of the week, and st is replaced only if both
    // conversions succeed.
    if (SystemTimeToTicks(result, nTicks) && TicksToSystemTime(nTicks, result))
        st = result;
}
}

bool SystemTimeToTicks(const SYSTEMTIME& st, LONGLONG& nTicks)
{
    FILETIME ft;
    if (!::SystemTimeToFileTime(&st, &ft))
        return false;
    nTicks = ToTicks(ft);
    return true;
}

bool TicksToSystemTime(LONGLONG nTicks, SYSTEMTIME& st)
{
    // A time before 1601 has no FILETIME; cast to unsigned it would turn into a huge count.
    if (nTicks < 0)
        return false;
    FILETIME ft = ToFileTime(nTicks);
    return ::FileTimeToSystemTime(&ft, &st) != FALSE;
}

bool IsNullSystemTime(const SYSTEMTIME& st)
{
    // Compares the day of the week too, unlike CompareSystemTime, so a record with only that field
    // set is not null.
    return std::memcmp(&st, &NULL_SYSTEMTIME, sizeof(SYSTEMTIME)) == 0;
}

bool IsEqualSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return CompareSystemTime(a, b) == 0;
}

int CompareSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    // Ordered from the largest unit to the smallest, because the first difference decides.
    const WORD fieldsA[] = {a.wYear, a.wMonth, a.wDay, a.wHour, a.wMinute, a.wSecond, a.wMilliseconds};
    const WORD fieldsB[] = {b.wYear, b.wMonth, b.wDay, b.wHour, b.wMinute, b.wSecond, b.wMilliseconds};
    for (size_t i = 0; i < sizeof(fieldsA) / sizeof(fieldsA[0]); ++i)
    {
        if (fieldsA[i] != fieldsB[i])
            return fieldsA[i] < fieldsB[i] ? -1 : 1;
    }
    return 0;
}

void UnixTimeToFileTime(long t, FILETIME& ft)
{
    ft = ToFileTime(((LONGLONG)t + UNIX_EPOCH_SECONDS) * TICKS_PER_SECOND);
}

void FileTimeToUnixTime(const FILETIME& ft, long& t)
{
    // Signed, so a time before 1970 gives a negative count rather than a huge unsigned one.
    t = (long)(DWORD)(ULONGLONG)FloorDiv(ToTicks(ft) - UNIX_EPOCH_TICKS, TICKS_PER_SECOND);
}

void UnixTimeToSystemTime(long t, SYSTEMTIME& st)
{
    FILETIME ft;
    UnixTimeToFileTime(t, ft);
    ::FileTimeToSystemTime(&ft, &st);
}

void SystemTimeToUnixTime(const SYSTEMTIME& st, long& t)
{
    FILETIME ft;
    // For a record Windows refuses, t keeps the caller's value.
    if (::SystemTimeToFileTime(&st, &ft))
        FileTimeToUnixTime(ft, t);
}

void SystemTimeToLocalTime(SYSTEMTIME& st)
{
    FILETIME ft, local;
    if (::SystemTimeToFileTime(&st, &ft) && ::FileTimeToLocalFileTime(&ft, &local))
        ::FileTimeToSystemTime(&local, &st);
}

void LocalTimeToSystemTime(SYSTEMTIME& st)
{
    FILETIME local, ft;
    if (::SystemTimeToFileTime(&st, &local) && ::LocalFileTimeToFileTime(&local, &ft))
        ::FileTimeToSystemTime(&ft, &st);
}

void AddSeconds(SYSTEMTIME& st, LONGLONG nSeconds)
{
    LONGLONG nTicks;
    if (!SystemTimeToTicks(st, nTicks))
        return;
    LONGLONG nWhole = FloorDiv(nTicks, TICKS_PER_SECOND) + nSeconds;
    TicksToSystemTime(nWhole * TICKS_PER_SECOND, st);
}

void AddTimeUnits(SYSTEMTIME& st, int nUnit, int nCount)
{
    // Counts are widened before multiplying: 25000 days are 2160000000 seconds, more than an int
    // holds. An unknown unit changes nothing.
    switch (nUnit)
    {
    case TimeUnitYears:   AddMonths(st, (LONGLONG)nCount * 12); break;
    case TimeUnitMonths:  AddMonths(st, nCount); break;
    case TimeUnitDays:    AddSeconds(st, (LONGLONG)nCount * 86400); break;
    case TimeUnitHours:   AddSeconds(st, (LONGLONG)nCount * 3600); break;
    case TimeUnitMinutes: AddSeconds(st, (LONGLONG)nCount * 60); break;
    case TimeUnitSeconds: AddSeconds(st, nCount); break;
    default: break;
    }
}

int GetDaysInMonth(int nMonth, int nYear)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (nMonth < 1 || nMonth > 12)
        return 0;
    if (nMonth != 2)
        return days[nMonth - 1];
    // The 400-year test must come before the 100-year one: 2000 has 29 days in February, 1900 has
    // 28.
    if (nYear % 400 == 0)
        return 29;
    if (nYear % 100 == 0)
        return 28;
    return nYear % 4 == 0 ? 29 : 28;
}
