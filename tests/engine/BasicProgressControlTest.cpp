#include "engine/BasicProgressControl.h"
#include "foundation/FileInfo.h"

#include "tests/engine/FakeEngineClock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

COperationStatus StatusOf(CBasicProgressControl& control)
{
    COperationStatus status;
    control.GetStatus(status);
    return status;
}

class BasicProgressControlTest : public ::testing::Test
{
protected:
    BasicProgressControlTest() : control(clock) {}

    CFakeEngineClock clock;
    CBasicProgressControl control;
};

} // namespace

TEST_F(BasicProgressControlTest, NewControlReportsNothingDone)
{
    const COperationStatus status = StatusOf(control);
    EXPECT_EQ(OPERATION_READY, status.nState);
    EXPECT_EQ(0.0, status.dProgress);
    EXPECT_EQ(0, status.nElapsedSeconds);
    EXPECT_EQ(0, status.nRemainingSeconds);
    EXPECT_EQ(0.0, status.dItemProgress);
    EXPECT_EQ(0.0, status.dIdenticalRatio);
    EXPECT_EQ("", status.strStatus);
}

TEST_F(BasicProgressControlTest, BackupStartsWithNoProgressAndItsStartedText)
{
    clock.SetLocal(2007, 1, 5, 14, 3, 7);
    control.Begin(OPERATION_BACKUP);
    clock.Advance(2500);
    const COperationStatus status = StatusOf(control);
    EXPECT_EQ(OPERATION_BACKUP, status.nState);
    EXPECT_EQ(0.0, status.dProgress);
    EXPECT_EQ("Backup started.", status.strStatus);
    EXPECT_EQ(2, status.nElapsedSeconds);
    EXPECT_TRUE(SameTime(clock.Local(), status.stStart));
}

TEST_F(BasicProgressControlTest, EndSetsStateTextAndCompletesTheProgress)
{
    struct Case
    {
        OperationState operation;
        ErrorID nResult;
        OperationState expected;
        const char* pszText;
    };
    const Case cases[] = {
        {OPERATION_BACKUP, ERR_OK, OPERATION_FINISHED, "Backup finished with no errors."},
        {OPERATION_BACKUP, ERR_CANCELLED, OPERATION_CANCELED, "Backup canceled by user."},
        {OPERATION_BACKUP, ERR_ACCESS_DENIED, OPERATION_ERROR, "Backup finished with errors."},
        {OPERATION_REFRESH, ERR_UNSPECIFIED, OPERATION_ERROR, "Refresh finished with errors."},
        {OPERATION_RESTORE, ERR_OK, OPERATION_FINISHED, "Restore finished with no errors."},
        {OPERATION_CLEANUP, ERR_CANCELLED, OPERATION_CANCELED, "Cleanup canceled by user."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszText);
        control.Begin(c.operation);
        control.AddItem(1, 1000, 1000)->Begin();
        clock.Advance(3200);
        control.End(c.nResult);
        clock.Advance(60000);
        const COperationStatus status = StatusOf(control);
        EXPECT_EQ(c.expected, status.nState);
        EXPECT_EQ(c.pszText, status.strStatus);
        EXPECT_EQ(1.0, status.dProgress);
        EXPECT_EQ(0, status.nRemainingSeconds);
        EXPECT_EQ(3, status.nElapsedSeconds);   // frozen at the end
        EXPECT_EQ(0.0, status.dItemProgress);   // the items are gone
    }
}

TEST_F(BasicProgressControlTest, OnlyABackupMovesTheStartAndFinishTimes)
{
    clock.SetLocal(2007, 1, 5, 14, 0, 0);
    control.Begin(OPERATION_BACKUP);
    clock.SetLocal(2007, 1, 5, 15, 0, 0);
    control.End(ERR_OK);
    const COperationStatus backup = StatusOf(control);
    EXPECT_EQ(14, backup.stStart.wHour);
    EXPECT_EQ(15, backup.stFinish.wHour);

    for (OperationState other : {OPERATION_REFRESH, OPERATION_RESTORE, OPERATION_VERIFY, OPERATION_CLEANUP})
    {
        clock.SetLocal(2008, 2, 2, 16, 0, 0);
        control.Begin(other);
        control.End(ERR_OK);
        const COperationStatus status = StatusOf(control);
        EXPECT_TRUE(SameTime(backup.stStart, status.stStart));
        EXPECT_TRUE(SameTime(backup.stFinish, status.stFinish));
    }
}

TEST_F(BasicProgressControlTest, ProgressIsDoneOverTotalOfAllItems)
{
    control.Begin(OPERATION_BACKUP);
    IProgressHandler* pFirst = control.AddItem(1, 300, 0);
    IProgressHandler* pSecond = control.AddItem(2, 0, 0);
    EXPECT_EQ(0.0, control.GetFraction());   // no total yet
    pSecond->SetTotal(100);
    pFirst->Begin();
    pFirst->SetProgress(150);
    pSecond->Begin();
    pSecond->SetProgress(50);
    EXPECT_EQ(0.5, StatusOf(control).dProgress);
    EXPECT_EQ(150u, pFirst->GetProgress());
    EXPECT_EQ(100u, pSecond->GetTotal());
}

// Items folded away once their steps ran keep the fraction as it was, and leave the items added
// before the mark alone.
TEST_F(BasicProgressControlTest, RetiredItemsKeepTheFraction)
{
    control.Begin(OPERATION_BACKUP);
    IProgressHandler* pReserve = control.AddItem(5, 600, 0);
    const size_t nMark = control.GetItemMark();
    for (uint64_t nTotal : {100, 200})
    {
        IProgressHandler* pItem = control.AddItem(5, nTotal, 0);
        pItem->Begin();
        clock.Advance(100);
        pItem->SetProgress(nTotal / 2);   // 0.5, then 1 byte per millisecond
        pItem->End();
    }
    const double dBefore = control.GetFraction();
    control.RetireItemsSince(nMark);
    EXPECT_EQ(control.GetItemMark(), nMark);
    EXPECT_DOUBLE_EQ(dBefore, control.GetFraction());
    EXPECT_DOUBLE_EQ(150.0 / 900.0, control.GetFraction());
    // The pace of the whole run so far: a sixth done in two seconds.
    clock.Advance(1800);
    EXPECT_EQ(10, control.GetRemainingSeconds());
    EXPECT_EQ(600u, pReserve->GetTotal());
    control.End(ERR_OK);
    EXPECT_EQ(1.0, control.GetFraction());
}

// A backup of six seconds once showed "Left: 1 hrs" at 6, 27 and 49 %: the uploads still to
// come were counted at a speed guessed for their kind of step. The estimate is the operation's
// own pace, from its first step on (not from the comparison before it), and none at all while
// too little is done to tell.
TEST_F(BasicProgressControlTest, RemainingTimeComesFromTheBytesDoneAndTheTimeTheyTook)
{
    control.Begin(OPERATION_BACKUP);
    clock.Advance(20000);   // comparing the set with its records
    IProgressHandler* pZip = control.AddItem(1, 400000, 100000);
    IProgressHandler* pUpload = control.AddItem(2, 600000, 100);   // a slow guess
    pZip->Begin();
    const struct
    {
        int64_t nAt;   // milliseconds since the first step began
        uint64_t nZipped, nUploaded;
        int nExpected;
    } readings[] = {
        {400, 60000, 0, REMAINING_SECONDS_UNKNOWN},     // 6 % after 0.4 s
        {1600, 270000, 0, REMAINING_SECONDS_UNKNOWN},   // 27 % after 1.6 s
        {2940, 400000, 90000, 3},                       // 49 % after 2.94 s
        {4500, 400000, 350000, 2},                      // 75 % after 4.5 s
    };
    int64_t nNow = 0;
    for (const auto& reading : readings)
    {
        SCOPED_TRACE(reading.nAt);
        clock.Advance(reading.nAt - nNow);
        nNow = reading.nAt;
        pZip->SetProgress(reading.nZipped);
        if (reading.nUploaded != 0)
        {
            pZip->End();
            pUpload->Begin();
            pUpload->SetProgress(reading.nUploaded);
        }
        EXPECT_EQ(reading.nExpected, StatusOf(control).nRemainingSeconds);
    }
    control.End(ERR_OK);
    EXPECT_EQ(0, StatusOf(control).nRemainingSeconds);
}

TEST_F(BasicProgressControlTest, RemainingTimeNeverGoesNegativeOrInfinite)
{
    control.Begin(OPERATION_BACKUP);
    IProgressHandler* pPast = control.AddItem(1, 10000, 1000);
    pPast->Begin();
    clock.Advance(10000);
    pPast->SetProgress(199);   // not yet 2 % after 10 s: too little to tell
    EXPECT_EQ(REMAINING_SECONDS_UNKNOWN, control.GetRemainingSeconds());
    pPast->SetProgress(40000);   // the estimate of the total was too small
    EXPECT_EQ(0, control.GetRemainingSeconds());

    // A crawl that would take longer than an int of seconds shows the largest one.
    control.AddItem(3, 1000000000000ull, 0);
    clock.Advance(INT64_C(1) << 40);
    pPast->SetProgress(20000001000ull);
    EXPECT_EQ(INT_MAX, control.GetRemainingSeconds());
}

TEST_F(BasicProgressControlTest, CurrentItemProgressMovesInWholePercents)
{
    struct Case
    {
        uint64_t nDone;
        uint64_t nTotal;
        double dExpected;
    };
    const Case cases[] = {{1, 3, 0.33}, {0, 0, 0.0}, {5, 0, 0.0}, {999, 1000, 0.99}, {1000, 1000, 1.0},
                          {UINT64_MAX / 2, UINT64_MAX, 0.49}};
    control.Begin(OPERATION_BACKUP);
    for (const Case& c : cases)
    {
        IProgressHandler* pItem = control.AddItem(1, c.nTotal, 0);
        pItem->Begin();
        pItem->SetProgress(c.nDone);
        EXPECT_DOUBLE_EQ(c.dExpected, StatusOf(control).dItemProgress) << c.nDone << "/" << c.nTotal;
    }
    // The item that began last is the current one, whatever was added after it.
    control.AddItem(1, 10, 0)->SetProgress(10);
    EXPECT_DOUBLE_EQ(0.49, StatusOf(control).dItemProgress);
}

TEST_F(BasicProgressControlTest, ItemTextBecomesTheStatusText)
{
    control.Begin(OPERATION_RESTORE);
    control.AddItem(1, 1, 0)->SetText("Downloading a.txt");
    EXPECT_EQ("Downloading a.txt", StatusOf(control).strStatus);
}

TEST_F(BasicProgressControlTest, IdenticalRatioIsBackedUpOverAllFiles)
{
    FileStatistics stats;
    stats[FileStatistics::ALL_FILES] = 4;
    stats[FILE_STATE_BACKED_UP] = 1;
    stats[FILE_STATE_MODIFIED] = 3;
    control.SetStatistics(stats);
    EXPECT_EQ(0.25, StatusOf(control).dIdenticalRatio);
    control.SetStatistics(FileStatistics());
    EXPECT_EQ(0.0, StatusOf(control).dIdenticalRatio);
}

TEST_F(BasicProgressControlTest, KeptOutcomeIsPutBackAfterAFollowUpOperation)
{
    control.Begin(OPERATION_BACKUP);
    control.End(ERR_ACCESS_DENIED);
    const OperationState state = control.GetState();
    const std::string strText = control.GetStatusText();
    control.Begin(OPERATION_VERIFY);
    control.End(ERR_OK);
    control.SetOutcome(state, strText);
    EXPECT_EQ(OPERATION_ERROR, StatusOf(control).nState);
    EXPECT_EQ("Backup finished with errors.", StatusOf(control).strStatus);
}

// A held outcome comes back with the follow-up's own end, in one step: no reader ever sees the
// follow-up's end text as the outcome. It is held for one end only.
TEST_F(BasicProgressControlTest, AHeldOutcomeShowsAtTheEndOfTheFollowUp)
{
    control.Begin(OPERATION_BACKUP);
    control.End(ERR_ACCESS_DENIED);
    control.HoldOutcome(control.GetState(), control.GetStatusText());
    control.Begin(OPERATION_REFRESH);
    EXPECT_EQ("Refresh started.", StatusOf(control).strStatus);
    control.End(ERR_OK);
    EXPECT_EQ(OPERATION_ERROR, StatusOf(control).nState);
    EXPECT_EQ("Backup finished with errors.", StatusOf(control).strStatus);
    control.Begin(OPERATION_REFRESH);
    control.End(ERR_OK);
    EXPECT_EQ("Refresh finished with no errors.", StatusOf(control).strStatus);
    // Put back by hand, the hold ends unused.
    control.HoldOutcome(OPERATION_CANCELED, "Backup canceled by user.");
    control.SetOutcome(OPERATION_FINISHED, "Backup finished with no errors.");
    control.Begin(OPERATION_REFRESH);
    control.End(ERR_OK);
    EXPECT_EQ("Refresh finished with no errors.", StatusOf(control).strStatus);
}

// A step shown as another operation's state carries its own name in its texts.
TEST_F(BasicProgressControlTest, ANamedStepSaysItsNameAndNotTheStates)
{
    for (const ErrorID nResult : {ERR_OK, ERR_ACCESS_DENIED})
    {
        control.Begin(OPERATION_RESTORE, "Download of the backup configuration");
        EXPECT_EQ(OPERATION_RESTORE, StatusOf(control).nState);
        EXPECT_EQ("Download of the backup configuration started.", StatusOf(control).strStatus);
        control.End(nResult);
        EXPECT_EQ(nResult == ERR_OK ? "Download of the backup configuration finished with no errors."
                                    : "Download of the backup configuration finished with errors.",
                  StatusOf(control).strStatus);
    }
    control.Begin(OPERATION_RESTORE);
    control.End(ERR_OK);
    EXPECT_EQ("Restore finished with no errors.", StatusOf(control).strStatus);
}

// A 32-bit millisecond clock wraps after 24.8 days of a running engine; the times must not.
TEST(BasicProgressControlClockTest, TimesStayRightAtAnyClockReading)
{
    const int64_t origins[] = {0, INT32_MAX - 1000, (int64_t)UINT32_MAX - 500, 5000000000LL, INT64_MAX / 4};
    for (int64_t nOrigin : origins)
    {
        SCOPED_TRACE(nOrigin);
        CFakeEngineClock clock(nOrigin);
        CBasicProgressControl control(clock);
        control.Begin(OPERATION_BACKUP);
        IProgressHandler* pItem = control.AddItem(1, 10000000, 0);
        pItem->Begin();
        clock.Advance(4000);
        pItem->SetProgress(1000000);   // 250 bytes per millisecond
        EXPECT_EQ(4, control.GetElapsedSeconds());
        EXPECT_EQ(36, control.GetRemainingSeconds());

        clock.Advance(30LL * 24 * 3600 * 1000);   // a month later
        EXPECT_EQ(30 * 24 * 3600 + 4, control.GetElapsedSeconds());
        control.End(ERR_OK);
        EXPECT_EQ(30 * 24 * 3600 + 4, StatusOf(control).nElapsedSeconds);
    }
}

TEST(BasicProgressControlClockTest, ElapsedBeyondAnIntOfSecondsShowsTheLargestOne)
{
    CFakeEngineClock clock(0);
    CBasicProgressControl control(clock);
    control.Begin(OPERATION_REFRESH);
    clock.Advance(((int64_t)INT_MAX + 10) * 1000);
    EXPECT_EQ(INT_MAX, control.GetElapsedSeconds());
}
