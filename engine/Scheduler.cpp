#include "engine/Scheduler.h"

#include "foundation/Tracer.h"

#include <cstdint>

namespace
{
// How long the destructor waits for the scheduler thread before it lets it go.
const DWORD SCHEDULER_END_WAIT_MS = 10000;
const uint64_t ONE_SECOND_100NS = 10000000ULL;

uint64_t ToUInt64(const FILETIME& ft)
{
    return ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

FILETIME ToFileTime(uint64_t nValue)
{
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)nValue;
    ft.dwHighDateTime = (DWORD)(nValue >> 32);
    return ft;
}
} // namespace

bool IsBeforeDue(const FILETIME& ftNow, const FILETIME& ftDue)
{
    const FILETIME ftLater = ToFileTime(ToUInt64(ftNow) + ONE_SECOND_100NS);
    return ::CompareFileTime(&ftLater, &ftDue) < 0;
}

CScheduleTimer::CScheduleTimer(CScheduler& scheduler, HANDLE hTimer)
    : m_scheduler(scheduler), m_timer(hTimer), m_pClient(nullptr), m_pSchedule(nullptr), m_pData(nullptr),
      m_bArmed(false), m_bRetired(false)
{
    m_ftDue.dwLowDateTime = m_ftDue.dwHighDateTime = 0;
}

CScheduleTimer::~CScheduleTimer()
{
    Cancel();
}

void CScheduleTimer::Cancel()
{
    if (m_timer.IsValid())
        ::CancelWaitableTimer(m_timer);
    m_bArmed = false;
}

BOOL CScheduleTimer::Arm(ITimerClient* pClient, const ScheduleInfo* pSchedule, LPVOID pData)
{
    m_pClient = pClient;
    m_pSchedule = pSchedule;
    m_pData = pData;
    m_bArmed = false;
    SYSTEMTIME stNext;
    if (!m_timer.IsValid() || pSchedule == nullptr || !pSchedule->GetNextRun(stNext, m_scheduler.GetClock()))
        return FALSE;
    FILETIME ftDue;
    if (!::SystemTimeToFileTime(&stNext, &ftDue))
        return FALSE;
    m_ftDue = ftDue;
    LARGE_INTEGER due;
    due.QuadPart = (LONGLONG)ToUInt64(ftDue);   // positive: an absolute time
    if (!::SetWaitableTimer(m_timer, &due, 0, &CScheduleTimer::ScheduleTimerApc, this, FALSE))
        return FALSE;
    m_bArmed = true;
    return TRUE;
}

void CALLBACK CScheduleTimer::ScheduleTimerApc(LPVOID pArg, DWORD, DWORD)
{
    static_cast<CScheduleTimer*>(pArg)->OnFire();
}

void CScheduleTimer::OnFire()
{
    if (m_scheduler.IsRetired(*this))
        return;
    SYSTEMTIME stNow;
    m_scheduler.GetClock().Now(stNow);
    FILETIME ftNow;
    if (::SystemTimeToFileTime(&stNow, &ftNow) && IsBeforeDue(ftNow, m_ftDue))
    {
        m_scheduler.Rearm(*this);
        return;
    }
    // The client is called without the scheduler's lock: it takes the kernel's lock, and the
    // kernel calls the scheduler while it holds that one.
    if (m_pClient != nullptr && m_pClient->OnTimer(m_pData))
        m_scheduler.Rearm(*this);
    else
        Cancel();
}

CScheduler::CScheduler(const ISystemClock& clock)
    : m_clock(clock), m_nCommand(CreateTimers), m_bThreadStarted(false)
{
    if (m_wakeEvent.Create(true, false) != ERR_OK || m_endedEvent.Create(true, false) != ERR_OK)
        return;
    m_bThreadStarted = StartSecureThread(&CScheduler::ThreadProc, this);
}

CScheduler::~CScheduler()
{
    {
        CCritSecLock lock(m_lock);
        m_nCommand = Quit;
    }
    m_wakeEvent.Set();
    CancelAll();
    if (m_bThreadStarted && m_endedEvent.Wait(SCHEDULER_END_WAIT_MS) != WAIT_OBJECT_0)
    {
        // The thread is stuck in a client: its timers must outlive us rather than vanish under it.
        for (auto& pTimer : m_retired)
            pTimer.release();
    }
}

void CScheduler::AddJob(ITimerClient* pClient, const ScheduleInfo* pSchedule, LPVOID pData, bool bStart)
{
    CCritSecLock lock(m_lock);
    m_jobs.push_back({pClient, pSchedule, pData});
    if (bStart && m_nCommand != Quit)
    {
        m_nCommand = CreateTimers;
        m_wakeEvent.Set();
    }
}

void CScheduler::CancelAll()
{
    CCritSecLock lock(m_lock);
    for (auto& pTimer : m_timers)
    {
        pTimer->Cancel();
        pTimer->m_bRetired = true;
        m_retired.push_back(std::move(pTimer));
    }
    m_timers.clear();
    m_wakeEvent.Set();
}

size_t CScheduler::GetArmedCount()
{
    CCritSecLock lock(m_lock);
    size_t nCount = 0;
    for (auto& pTimer : m_timers)
        nCount += pTimer->IsArmed() ? 1 : 0;
    return nCount;
}

bool CScheduler::GetNextDueTime(FILETIME& ftDue)
{
    CCritSecLock lock(m_lock);
    bool bFound = false;
    for (auto& pTimer : m_timers)
    {
        if (pTimer->IsArmed() && (!bFound || ::CompareFileTime(&pTimer->GetDueTime(), &ftDue) < 0))
        {
            ftDue = pTimer->GetDueTime();
            bFound = true;
        }
    }
    return bFound;
}

unsigned __stdcall CScheduler::ThreadProc(void* pArg)
{
    return static_cast<CScheduler*>(pArg)->Run();
}

unsigned CScheduler::Run()
{
    TRACED_OPERATION("unsigned CScheduler::ThreadProc()");
    for (;;)
    {
        // Completion routines run inside this wait, which then returns as well.
        ::WaitForSingleObjectEx(m_wakeEvent, INFINITE, TRUE);
        // Reset before the work, so that a command given meanwhile wakes the next wait.
        m_wakeEvent.Reset();
        Command nCommand;
        {
            CCritSecLock lock(m_lock);
            nCommand = m_nCommand;
        }
        if (nCommand == Quit)
            break;
        DestroyRetired();
        CreatePendingTimers();
    }
    DestroyRetired();
    // The last touch of the scheduler: the destructor may free it as soon as this is set.
    m_endedEvent.Set();
    return 0;
}

void CScheduler::DestroyRetired()
{
    // A routine queued before its timer was cancelled still runs here, sees the timer retired and
    // does nothing; only then is the timer freed.
    ::SleepEx(0, TRUE);
    CCritSecLock lock(m_lock);
    m_retired.clear();
}

void CScheduler::CreatePendingTimers()
{
    CCritSecLock lock(m_lock);
    for (const auto& job : m_jobs)
    {
        HANDLE hTimer = ::CreateWaitableTimerA(nullptr, TRUE, nullptr);
        m_timers.push_back(std::make_unique<CScheduleTimer>(*this, hTimer));
        m_timers.back()->Arm(job.pClient, job.pSchedule, job.pData);
    }
    m_jobs.clear();
}

void CScheduler::Rearm(CScheduleTimer& timer)
{
    CCritSecLock lock(m_lock);
    if (!timer.m_bRetired)
        timer.Arm(timer.m_pClient, timer.m_pSchedule, timer.m_pData);
}

bool CScheduler::IsRetired(CScheduleTimer& timer)
{
    CCritSecLock lock(m_lock);
    return timer.m_bRetired;
}
