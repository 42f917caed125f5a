// Display texts of sizes, durations and times. Dates are checked in a named locale (English,
// United States), so the texts do not depend on the machine's settings; times that depend on the
// time zone are checked in DisplayTimes.cpp, which runs in a zone of its own.

#include "gui/app/DisplayFormat.h"

#include <gtest/gtest.h>

namespace
{
const LCID US = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
}

TEST(DisplayFormat, Sizes)
{
    const struct
    {
        uint64_t nSize;
        const char* pszText;
    } cases[] = {
        {0, "0 B"},
        {1, "1.00 B"},
        {512, "512.00 B"},
        {1023, "1023.00 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1023.99 KB"},
        {1048576, "1.00 MB"},
        {1073741823, "1023.99 MB"},
        {1073741824, "1.00 GB"},
        {1073741824ull * 1536, "1536.00 GB"},
        {1073741824ull * 5000000 + 1073741824ull / 4, "5000000.25 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pszText, FormatFileSize(c.nSize)) << c.nSize;
}

TEST(DisplayFormat, Durations)
{
    const struct
    {
        int nSeconds;
        const char* pszText;
    } cases[] = {{0, "0 sec"},    {-5, "0 sec"},    {1, "1 sec"},     {59, "59 sec"},   {60, "1 min"},
                 {119, "1 min"},  {3599, "59 min"}, {3600, "1 hrs"},  {86399, "23 hrs"}, {86400, "1 days"},
                 {864000, "10 days"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.pszText, FormatDuration(c.nSeconds)) << c.nSeconds;
}

TEST(DisplayFormat, TimesInANamedLocale)
{
    EXPECT_EQ("", FormatSystemTime(SYSTEMTIME{}, US));
    EXPECT_EQ("12/1/2026 2:05:06 PM", FormatSystemTime(SYSTEMTIME{2026, 12, 2, 1, 14, 5, 6, 0}, US));
    EXPECT_EQ("12/1/2026", FormatSystemTime(SYSTEMTIME{2026, 12, 2, 1, 0, 0, 0, 0}, US));
    EXPECT_EQ("Invalid date", FormatSystemTime(SYSTEMTIME{2026, 13, 0, 40, 0, 0, 0, 0}, US));

    EXPECT_EQ("12/1/2026 2:05:06 PM", FormatOleDateTime(COleDateTime(2026, 12, 1, 14, 5, 6), US));
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ("Invalid date", FormatOleDateTime(invalid, US));

    // The zero time is empty in both forms.
    EXPECT_EQ("", FormatFileTime(WinFileTime(), US));
    WinFileTime zeroLocal;
    ASSERT_EQ(ERR_OK, zeroLocal.SetLocal(true));
    EXPECT_EQ("", FormatFileTime(zeroLocal, US));

    // The user's own locale is the default.
    const SYSTEMTIME stLocal = {2026, 7, 3, 15, 10, 30, 0, 0};
    EXPECT_EQ(FormatSystemTime(stLocal, ::GetUserDefaultLCID()), FormatSystemTime(stLocal));
}
