/*
 * Checks how file names are parsed back into time stamps by a template. One table settles which
 * names are accepted, further tests look at the fields that were filled, and the last one sends
 * generated dates through FormatTimeStamp and back. Most calls go through a small wrapper for
 * zero-terminated strings; the test of explicit ends calls ParseTimeStamp directly.
 */
#include "foundation/TimeStamp.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase { const char* pszTemplate; const char* pszName; bool bAccepted; };

// The null ends let both strings run to their zero byte.
bool Parse(CTimeStamp& ts, const char* pszTemplate, const char* pszName)
{
    return ParseTimeStamp(ts, pszTemplate, nullptr, pszName, nullptr);
}

} // namespace

TEST(TimeStampParser, AcceptsOnlyNamesThatMatchTheWholeTemplate)
{
    // Literal text and month or day names match in either case, and an unknown tag such as {foo}
    // counts as literal text. Numeric fields take a fixed number of characters, so in "2007-3-5"
    // the month reads "3-" and fails, while a lone "5" at the end of the name passes for the day.
    const ParseCase cases[] = {
        {"{Year}-{Month}-{Day}", "2007-03-05", true},
        {"{Year}-{Month}-{Day}", "1999-03-05", false},   // year out of range
        {"{Year}-{Month}-{Day}", "2038-03-05", false},
        {"{Year}-{Month}-{Day}", "2007-13-05", false},
        {"{Year}-{Month}-{Day}", "2007-03-05x", false},  // name longer than the template
        {"{Year}-{Month}-{Day}", "2007-03", false},      // name ends first
        {"{Year}-{Month}-{Day}", "2007-03-", false},     // an empty field is no number
        {"{Year}-{Month}-{Day}", "2007-3-5", false},     // the month takes "3-"
        {"{Year}-{Month}-{Day}", "2007-03-5", true},     // fewer only where the name ends
        {"{Year}-{Month}-{Day}", "207-03-05", false},    // the year takes exactly four
        {"{MM}", "59", true},
        {"{MM}", "60", false},
        {"{Day}.{Month}", "5.3", false},                 // "5." does not convert
        {"{Day}.{Month}", "05.03", true},
        {"{MMMM}{YYYY}", "july2007", true},
        {"{MMMM}{YYYY}", "JULY2007", true},
        {"{MMMM}{YYYY}", "jul2007", false},
        {"{MMM}", "Dec", true},
        {"{MMM}", "De", false},
        {"{foo}-{Year}", "{FOO}-2010", true},
        {"{foo}-{Year}", "bar-2010", false},
        {"a{b{Year}", "a{b2007", true},
        {"a{b{Year}", "ab2007", false},
        {"{Year", "{YEAR", true},
        {"x}y", "X}Y", true},
        {"{ss}", "5", false},                            // seconds take exactly two
        {"{ss}", "-5", false},
        {"{hh}", "24", false},
        {"{hh}", "+7", true},                            // the C conversion takes a sign
        {"{D}", "0", false},
        {"{D}", "8", false},
        {"{DDDD}", "Wednesday", true},
        {"{DDDD}", "Wed", false},
        {"{DDD}{DD}", "sat31", true},
        {"", "", true},
        {"", "x", false},
    };
    for (const ParseCase& c : cases)
    {
        // A new record for each case, so no field carries over from the previous name.
        CTimeStamp ts;
        EXPECT_EQ(c.bAccepted, Parse(ts, c.pszTemplate, c.pszName)) << c.pszTemplate << " / " << c.pszName;
    }
}

TEST(TimeStampParser, FieldsLandInTheirPlacesAndOthersKeepTheirValues)
{
    CTimeStamp ts;
    ASSERT_TRUE(Parse(ts, "{Year}-{Month}-{Day}", "2007-03-05"));
    EXPECT_EQ(2007, ts.wYear);
    EXPECT_EQ(3, ts.wMonth);
    EXPECT_EQ(5, ts.wDay);
    EXPECT_EQ(0, ts.wHour);

    CTimeStamp minute;
    ASSERT_TRUE(Parse(minute, "{MM}", "59"));
    EXPECT_EQ(59, minute.wMinute);
    // {MM} means minutes, so the month must stay untouched.
    EXPECT_EQ(0, minute.wMonth);

    CTimeStamp names;
    ASSERT_TRUE(Parse(names, "{DDDD} {WeekDay} {MMMM} {ss}", "friday 3 MAY 07"));
    // Numbers in names count weekdays from 1 for Sunday, while the record counts from 0, so 3 is
    // stored as 2. Friday would have left 5.
    EXPECT_EQ(2, names.wDayOfWeek);   // the last field wins: weekday 3 is Tuesday
    EXPECT_EQ(5, names.wMonth);
    EXPECT_EQ(7, names.wSecond);
    // The template names neither year nor day, so both keep the values of a new record.
    EXPECT_EQ(2000, names.wYear);
    EXPECT_EQ(1, names.wDay);

    CTimeStamp shortNames;
    // No separator is needed between the names, as short ones are three letters each: "thu" is day
    // 4 and "sep" month 9.
    ASSERT_TRUE(Parse(shortNames, "{ShortDayName}{ShortMonthName}", "thusep"));
    EXPECT_EQ(4, shortNames.wDayOfWeek);
    EXPECT_EQ(9, shortNames.wMonth);
}

TEST(TimeStampParser, NameAndTemplateEndsAreHonoured)
{
    const char* pszTemplate = "{Year}ignored";
    const char* pszName = "2011-rest";
    CTimeStamp ts;
    // Six characters cover just "{Year}" and four cover "2011", so "ignored" and "-rest" must play
    // no part.
    EXPECT_TRUE(ParseTimeStamp(ts, pszTemplate, pszTemplate + 6, pszName, pszName + 4));
    EXPECT_EQ(2011, ts.wYear);
    // The name may not run past its end into a longer field.
    EXPECT_FALSE(ParseTimeStamp(ts, "{Year}", nullptr, pszName, pszName + 3));
}

TEST(TimeStampParser, ReadsBackWhatTheFormatterWrites)
{
    const char* templates[] = {
        "{Year}-{Month}-{Day}",
        "{DDD}, {dd} {MMMM} {YYYY} {hh}.{Minute}.{ss}",
        "{DayName}_{ShortMonthName}_{Day}_{Year}_{WeekDay}",
        "v{b{Year}{unknown}{Month}",
    };
    SYSTEMTIME st = {2000, 1, 6, 1, 0, 0, 0, 0};
    for (const char* pszTemplate : templates)
    {
        // Sixty steps take every minute and second once and go through all the years from 2000 to
        // 2037, all months, days, weekdays and hours at least once.
        for (int nStep = 0; nStep < 60; ++nStep)
        {
            st.wYear = (WORD)(2000 + nStep % 38);
            st.wMonth = (WORD)(1 + nStep % 12);
            st.wDay = (WORD)(1 + nStep % 31);
            // The weekday is independent of the date: step 0 says Sunday for 1 January 2000, which
            // was a Saturday. The round trip therefore relies on the parser not comparing the two.
            st.wDayOfWeek = (WORD)(nStep % 7);
            st.wHour = (WORD)(nStep % 24);
            st.wMinute = (WORD)nStep;
            // Counting down keeps the second different from the minute at every step, so mixing up
            // the two fields would show.
            st.wSecond = (WORD)(59 - nStep);
            const CTimeStamp original(st);
            std::string strName;
            FormatTimeStamp(original, pszTemplate, nullptr, strName);

            CTimeStamp parsed;
            ASSERT_TRUE(Parse(parsed, pszTemplate, strName.c_str())) << pszTemplate << " / " << strName;
            std::string strAgain;
            // The texts are compared instead of the records, because a template may leave fields
            // out: the first one loses the time of day.
            FormatTimeStamp(parsed, pszTemplate, nullptr, strAgain);
            EXPECT_EQ(strName, strAgain);
        }
    }
}
