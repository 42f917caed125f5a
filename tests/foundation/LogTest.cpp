/*
 * Checks how log lines get their kind, category and text, using a log that records lines instead
 * of showing them. Log writes plain information, LogError appends a reason for a failing code, and
 * LogFormat picks the kind from the code it is given. The category numbers are compared as plain
 * integers, so renumbering a category breaks a test.
 */
#include "foundation/Log.h"

#include "tests/support/RecordingLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Log, LogWritesAnInformationLine)
{
    CRecordingLog log;
    log.Log(LOG_CATEGORY_HEADLINE, "Backup Started.");
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_EQ(LOGGER_INFO, log.Lines()[0].nKind);
    EXPECT_EQ(1, log.Lines()[0].nCategory);
    EXPECT_EQ("Backup Started.", log.Lines()[0].strText);
}

TEST(Log, LogErrorAddsTheReasonForANonZeroCode)
{
    CRecordingLog log;
    log.LogError(LOG_CATEGORY_STEP, "Backup failed.", ERR_ACCESS_DENIED);
    log.LogError(LOG_CATEGORY_ACTION, "Bare text.", ERR_OK);
    ASSERT_EQ(2u, log.Lines().size());
    EXPECT_EQ(LOGGER_ERROR, log.Lines()[0].nKind);
    EXPECT_EQ(2, log.Lines()[0].nCategory);
    // The reason comes from GetErrorText, so this comparison follows its wording. The next check
    // fixes the code itself, in hexadecimal with a closing h.
    EXPECT_EQ("Backup failed. Reason: " + GetErrorText(ERR_ACCESS_DENIED), log.Lines()[0].strText);
    EXPECT_NE(std::string::npos, log.Lines()[0].strText.find("(80070005h)"));
    // With ERR_OK no reason is added, but the line is still an error: LogError does not choose the
    // kind by the code.
    EXPECT_EQ(LOGGER_ERROR, log.Lines()[1].nKind);
    EXPECT_EQ("Bare text.", log.Lines()[1].strText);
}

TEST(Log, LogFormatChoosesTheKindByTheCode)
{
    struct FormatCase { ErrorID nCode; int nKind; std::string strText; };
    const FormatCase cases[] = {
        {ERR_OK, LOGGER_INFO, "7 errors found. 100%"},
        {ERR_BLOWFISH_KEY, LOGGER_ERROR, "7 errors found. 100% Reason: The password is empty or longer than 56 characters. (A004A500h)"},
    };
    for (const FormatCase& c : cases)
    {
        CRecordingLog log;
        // The percent sign arrives as an argument and must come out unchanged. If the finished
        // text were used as a format string again, it could be misread.
        log.LogFormat(LOG_CATEGORY_ERRORS_FOUND, c.nCode, "%d errors found. %s", 7, "100%");
        ASSERT_EQ(1u, log.Lines().size());
        EXPECT_EQ(c.nKind, log.Lines()[0].nKind);
        EXPECT_EQ(6, log.Lines()[0].nCategory);
        EXPECT_EQ(c.strText, log.Lines()[0].strText);
    }
}

TEST(Log, LongFormattedLinesAreCut)
{
    CRecordingLog log;
    std::string strLong(1500, 'x');
    log.LogFormat(LOG_CATEGORY_PROTOCOL, ERR_OK, "%s", strLong.c_str());
    ASSERT_EQ(1u, log.Lines().size());
    // Of 1500 characters the first 1023 remain, and the cut text is still logged as one line.
    EXPECT_EQ(std::string(1023, 'x'), log.Lines()[0].strText);
}

TEST(Log, DefaultsGoThroughOverriddenOperations)
{
    // A log pane may override Log itself; LogFormat must reach that override.
    struct CPaneLog : CRecordingLog
    {
        void Log(int nCategory, const char* pszText) override
        {
            // The qualified call reaches the recording version. An unqualified one would call this
            // override again without end.
            CRecordingLog::Log(nCategory, ("pane: " + std::string(pszText)).c_str());
        }
    } log;
    log.LogFormat(LOG_CATEGORY_SUMMARY, ERR_OK, "SUMMARY:");
    ASSERT_EQ(1u, log.Lines().size());
    // The prefix proves that LogFormat went through the virtual Log instead of writing the line
    // directly.
    EXPECT_EQ("pane: SUMMARY:", log.Lines()[0].strText);
}
