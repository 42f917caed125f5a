// Which time-stamp templates are accepted, with which periodicity, and what a refusal says.

#include "gui/wizard/TimeStampFormat.h"

#include <gtest/gtest.h>

// Checks the template rules directly, without a dialog. ValidateTimeStampFormat returns the period
// of a template or TSP_INVALID, and reports through its second argument which tag is missing or,
// with -1, that the text cannot be a folder name. DescribeInvalidTimeStampFormat turns that same
// number into the message, so the numbers expected from the one are the ones fed to the other.
TEST(TimeStampFormat, PeriodicityAndMissingTagOfTemplates)
{
    struct Case
    {
        const char* pszFormat;
        int nPeriod;
        int nBadTag;   // 0 also when the check leaves it alone
    };
    // The finest time tag sets the period, and the coarser ones above it must all be there.
    // Missing tags are numbered 0 for year, 1 for month, 2 for day and 3 for hour:
    // "{Year}-{Month}-{Day}-{Minute}" lacks the hour and gives 3. Case does not matter, and
    // "{YYYY}" is no tag, so there the year is missing.
    const Case cases[] = {
        { "{Year}-{Month}-{Day}", TSP_DAILY, 0 },
        { "{Year}-{Month}-{Day}_{Hour}", TSP_HOURLY, 0 },
        { "{Year}-{Month}-{Day}_{Hour}-{Minute}", TSP_EVERY_MINUTE, 0 },
        { "{year}-{month}", TSP_MONTHLY, 0 },
        { "{Year}-{MonthName}", TSP_MONTHLY, 0 },
        { "{Year}-{ShortMonthName}-{Day} ({ShortDayName})", TSP_DAILY, 0 },
        { "{Year}", TSP_YEARLY, 0 },
        { "{Year}-{Day}", TSP_INVALID, 1 },
        { "{Year}-{Month}-{Day}-{Minute}", TSP_INVALID, 3 },
        { "{Month}-{Day}", TSP_INVALID, 0 },
        { "", TSP_INVALID, 0 },
        { "{YYYY}-{MM}", TSP_INVALID, 0 },
        { "Daily & weekly 100% 'safe'", TSP_INVALID, 0 },
    };
    for (const Case& test : cases)
    {
        // Set afresh for each template, since an accepted one may leave the variable untouched and
        // would otherwise show the previous result.
        int nBadTag = 0;
        EXPECT_EQ(test.nPeriod, ValidateTimeStampFormat(test.pszFormat, &nBadTag)) << test.pszFormat;
        EXPECT_EQ(test.nBadTag, nBadTag) << test.pszFormat;
    }
    // A preset's index is also its period, so each preset must validate to its own number.
    for (int nPeriod = 0; nPeriod < kTimeStampPresetCount; ++nPeriod)
        EXPECT_EQ(nPeriod, ValidateTimeStampFormat(GetTimeStampPreset(nPeriod))) << nPeriod;
}

TEST(TimeStampFormat, TemplatesThatCannotNameOneFolderOfTheSetAreRefused)
{
    // A version folder must stay inside the set's folder and be a name the file system takes.
    const char* const refused[] = {
        "..\\{Year}-{Month}-{Day}", "{Year}\\{Month}", "{Year}/{Month}", "../{Year}", "{Year}:{Month}",
        "{Year}*", "{Year}?", "{Year}<{Month}>", "{Year}|{Month}", "\"{Year}\"", "{Year}\t{Month}", "..", ".", " . ",
    };
    // "..\{Year}-{Month}-{Day}" has all its tags, so its characters alone condemn it. "." has no
    // tag at all and still gives -1 instead of 0: the check of the name takes precedence over a
    // missing year.
    for (const char* pszFormat : refused)
    {
        int nBadTag = 0;
        EXPECT_EQ(TSP_INVALID, ValidateTimeStampFormat(pszFormat, &nBadTag)) << pszFormat;
        EXPECT_EQ(-1, nBadTag) << pszFormat;
    }
    // Dots and other marks inside a name are fine.
    EXPECT_EQ(TSP_DAILY, ValidateTimeStampFormat("{Year}.{Month}.{Day} & co's 100%"));
}

TEST(TimeStampFormat, RefusalMessagesNameTheMissingTagOrTheForbiddenCharacters)
{
    EXPECT_EQ("Invalid Time Stamp Format.\nTag {Year} is missing.", DescribeInvalidTimeStampFormat(0));
    EXPECT_EQ("Invalid Time Stamp Format.\nTag {Month} is missing.", DescribeInvalidTimeStampFormat(1));
    EXPECT_EQ("Invalid Time Stamp Format.\nTag {Day} is missing.", DescribeInvalidTimeStampFormat(2));
    EXPECT_EQ("Invalid Time Stamp Format.\nTag {Hour} is missing.", DescribeInvalidTimeStampFormat(3));
    const std::string strForbidden = DescribeInvalidTimeStampFormat(-1);
    EXPECT_EQ(0u, strForbidden.find("Invalid Time Stamp Format."));
    // Each character is sought with a blank on both sides, as the message lists them, so a mark
    // that merely belongs to the wording does not count.
    for (const char* pszCharacter : { "<", ">", ":", "\"", "/", "\\", "|", "?", "*" })
        EXPECT_NE(std::string::npos, strForbidden.find(std::string(" ") + pszCharacter + " ")) << pszCharacter;
}
