/*
 * Checks when a ScheduleInfo rule runs next, along with its interval, names and texts.
 * GetNextOccurrence gets the current time as an argument and is tested by tables of OccurrenceCase
 * rows, while GetNextRun and GetNextRunText get a clock, here one with a fixed time, so no result
 * depends on when the tests run. The expected times show a mark of computed runs: they carry 700
 * milliseconds, except a future start of a Custom rule, which is returned as stored.
 */
#include "TestTimes.h"
#include "model/ScheduleInfo.h"
#include "model/TimeUtils.h"

#include <gtest/gtest.h>

namespace
{
// Bit n stands for day n counted from Sunday = 0, as in SYSTEMTIME::wDayOfWeek. MONDAY | THURSDAY
// is 2 + 16 = 18.
const int MONDAY = 1 << 1, TUESDAY = 1 << 2, THURSDAY = 1 << 4;

struct OccurrenceCase
{
    const char* pszWhat;
    ScheduleInfo info;
    SYSTEMTIME stNow;
    bool bExpected;
    // Compared only when bExpected is true, so rows without a next run leave it empty.
    SYSTEMTIME stExpected;
};
}

TEST(ScheduleInfo, NewRuleIsOnceWithoutStart)
{
    ScheduleInfo info;
    // A rule with a null start is the unset state, and it gives no next run.
    EXPECT_TRUE(IsNullSystemTime(info.stStart));
    EXPECT_EQ(ScheduleInfo::Once, info.nType);
    EXPECT_EQ(0, info.nParam);
    SYSTEMTIME stNext;
    EXPECT_FALSE(info.GetNextOccurrence(stNext, Utc(2006, 10, 10)));
    CScheduleConfig config;
    EXPECT_FALSE(config.bEnabled);
}

TEST(ScheduleInfo, NextOccurrenceOfEachRule)
{
    // Once the start has passed, Daily and Weekly rules use only its time of day, here 08:00. A
    // start still ahead holds them back until then.
    const SYSTEMTIME start = Utc(2006, 10, 1, 8);   // a Sunday
    // A run at exactly the current time counts as over for Once, Daily and Custom, but as still
    // due for Weekly. Custom counts whole intervals from its start: from 08:00 with 3600 seconds,
    // 10:30 lies 9000 seconds in, so two intervals are complete and the third ends at 11:00. In
    // the weekly row without week days, 0x80 sets bit 7, which belongs to no day, so there is no
    // run to find.
    const OccurrenceCase cases[] = {
        {"once ahead", Rule(ScheduleInfo::Once, Utc(2006, 10, 10, 8)), Utc(2006, 10, 9, 12), true,
         Utc(2006, 10, 10, 8, 0, 0, 700)},
        {"once reached", Rule(ScheduleInfo::Once, Utc(2006, 10, 10, 8)), Utc(2006, 10, 10, 8), false, {}},
        {"once passed", Rule(ScheduleInfo::Once, Utc(2006, 10, 10, 8)), Utc(2006, 10, 11), false, {}},
        {"daily before time", Rule(ScheduleInfo::Daily, start), Utc(2006, 10, 10, 7, 59, 59), true,
         Utc(2006, 10, 10, 8, 0, 0, 700)},
        {"daily equal time moves a day", Rule(ScheduleInfo::Daily, start), Utc(2006, 10, 10, 8), true,
         Utc(2006, 10, 11, 8, 0, 0, 700)},
        {"daily over month end", Rule(ScheduleInfo::Daily, start), Utc(2006, 10, 31, 9), true,
         Utc(2006, 11, 1, 8, 0, 0, 700)},
        {"daily future start wins", Rule(ScheduleInfo::Daily, Utc(2006, 10, 20, 6)), Utc(2006, 10, 10, 9), true,
         Utc(2006, 10, 20, 6, 0, 0, 700)},
        {"weekly next ticked day", Rule(ScheduleInfo::Weekly, start, MONDAY | THURSDAY), Utc(2006, 10, 10, 9), true,
         Utc(2006, 10, 12, 8, 0, 0, 700)},
        {"weekly equal time still due", Rule(ScheduleInfo::Weekly, start, MONDAY | THURSDAY), Utc(2006, 10, 12, 8),
         true, Utc(2006, 10, 12, 8, 0, 0, 700)},
        {"weekly later the same day", Rule(ScheduleInfo::Weekly, start, MONDAY | THURSDAY), Utc(2006, 10, 12, 7),
         true, Utc(2006, 10, 12, 8, 0, 0, 700)},
        {"weekly wraps to next week", Rule(ScheduleInfo::Weekly, start, MONDAY | THURSDAY), Utc(2006, 10, 13, 7),
         true, Utc(2006, 10, 16, 8, 0, 0, 700)},
        {"weekly only day passed: a week later", Rule(ScheduleInfo::Weekly, start, TUESDAY), Utc(2006, 10, 10, 10),
         true, Utc(2006, 10, 17, 8, 0, 0, 700)},
        {"weekly future start", Rule(ScheduleInfo::Weekly, Utc(2006, 11, 1, 8), MONDAY), Utc(2006, 10, 10), true,
         Utc(2006, 11, 6, 8, 0, 0, 700)},
        {"weekly without week days", Rule(ScheduleInfo::Weekly, start, 0x80), Utc(2006, 10, 10), false, {}},
        {"custom next interval", Rule(ScheduleInfo::Custom, Utc(2006, 10, 10, 8), 3600), Utc(2006, 10, 10, 10, 30),
         true, Utc(2006, 10, 10, 11, 0, 0, 700)},
        {"custom on the interval", Rule(ScheduleInfo::Custom, Utc(2006, 10, 10, 8), 3600), Utc(2006, 10, 10, 11),
         true, Utc(2006, 10, 10, 12, 0, 0, 700)},
        {"custom future start kept as stored", Rule(ScheduleInfo::Custom, Utc(2006, 10, 20, 8), 3600),
         Utc(2006, 10, 10), true, Utc(2006, 10, 20, 8)},
        {"custom without interval", Rule(ScheduleInfo::Custom, Utc(2006, 10, 10, 8), 0), Utc(2006, 10, 11), false,
         {}},
        {"custom without start", Rule(ScheduleInfo::Custom, NULL_SYSTEMTIME, 60), Utc(2006, 10, 11), false, {}},
        {"unknown type", Rule(7, start), Utc(2006, 10, 11), false, {}},
    };
    for (const OccurrenceCase& c : cases)
    {
        SYSTEMTIME stNext = {};
        bool bFound = c.info.GetNextOccurrence(stNext, c.stNow);
        EXPECT_EQ(c.bExpected, bFound) << c.pszWhat;
        // Without a found run stNext holds no result to compare, and a wrong outcome has been
        // reported above.
        if (c.bExpected && bFound)
        {
            EXPECT_TRUE(IsEqualSystemTime(c.stExpected, stNext)) << c.pszWhat << ": " << Text(stNext);
        }
    }
}

// Past 2038 a 32-bit count of seconds wraps; the next run must still lie ahead of now, or the
// scheduler fires at once, again and again.
TEST(ScheduleInfo, NextRunStaysAheadOfNowAfter2038)
{
    // A signed 32-bit count of seconds since 1970 ends at 03:14:07 on 19 January 2038, and the
    // second row asks one second later. From 03:00 that is 848 seconds, one full interval of 600,
    // so the next run is at 03:20. The long interval is 24855 days and 03:14:07; counted from 1
    // January 2037 it ends on 20 January 2105.
    const OccurrenceCase cases[] = {
        {"custom started before 2038", Rule(ScheduleInfo::Custom, Utc(2030, 1, 1), 3600), Utc(2040, 6, 1, 10, 30),
         true, Utc(2040, 6, 1, 11, 0, 0, 700)},
        {"custom across the boundary", Rule(ScheduleInfo::Custom, Utc(2038, 1, 19, 3), 600),
         Utc(2038, 1, 19, 3, 14, 8), true, Utc(2038, 1, 19, 3, 20, 0, 700)},
        {"custom long interval", Rule(ScheduleInfo::Custom, Utc(2037, 1, 1), 0x7FFFFFFF), Utc(2100, 1, 1), true,
         Utc(2105, 1, 20, 3, 14, 7, 700)},
        {"daily", Rule(ScheduleInfo::Daily, Utc(2006, 10, 1, 8)), Utc(2038, 1, 19, 9), true,
         Utc(2038, 1, 20, 8, 0, 0, 700)},
        {"weekly", Rule(ScheduleInfo::Weekly, Utc(2006, 10, 1, 8), MONDAY), Utc(2038, 1, 19), true,
         Utc(2038, 1, 25, 8, 0, 0, 700)},
    };
    for (const OccurrenceCase& c : cases)
    {
        SYSTEMTIME stNext = {};
        ASSERT_TRUE(c.info.GetNextOccurrence(stNext, c.stNow)) << c.pszWhat;
        EXPECT_TRUE(IsEqualSystemTime(c.stExpected, stNext)) << c.pszWhat << ": " << Text(stNext);
        // Checks the rule itself: the next run lies strictly after now.
        EXPECT_GT(CompareSystemTime(stNext, c.stNow), 0) << c.pszWhat;
    }
}

TEST(ScheduleInfo, NextRunRoundsTheClockToWholeSeconds)
{
    ScheduleInfo daily = Rule(ScheduleInfo::Daily, Utc(2006, 10, 1, 9));
    SYSTEMTIME stNext;
    // 08:59:59.600 counts as 09:00:00, which is no longer later than the daily time.
    ASSERT_TRUE(daily.GetNextRun(stNext, CFixedClock(Utc(2006, 10, 10, 8, 59, 59, 600))));
    EXPECT_EQ(Text(Utc(2006, 10, 11, 9, 0, 0, 700)), Text(stNext));
    // 400 milliseconds round down to 08:59:59, so the run of the same day is still ahead.
    ASSERT_TRUE(daily.GetNextRun(stNext, CFixedClock(Utc(2006, 10, 10, 8, 59, 59, 400))));
    EXPECT_EQ(Text(Utc(2006, 10, 10, 9, 0, 0, 700)), Text(stNext));

    ScheduleInfo once = Rule(ScheduleInfo::Once, Utc(2006, 10, 10, 8));
    // 501 milliseconds round up to 08:00:00, which equals the start, and a Once rule that has
    // reached its start has no next run.
    EXPECT_FALSE(once.GetNextRun(stNext, CFixedClock(Utc(2006, 10, 10, 7, 59, 59, 501))));
}

TEST(ScheduleInfo, NextRunGivesTheTrueDayOfWeek)
{
    SYSTEMTIME stStart = Utc(2006, 10, 20, 8);
    stStart.wDayOfWeek = 0;   // stale field of a hand-made record
    // A future start of a Custom rule comes back as stored, so the wrong day of week would pass
    // through unless GetNextRun sets it from the date.
    ScheduleInfo custom = Rule(ScheduleInfo::Custom, stStart, 60);
    SYSTEMTIME stNext;
    ASSERT_TRUE(custom.GetNextRun(stNext, CFixedClock(Utc(2006, 10, 10))));
    EXPECT_EQ(5, stNext.wDayOfWeek);   // a Friday
}

TEST(ScheduleInfo, IntervalSplitsIntoHoursMinutesSeconds)
{
    ScheduleInfo info;
    int h = -1, m = -1, s = -1;
    // A new rule is of type Once with parameter 0 and has no interval to split.
    EXPECT_FALSE(info.GetInterval(h, m, s));
    // SetInterval also turns the rule into a Custom one. The parameter is in seconds: 3600 + 2 *
    // 60 + 3 = 3723.
    info.SetInterval(1, 2, 3);
    EXPECT_EQ(ScheduleInfo::Custom, info.nType);
    EXPECT_EQ(3723, info.nParam);
    ASSERT_TRUE(info.GetInterval(h, m, s));
    EXPECT_EQ(1, h);
    EXPECT_EQ(2, m);
    EXPECT_EQ(3, s);
    EXPECT_EQ("repeat each 01:02:03", GetScheduleDescription(info));
    // Minutes above 59 are accepted and carried over: 90 minutes are 5400 seconds, read back as 1
    // hour 30 minutes.
    info.SetInterval(0, 90, 0);
    ASSERT_TRUE(info.GetInterval(h, m, s));
    EXPECT_EQ(1, h);
    EXPECT_EQ(30, m);
    EXPECT_EQ(0, s);
}

TEST(ScheduleInfo, CombineTakesEachFieldFromTheChosenRecord)
{
    // The fields follow the order of SYSTEMTIME: year, month, day of week, day, hour, minute,
    // second, milliseconds. The third number is thus the weekday and the fourth the day.
    SYSTEMTIME a = {2006, 10, 2, 10, 9, 30, 15, 500};
    SYSTEMTIME b = {2001, 1, 1, 1, 8, 0, 0, 999};
    // One entry for each field in the same order: 1 takes it from the first record, 2 from the
    // second, and 0 clears it. This selector joins the date of a with the time of b and drops the
    // milliseconds.
    const WORD selector[8] = {1, 1, 1, 1, 2, 2, 2, 0};
    SYSTEMTIME r;
    SYSTEMTIME& ref = CombineSystemTime(r, a, b, selector);
    EXPECT_EQ(&r, &ref);
    EXPECT_EQ(Text({2006, 10, 2, 10, 8, 0, 0, 0}), Text(r));
    // The 3 names neither record and clears its field just as 0 does, so the minute becomes 0.
    const WORD other[8] = {2, 0, 2, 1, 1, 3, 2, 2};
    CombineSystemTime(r, a, b, other);
    EXPECT_EQ(Text({2001, 0, 1, 10, 9, 0, 0, 999}), Text(r));
}

TEST(ScheduleInfo, TypeNames)
{
    const char* names[] = {"One time", "Daily", "Weekly", "Custom", "Unknown"};
    // The last turn uses type 4, one past Custom, which must give "Unknown" and not read past the
    // known names.
    for (int nType = 0; nType < 5; ++nType)
        EXPECT_EQ(names[nType], GetScheduleTypeName(Rule(nType, NULL_SYSTEMTIME)));
    EXPECT_EQ("Unknown", GetScheduleTypeName(Rule(-1, NULL_SYSTEMTIME)));
    EXPECT_EQ("Unknown", GetScheduleDescription(Rule(9, NULL_SYSTEMTIME)));
}

TEST(ScheduleInfo, NextRunTextSaysStoppedWithoutNextRun)
{
    ScheduleInfo once = Rule(ScheduleInfo::Once, Utc(2006, 10, 10, 8));
    EXPECT_EQ("Stopped", GetNextRunText(once, SCHEDULE_FORMAT_TIME, CFixedClock(Utc(2006, 10, 11))));
    // A next run exists here, but the format 0 asks for no part of it, so the text is empty and
    // not "Stopped".
    EXPECT_EQ("", GetNextRunText(once, 0, CFixedClock(Utc(2006, 10, 9))));
}
