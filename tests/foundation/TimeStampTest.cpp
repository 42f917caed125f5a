/*
 * Checks the time stamp record, its range-checked setters and the expansion of templates into
 * names. Small helpers build a record from plain numbers and format it into a new string, and a
 * table pairs templates with the expected text and the returned flag. The later tests cover
 * appending, digit counts, out-of-range fields and the configured template used with the current
 * time.
 */
#include "foundation/TimeStamp.h"

#include <gtest/gtest.h>

namespace {

// The arguments follow the order of SYSTEMTIME, with the day of the week before the day of the
// month.
CTimeStamp MakeTime(WORD wYear, WORD wMonth, WORD wDayOfWeek, WORD wDay, WORD wHour, WORD wMinute, WORD wSecond)
{
    SYSTEMTIME st = {wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, 0};
    return CTimeStamp(st);
}

std::string Format(const CTimeStamp& time, const char* pszTemplate, bool* pExpanded = nullptr)
{
    std::string strOut;
    const bool bExpanded = FormatTimeStamp(time, pszTemplate, nullptr, strOut);
    if (pExpanded)
        *pExpanded = bExpanded;
    return strOut;
}

struct FormatCase { const char* pszTemplate; const char* pszExpected; bool bExpanded; };

} // namespace

TEST(TimeStamp, NewRecordIsYear2000Day1AndSettersKeepTheirRanges)
{
    CTimeStamp ts;
    EXPECT_EQ(2000, ts.wYear);
    EXPECT_EQ(1, ts.wDay);
    // Month 0 marks a month not yet filled in; SetMonth itself refuses 0.
    EXPECT_EQ(0, ts.wMonth);
    EXPECT_EQ(0, ts.wHour);
    // The same size as SYSTEMTIME, which is eight 16-bit fields.
    EXPECT_EQ(16u, sizeof(CTimeStamp));

    EXPECT_FALSE(ts.SetYear(1999));
    EXPECT_FALSE(ts.SetYear(2038));
    EXPECT_TRUE(ts.SetYear(2037));
    EXPECT_FALSE(ts.SetMonth(0));
    EXPECT_FALSE(ts.SetMonth(13));
    EXPECT_TRUE(ts.SetMonth(12));
    EXPECT_FALSE(ts.SetDay(0));
    EXPECT_FALSE(ts.SetDay(32));
    EXPECT_TRUE(ts.SetDay(31));
    EXPECT_FALSE(ts.SetHour(24));
    EXPECT_TRUE(ts.SetHour(0));
    EXPECT_EQ(2037, ts.wYear);
    EXPECT_EQ(12, ts.wMonth);
    EXPECT_EQ(31, ts.wDay);
}

TEST(TimeStamp, TemplatesExpandAsTheTagTableSays)
{
    // Sunday 1 July 2007, 09:05:03.
    const CTimeStamp sunday = MakeTime(2007, 7, 0, 1, 9, 5, 3);
    // The flag is true once at least one tag was replaced, so "a{b{Year}" counts although its
    // first brace stays as text. In "{DD}{d}{D}" the day gives "01" and Sunday, stored as 0,
    // prints as 1 twice, which makes "0111".
    const FormatCase cases[] = {
        {"{Year}-{Month}-{Day}", "2007-07-01", true},
        {"{DDD}, {dd} {MMMM} {YYYY} {hh}.{mm}.{ss}", "Sun, 01 July 2007 09.05.03", true},
        {"{MM}", "05", true},                  // minute, whatever the month
        {"{mm}", "05", true},
        {"{month}", "07", true},
        {"{DD}{d}{D}", "0111", true},          // day of month, then day of week twice
        {"{yyyy}", "2007", true},
        {"{Second}{Minute}{Hour}", "030509", true},
        {"{WeekDay}", "1", true},
        {"{MonthName}{ShortMonthName}{MMM}", "JulyJulJul", true},
        {"{DayName}{DDDD}{ShortDayName}", "SundaySundaySun", true},
        {"{foo}", "{foo}", false},
        {"{Year", "{Year", false},
        {"a{b{Year}", "a{b2007", true},
        {"x}y", "x}y", false},
        {"plain name", "plain name", false},
        {"", "", false},
        {"{}", "{}", false},
        {"{Year}}{", "2007}{", true},
    };
    for (const FormatCase& c : cases)
    {
        // Starts as the opposite of the expected value, so the check below can't pass on a flag
        // that was never set.
        bool bExpanded = !c.bExpanded;
        EXPECT_EQ(c.pszExpected, Format(sunday, c.pszTemplate, &bExpanded)) << c.pszTemplate;
        EXPECT_EQ(c.bExpanded, bExpanded) << c.pszTemplate;
    }

    EXPECT_EQ("2007-03-05", Format(MakeTime(2007, 3, 1, 5, 0, 0, 0), "{Year}-{Month}-{Day}"));
    // Saturday is stored as 6 and printed as 7.
    EXPECT_EQ("7 Saturday", Format(MakeTime(2007, 7, 6, 7, 0, 0, 0), "{WeekDay} {DayName}"));
}

TEST(TimeStamp, FormatterAppendsAndHonoursTheTemplateEnd)
{
    const CTimeStamp ts = MakeTime(2010, 12, 3, 24, 23, 59, 58);
    std::string strOut = "backup-";
    const char* pszTemplate = "{Year}{Month}garbage";
    // "{Year}{Month}" is 6 + 7 = 13 characters, so the end lies right before "garbage". The text
    // already in strOut must survive.
    EXPECT_TRUE(FormatTimeStamp(ts, pszTemplate, pszTemplate + 13, strOut));
    EXPECT_EQ("backup-201012", strOut);
}

TEST(TimeStamp, NumbersKeepTheirLowestDigits)
{
    std::string strOut;
    AppendNumber(7, 2, strOut);
    AppendNumber(123, 2, strOut);
    AppendNumber(4294967295u, 10, strOut);
    AppendNumber(5, 0, strOut);
    // The pieces are "07", padded to two digits, "23", cut from 123, then "4294967295", and
    // nothing at all for zero digits.
    EXPECT_EQ("07234294967295", strOut);
}

TEST(TimeStamp, ZeroedRecordNamesStayInsideTheTables)
{
    SYSTEMTIME zero = {};
    const CTimeStamp ts(zero);
    // Month 0 takes the name of month 12, while the number is still printed as 00.
    EXPECT_EQ("December Dec 00", Format(ts, "{MonthName} {MMM} {Month}"));
    // Names wrap around: 250 is 20 * 12 + 10, so October, and 99 is 14 * 7 + 1, so Monday, printed
    // as 2.
    SYSTEMTIME wild = {2000, 250, 99, 1, 0, 0, 0, 0};
    EXPECT_EQ("October Monday 2", Format(CTimeStamp(wild), "{MonthName} {DayName} {WeekDay}"));
}

TEST(TimeStamp, FormatNowUsesTheConfiguredTemplate)
{
    CTimeStampConfig config;
    EXPECT_EQ("{Year}-{Month}-{Day}", config.strTemplate);
    EXPECT_EQ(7, config.nKeep);

    SYSTEMTIME before;
    ::GetLocalTime(&before);
    const std::string strName = config.FormatNow();
    // Four digits, two dashes and two fields of two digits make ten characters.
    ASSERT_EQ(10u, strName.size());
    CTimeStamp parsed;
    ASSERT_TRUE(ParseTimeStamp(parsed, config.strTemplate.c_str(), nullptr, strName.c_str(), nullptr));
    EXPECT_EQ(before.wYear, parsed.wYear);

    // A template without tags comes back unchanged, whatever the time.
    config.strTemplate = "fixed";
    EXPECT_EQ("fixed", config.FormatNow());
}
