// Runs with TZ=Asia/Tokyo (UTC+9 all year); see DisplayTimes.cmake. In UTC, the zone of most
// machines that run the tests, a time shown without its conversion to local time reads the same
// as a converted one.
#include "gui/app/DisplayFormat.h"

#include <gtest/gtest.h>

namespace
{
const LCID US = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
}

TEST(DisplayTimes, TheTimeZoneIsPinned)
{
    TIME_ZONE_INFORMATION tzi;
    ::GetTimeZoneInformation(&tzi);
    ASSERT_EQ(-540, tzi.Bias) << "TZ=Asia/Tokyo did not reach the program";
}

// One instant, held in UTC or in local form, shows one text: the local time.
TEST(DisplayTimes, AFileTimeShowsItsLocalTimeWhetherHeldInUtcOrLocalForm)
{
    const SYSTEMTIME stUtc = {2026, 7, 3, 15, 10, 30, 0, 0};
    FILETIME ft;
    ASSERT_TRUE(::SystemTimeToFileTime(&stUtc, &ft));
    const WinFileTime utc(ft, false);
    WinFileTime local = utc;
    ASSERT_EQ(ERR_OK, local.SetLocal(true));
    EXPECT_TRUE(local.bLocal);
    EXPECT_EQ("7/15/2026 7:30:00 PM", FormatFileTime(utc, US));
    EXPECT_EQ("7/15/2026 7:30:00 PM", FormatFileTime(local, US));
}
