// The scheduler with real waitable timers: jobs fire on the scheduler thread at their times, a
// one-time job fires once, a time that passes while the client is busy is skipped, cancelled
// timers never fire.

#include "engine/Scheduler.h"
#include "tests/support/OperationLimit.h"

#include "model/TimeUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <vector>

namespace
{
// Long enough for a few timers to fire, short enough to keep the suite quick; a failing scheduler
// makes a test end here instead of hanging.
const DWORD FIRE_WAIT_MS = OPERATION_LIMIT_MS;

uint64_t NowTicks()
{
    FILETIME ft;
    ::GetSystemTimeAsFileTime(&ft);
    return ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

SYSTEMTIME SecondsFromNow(int nSeconds)
{
    SYSTEMTIME st;
    ::GetSystemTime(&st);
    st.wMilliseconds = 0;
    AddTimeUnits(st, TimeUnitSeconds, nSeconds);
    return st;
}

class CRecordingClient : public ITimerClient
{
public:
    CRecordingClient()
    {
        m_hFired = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
        m_threadIds.reserve(64);
        m_fireTicks.reserve(64);
        m_data.reserve(64);
    }
    ~CRecordingClient() { ::CloseHandle(m_hFired); }

    bool OnTimer(LPVOID pData) override
    {
        m_threadIds.push_back(::GetCurrentThreadId());
        m_fireTicks.push_back(NowTicks());
        m_data.push_back(pData);
        if (m_dwBusyMs > 0 && m_fireTicks.size() == 1)
        {
            ::Sleep(m_dwBusyMs);
            m_nBusyEnd = NowTicks();
        }
        ::SetEvent(m_hFired);
        return m_bKeep;
    }

    // True when the client was called nCount times in all within the wait.
    bool WaitForFirings(size_t nCount)
    {
        while (m_fireTicks.size() < nCount)
            if (::WaitForSingleObject(m_hFired, FIRE_WAIT_MS) != WAIT_OBJECT_0)
                return false;
        return true;
    }

    std::vector<DWORD> m_threadIds;
    std::vector<uint64_t> m_fireTicks;
    std::vector<LPVOID> m_data;
    bool m_bKeep = true;
    DWORD m_dwBusyMs = 0;
    uint64_t m_nBusyEnd = 0;
    HANDLE m_hFired;
};

ScheduleInfo OnceAt(const SYSTEMTIME& st)
{
    ScheduleInfo info;
    info.nType = ScheduleInfo::Once;
    info.stStart = st;
    return info;
}

ScheduleInfo EverySeconds(int nSeconds)
{
    ScheduleInfo info;
    info.nType = ScheduleInfo::Custom;
    info.nParam = nSeconds;
    info.stStart = SecondsFromNow(-1);
    return info;
}

// What the scheduler holds, for the message of a wait that ran out.
std::string DescribeArmed(CScheduler& scheduler)
{
    std::ostringstream text;
    text << "armed timers: " << scheduler.GetArmedCount();
    FILETIME ftDue;
    if (scheduler.GetNextDueTime(ftDue))
    {
        const int64_t nDue = (int64_t)(((uint64_t)ftDue.dwHighDateTime << 32) | ftDue.dwLowDateTime);
        text << ", next due in " << (nDue - (int64_t)NowTicks()) / 10000 << " ms";
    }
    return text.str();
}

bool WaitForArmedCount(CScheduler& scheduler, size_t nCount)
{
    for (DWORD dwWaited = 0; dwWaited < FIRE_WAIT_MS; dwWaited += 20)
    {
        if (scheduler.GetArmedCount() == nCount)
            return true;
        ::Sleep(20);
    }
    return scheduler.GetArmedCount() == nCount;
}

FILETIME FromTicks(uint64_t n)
{
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)n;
    ft.dwHighDateTime = (DWORD)(n >> 32);
    return ft;
}
} // namespace

TEST(Scheduler, IsBeforeDueAllowsOneSecondEarly)
{
    const uint64_t nDue = 0x01DC000000000000ULL;
    struct
    {
        int64_t nNowOffset;   // 100 ns units before (negative) or after the due time
        bool bBefore;
    } cases[] = {
        {-20000000, true},    // two seconds early
        {-10000001, true},    // just over a second early
        {-10000000, false},   // exactly a second early counts as due
        {-5000000, false},
        {0, false},
        {30000000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bBefore, IsBeforeDue(FromTicks(nDue + c.nNowOffset), FromTicks(nDue))) << c.nNowOffset;
    // The addition is 64-bit: a low word about to carry does not make the time look earlier.
    EXPECT_FALSE(IsBeforeDue(FromTicks(0x00000001FFFFFFFFULL), FromTicks(0x0000000200000000ULL)));
}

TEST(Scheduler, OneTimeJobFiresOnceOnTheSchedulerThreadAndStaysUnarmed)
{
    CScheduler scheduler;
    ASSERT_TRUE(scheduler.IsRunning());
    // A one-time job whose time has passed before it is armed never runs, and a new process under
    // load can take seconds to run its threads: the scheduler thread has armed a job of its own
    // first, so the lead below is spent on arming the job under test only.
    CRecordingClient farClient;
    const ScheduleInfo farInfo = OnceAt(SecondsFromNow(3600));
    scheduler.AddJob(&farClient, &farInfo, nullptr, true);
    ASSERT_TRUE(WaitForArmedCount(scheduler, 1));

    CRecordingClient client;
    const ScheduleInfo info = OnceAt(SecondsFromNow(4));
    int nData = 7;
    scheduler.AddJob(&client, &info, &nData, true);

    ASSERT_TRUE(client.WaitForFirings(1)) << DescribeArmed(scheduler);
    EXPECT_EQ(&nData, client.m_data[0]);
    EXPECT_NE(::GetCurrentThreadId(), client.m_threadIds[0]);
    // Not before its time (the rule gives whole seconds; one second of slack is allowed).
    FILETIME ftStart;
    ::SystemTimeToFileTime(&info.stStart, &ftStart);
    EXPECT_FALSE(IsBeforeDue(FromTicks(client.m_fireTicks[0]), ftStart));

    // Only the far job stays armed, and no second firing comes.
    EXPECT_TRUE(WaitForArmedCount(scheduler, 1)) << DescribeArmed(scheduler);
    EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(client.m_hFired, 1500));
    EXPECT_EQ(1u, client.m_fireTicks.size());
}

TEST(Scheduler, CustomIntervalFiresAgainAndAgain)
{
    CScheduler scheduler;
    CRecordingClient client;
    const ScheduleInfo info = EverySeconds(1);
    scheduler.AddJob(&client, &info, nullptr, true);
    ASSERT_TRUE(client.WaitForFirings(3));
    // Each firing is a run of its own, never two for one time.
    for (size_t i = 1; i < client.m_fireTicks.size(); ++i)
        EXPECT_GT(client.m_fireTicks[i] - client.m_fireTicks[i - 1], 5000000u) << i;
    // The timer is armed again once the client has returned.
    EXPECT_TRUE(WaitForArmedCount(scheduler, 1)) << DescribeArmed(scheduler);
}

TEST(Scheduler, TimesPassedWhileTheClientIsBusyAreSkipped)
{
    CScheduler scheduler;
    CRecordingClient client;
    client.m_dwBusyMs = 3300;   // three runs of the interval pass inside the first firing
    const ScheduleInfo info = EverySeconds(1);
    scheduler.AddJob(&client, &info, nullptr, true);
    ASSERT_TRUE(client.WaitForFirings(2));
    // The next firing is a run after the busy time, not a burst of the runs that were missed.
    EXPECT_GE(client.m_fireTicks[1], client.m_nBusyEnd);
    ASSERT_TRUE(client.WaitForFirings(3));
    EXPECT_GT(client.m_fireTicks[2] - client.m_fireTicks[1], 5000000u);
}

TEST(Scheduler, ClientThatAnswersFalseEndsItsJob)
{
    CScheduler scheduler;
    CRecordingClient client;
    client.m_bKeep = false;
    const ScheduleInfo info = EverySeconds(1);
    scheduler.AddJob(&client, &info, nullptr, true);
    ASSERT_TRUE(client.WaitForFirings(1));
    EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(client.m_hFired, 2500));
    EXPECT_EQ(0u, scheduler.GetArmedCount());
}

TEST(Scheduler, CancelledTimersNeverFireAndNewJobsGetTheirOwn)
{
    CScheduler scheduler;
    CRecordingClient farClient, oldClient, newClient;
    const ScheduleInfo farInfo = OnceAt(SecondsFromNow(3600));
    scheduler.AddJob(&farClient, &farInfo, nullptr, true);
    ASSERT_TRUE(WaitForArmedCount(scheduler, 1));
    const ScheduleInfo oldInfo = OnceAt(SecondsFromNow(4));
    scheduler.AddJob(&oldClient, &oldInfo, nullptr, true);
    ASSERT_TRUE(WaitForArmedCount(scheduler, 2)) << DescribeArmed(scheduler);

    scheduler.CancelAll();
    const ScheduleInfo newInfo = OnceAt(SecondsFromNow(5));
    scheduler.AddJob(&newClient, &newInfo, nullptr, true);
    ASSERT_TRUE(newClient.WaitForFirings(1)) << DescribeArmed(scheduler);
    EXPECT_TRUE(oldClient.m_fireTicks.empty());
}

TEST(Scheduler, SchedulesWithoutNextRunArmNothing)
{
    ScheduleInfo weeklyNoDay;
    weeklyNoDay.nType = ScheduleInfo::Weekly;
    weeklyNoDay.nParam = 0;
    weeklyNoDay.stStart = SecondsFromNow(-60);
    ScheduleInfo customZero = EverySeconds(0);
    ScheduleInfo passedOnce = OnceAt(SecondsFromNow(-60));

    CScheduler scheduler;
    CRecordingClient client;
    for (const ScheduleInfo* pInfo : {&weeklyNoDay, &customZero, &passedOnce})
        scheduler.AddJob(&client, pInfo, nullptr, true);
    // The jobs become timers that stay unarmed; a job added later still arms.
    const ScheduleInfo later = OnceAt(SecondsFromNow(30));
    scheduler.AddJob(&client, &later, nullptr, true);
    EXPECT_TRUE(WaitForArmedCount(scheduler, 1)) << DescribeArmed(scheduler);
    EXPECT_TRUE(client.m_fireTicks.empty());
}
