/*
 * Checks the time helpers with tables of cases: comparison, conversion between SYSTEMTIME,
 * FILETIME and Unix seconds, adding seconds or calendar units, month lengths and the null time.
 * Expected times come from Utc, which fills in the day of the week, and are mostly compared as
 * Text, which prints every field. A wrong weekday or leftover milliseconds therefore fails a case
 * even when date and time are right.
 */
#include "TestTimes.h"
#include "model/TimeUtils.h"

#include <gtest/gtest.h>

TEST(TimeUtils, CompareDecidesByFirstDifferingFieldAndIgnoresDayOfWeek)
{
    struct Case { SYSTEMTIME a, b; int nExpected; };
    SYSTEMTIME wrongDay = Utc(2006, 3, 1);
    // 1 March 2006 was a Wednesday (3); the false 6 must not affect the comparison.
    wrongDay.wDayOfWeek = 6;
    // In the second row the month decides, although day, hour, minute, second and millisecond are
    // all smaller on the left.
    const Case cases[] = {
        {Utc(2006, 3, 1), wrongDay, 0},
        {Utc(2006, 3, 1), Utc(2006, 2, 28, 23, 59, 59, 999), 1},
        {Utc(2006, 2, 28, 23, 59, 59, 998), Utc(2006, 2, 28, 23, 59, 59, 999), -1},
        {Utc(2005, 12, 31), Utc(2006, 1, 1), -1},
        {Utc(2040, 1, 1), Utc(2037, 12, 31), 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.nExpected, CompareSystemTime(c.a, c.b)) << Text(c.a) << " vs " << Text(c.b);
        // Swapping the arguments must flip the sign, and the results are exactly -1, 0 and 1.
        EXPECT_EQ(-c.nExpected, CompareSystemTime(c.b, c.a));
        EXPECT_EQ(c.nExpected == 0, IsEqualSystemTime(c.a, c.b));
    }
}

TEST(TimeUtils, UnixSecondsConvertBothWays)
{
    struct Case { long t; SYSTEMTIME st; };
    // The rows take in both sides of 1970 and the largest 32-bit count, 0x7FFFFFFF; long has 32
    // bits on Windows.
    const Case cases[] = {
        {0, Utc(1970, 1, 1)},
        {86399, Utc(1970, 1, 1, 23, 59, 59)},
        {-1, Utc(1969, 12, 31, 23, 59, 59)},
        {1000000000, Utc(2001, 9, 9, 1, 46, 40)},
        {0x7FFFFFFF, Utc(2038, 1, 19, 3, 14, 7)},
    };
    for (const Case& c : cases)
    {
        SYSTEMTIME st;
        UnixTimeToSystemTime(c.t, st);
        EXPECT_EQ(Text(c.st), Text(st)) << c.t;
        // A starting value that no row expects, so a call that leaves t untouched is noticed.
        long t = 12345;
        SystemTimeToUnixTime(c.st, t);
        EXPECT_EQ(c.t, t) << Text(c.st);
    }
    SYSTEMTIME epoch;
    UnixTimeToSystemTime(0, epoch);
    EXPECT_EQ(4, epoch.wDayOfWeek);   // a Thursday
}

TEST(TimeUtils, FileTimeToUnixDropsFractionsTowardsThePast)
{
    FILETIME ft;
    UnixTimeToFileTime(10, ft);
    ULARGE_INTEGER value = {{ft.dwLowDateTime, ft.dwHighDateTime}};
    // 10.5 seconds, which must come back as 10.
    value.QuadPart += TICKS_PER_SECOND / 2;
    FILETIME half = {value.LowPart, value.HighPart};
    long t = 0;
    FileTimeToUnixTime(half, t);
    EXPECT_EQ(10, t);

    // Half a second before 1970 lies in the second -1, not in a huge unsigned count.
    UnixTimeToFileTime(0, ft);
    // Copied half by half, as a FILETIME need not be aligned for access as one 64-bit number.
    value.LowPart = ft.dwLowDateTime;
    value.HighPart = ft.dwHighDateTime;
    // A FILETIME counts from 1601, so going below 1970 does not wrap. The result is -0.5 seconds,
    // which rounds down to -1, where cutting off the fraction would give 0.
    value.QuadPart -= TICKS_PER_SECOND / 2;
    FILETIME before = {value.LowPart, value.HighPart};
    FileTimeToUnixTime(before, t);
    EXPECT_EQ(-1, t);
}

TEST(TimeUtils, AddSecondsDropsMillisecondsAndRecomputesDayOfWeek)
{
    struct Case { SYSTEMTIME st; long long nSeconds; SYSTEMTIME expected; };
    // In the first row 23:59:59.700 plus one second gives midnight exactly: the 700 milliseconds
    // are dropped, not carried. The 2138 row adds 36600 days; the 100 years from 2038 have 36524,
    // as 2100 is no leap year, and the other 76 lead from 1 January to 18 March. That is over 3
    // billion seconds, hence the 64-bit count.
    const Case cases[] = {
        {Utc(2006, 12, 31, 23, 59, 59, 700), 1, Utc(2007, 1, 1)},
        {Utc(2007, 1, 1), -1, Utc(2006, 12, 31, 23, 59, 59)},
        // The 32-bit count of seconds ends here; the arithmetic must carry on.
        {Utc(2038, 1, 19, 3, 14, 7), 1, Utc(2038, 1, 19, 3, 14, 8)},
        {Utc(2038, 1, 1), 86400LL * 366 * 100, Utc(2138, 3, 18)},
        {Utc(1969, 12, 31, 23, 59, 59), 1, Utc(1970, 1, 1)},
    };
    for (const Case& c : cases)
    {
        SYSTEMTIME st = c.st;
        AddSeconds(st, c.nSeconds);
        EXPECT_EQ(Text(c.expected), Text(st)) << Text(c.st) << " + " << c.nSeconds;
    }
}

TEST(TimeUtils, AddTimeUnitsByUnit)
{
    struct Case { SYSTEMTIME st; int nUnit; int nCount; SYSTEMTIME expected; };
    // Months and years keep the day where they can and otherwise take the last day of the month:
    // 31 January plus a month is 28 February, and 29 February 2004 plus a year is 28 February
    // 2005. The last two rows use units that do not exist, 9 and -1, and the time must stay as it
    // was, down to its 5 milliseconds.
    const Case cases[] = {
        {Utc(2004, 2, 28, 12), TimeUnitDays, 1, Utc(2004, 2, 29, 12)},
        {Utc(2005, 2, 28, 12), TimeUnitDays, 1, Utc(2005, 3, 1, 12)},
        {Utc(2006, 10, 10, 23), TimeUnitHours, 2, Utc(2006, 10, 11, 1)},
        {Utc(2006, 10, 10, 0, 0), TimeUnitMinutes, -1, Utc(2006, 10, 9, 23, 59)},
        {Utc(2006, 10, 10, 0, 0, 30), TimeUnitSeconds, 45, Utc(2006, 10, 10, 0, 1, 15)},
        {Utc(2037, 12, 31), TimeUnitDays, 400, Utc(2039, 2, 4)},
        {Utc(2006, 1, 31, 8), TimeUnitMonths, 1, Utc(2006, 2, 28, 8)},
        {Utc(2004, 2, 29, 8), TimeUnitYears, 1, Utc(2005, 2, 28, 8)},
        {Utc(2006, 11, 15), TimeUnitMonths, 2, Utc(2007, 1, 15)},
        {Utc(2006, 10, 10, 8, 0, 0, 5), 9, 1, Utc(2006, 10, 10, 8, 0, 0, 5)},
        {Utc(2006, 10, 10, 8, 0, 0, 5), -1, 1, Utc(2006, 10, 10, 8, 0, 0, 5)},
    };
    for (const Case& c : cases)
    {
        SYSTEMTIME st = c.st;
        AddTimeUnits(st, c.nUnit, c.nCount);
        EXPECT_EQ(Text(c.expected), Text(st)) << Text(c.st) << " unit " << c.nUnit << " x " << c.nCount;
    }
}

TEST(TimeUtils, DaysInMonthFollowTheGregorianLeapRule)
{
    struct Case { int nMonth, nYear, nDays; };
    // 2000 is a leap year because 400 divides it; 1900 and 2100 are not. Months 0 and 13 give 0
    // days.
    const Case cases[] = {
        {2, 2000, 29}, {2, 2004, 29}, {2, 1900, 28}, {2, 2005, 28}, {2, 2100, 28},
        {1, 2006, 31}, {4, 2006, 30}, {12, 2006, 31}, {9, 2006, 30}, {0, 2006, 0}, {13, 2006, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nDays, GetDaysInMonth(c.nMonth, c.nYear)) << c.nMonth << "/" << c.nYear;
}

TEST(TimeUtils, NullTimeIsAllZero)
{
    EXPECT_TRUE(IsNullSystemTime(NULL_SYSTEMTIME));
    SYSTEMTIME st = NULL_SYSTEMTIME;
    // One millisecond is enough to make a time not null.
    st.wMilliseconds = 1;
    EXPECT_FALSE(IsNullSystemTime(st));
}
