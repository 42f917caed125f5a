// Runs with TZ=Asia/Tokyo (UTC+9 all year) and the en_US locale; see LocalTimeTexts.cmake.
#include "TestTimes.h"
#include "model/ScheduleInfo.h"
#include "model/TimeUtils.h"

#include <gtest/gtest.h>

TEST(LocalTimeTexts, TheEnvironmentIsPinned)
{
    TIME_ZONE_INFORMATION tzi;
    ::GetTimeZoneInformation(&tzi);
    // The bias is what must be added to local time to get UTC, in minutes: 9 hours ahead gives
    // -540.
    ASSERT_EQ(-540, tzi.Bias) << "TZ=Asia/Tokyo did not reach the program";
    ASSERT_EQ(0x409u, ::GetUserDefaultLCID()) << "LC_ALL=en_US.UTF-8 did not reach the program";
}

TEST(LocalTimeTexts, LocalTimeConvertsBothWaysAcrossMidnight)
{
    // 20:30 plus 9 hours is 5:30 on the next day, which here also changes month and year.
    SYSTEMTIME st = Utc(2006, 12, 31, 20, 30, 15, 250);
    SystemTimeToLocalTime(st);
    EXPECT_EQ(2007, st.wYear);
    EXPECT_EQ(1, st.wMonth);
    EXPECT_EQ(1, st.wDay);
    EXPECT_EQ(5, st.wHour);
    EXPECT_EQ(30, st.wMinute);
    EXPECT_EQ(250, st.wMilliseconds);
    // The day of the week has to follow the new date.
    EXPECT_EQ(1, st.wDayOfWeek);   // a Monday
    LocalTimeToSystemTime(st);
    EXPECT_TRUE(IsEqualSystemTime(Utc(2006, 12, 31, 20, 30, 15, 250), st));
}

TEST(LocalTimeTexts, FormatScheduleTimeByFlags)
{
    const SYSTEMTIME st = Utc(2006, 10, 10, 8, 5, 9);   // 17:05:09 in Tokyo
    struct Case { int nFlags; bool bIsLocal; const char* pszExpected; };
    // SCHEDULE_FORMAT_FIXED gives the date as "Tue, Oct 10 2006", and without it the locale's
    // short form appears. A time marked as local is not shifted, so the hour stays 8. With neither
    // time nor date asked for, the text is empty.
    const Case cases[] = {
        {SCHEDULE_FORMAT_TIME | SCHEDULE_FORMAT_DATE | SCHEDULE_FORMAT_FIXED, false, "5:05:09 PM Tue, Oct 10 2006"},
        {SCHEDULE_FORMAT_TIME | SCHEDULE_FORMAT_FIXED, false, "5:05:09 PM"},
        {SCHEDULE_FORMAT_DATE | SCHEDULE_FORMAT_FIXED, false, "Tue, Oct 10 2006"},
        {SCHEDULE_FORMAT_TIME | SCHEDULE_FORMAT_FIXED, true, "8:05:09 AM"},
        {SCHEDULE_FORMAT_TIME, false, "5:05:09 PM"},
        {SCHEDULE_FORMAT_TIME | SCHEDULE_FORMAT_DATE, false, "5:05:09 PM 10/10/2006"},
        {0, false, ""},
        {SCHEDULE_FORMAT_FIXED, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pszExpected, FormatScheduleTime(st, c.nFlags, c.bIsLocal)) << std::hex << c.nFlags;
}

TEST(LocalTimeTexts, TimesWindowsRefusesShowUnknown)
{
    SYSTEMTIME bad = Utc(2006, 10, 10, 8);
    bad.wMonth = 13;
    EXPECT_EQ("Unknown", FormatScheduleTime(bad, SCHEDULE_FORMAT_DATE, true));
    bad = Utc(2006, 10, 10, 8);
    bad.wHour = 25;
    // The date alone would be valid, but one bad part makes the whole text "Unknown".
    EXPECT_EQ("Unknown", FormatScheduleTime(bad, SCHEDULE_FORMAT_TIME | SCHEDULE_FORMAT_DATE, true));
    // A rule with an unset start has nothing to show.
    EXPECT_EQ("Unknown", GetScheduleDescription(Rule(ScheduleInfo::Once, NULL_SYSTEMTIME)));
}

TEST(LocalTimeTexts, DescriptionOfEachRule)
{
    const SYSTEMTIME start = Utc(2006, 10, 1, 8);   // 17:00 in Tokyo
    EXPECT_EQ("5:00:00 PM 10/1/2006", GetScheduleDescription(Rule(ScheduleInfo::Once, start)));
    EXPECT_EQ("5:00:00 PM", GetScheduleDescription(Rule(ScheduleInfo::Daily, start)));
    EXPECT_EQ(" at 5:00:00 PM", GetScheduleDescription(Rule(ScheduleInfo::Weekly, start, 0x12)));
    // The parameter is in seconds: 600 are shown as 00:10:00. The start does not appear.
    EXPECT_EQ("repeat each 00:10:00", GetScheduleDescription(Rule(ScheduleInfo::Custom, start, 600)));
}

TEST(LocalTimeTexts, NextRunTextShowsTheNextRunInLocalTime)
{
    ScheduleInfo daily = Rule(ScheduleInfo::Daily, Utc(2006, 10, 1, 8));
    // One hour after that day's run at 8:00 UTC, so the next run is on the following day, 29
    // February in the leap year 2040.
    CFixedClock clock(Utc(2040, 2, 28, 9));
    EXPECT_EQ("5:00:00 PM Wed, Feb 29 2040",
              GetNextRunText(daily, SCHEDULE_FORMAT_TIME | SCHEDULE_FORMAT_DATE | SCHEDULE_FORMAT_FIXED, clock));
    // A weekly rule with parameter 0 has no day to run on, hence no next run.
    EXPECT_EQ("Stopped", GetNextRunText(Rule(ScheduleInfo::Weekly, Utc(2006, 10, 1, 8), 0), SCHEDULE_FORMAT_TIME, clock));
}
