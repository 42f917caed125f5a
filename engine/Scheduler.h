#pragma once
// The scheduler of the engine: one thread that sleeps in an alertable wait, and one waitable timer
// per scheduled job whose completion routine the system runs on that thread when the job's time
// comes. The routine asks the job's client to act and arms the timer again for the next run of
// the job's schedule, so a time that passes while the client is busy is simply not taken.
//
// Due times are absolute 64-bit FILETIME values (UTC, 100 ns units): nothing here counts ticks,
// so an engine that runs for months fires on time.
//
// Locking: one lock of the scheduler guards both lists and every timer object; it is never held
// while a client is called, because the kernel calls AddJob and CancelAll while it holds its own
// lock (kernel lock first, scheduler lock second). Cancelled timers are only retired by
// CancelAll; the scheduler thread destroys them, so no timer goes away under a running routine.

#include "foundation/AutoHandle.h"
#include "foundation/CritSec.h"
#include "foundation/ErrorID.h"
#include "foundation/Event.h"
#include "model/ScheduleInfo.h"
#include "model/SystemClock.h"

#include <windows.h>

#include <list>
#include <memory>

class ITimerClient
{
public:
    virtual ~ITimerClient() {}
    // The job's time has come. True keeps the job (armed for its next run), false ends it.
    virtual bool OnTimer(LPVOID pData) = 0;
};

// The print spooler's header declares a function of this name: the type is named with "struct".
struct ScheduleJob
{
    ITimerClient* pClient;
    const ScheduleInfo* pSchedule;   // the caller's; read again at every arming
    LPVOID pData;
};

// True when the present moment plus one second is still before the due time: a completion
// routine that comes that early is not the job's time yet.
bool IsBeforeDue(const FILETIME& ftNow, const FILETIME& ftDue);

class CScheduler;

class CScheduleTimer
{
public:
    CScheduleTimer(CScheduler& scheduler, HANDLE hTimer);
    virtual ~CScheduleTimer();

    CScheduleTimer(const CScheduleTimer&) = delete;
    CScheduleTimer& operator=(const CScheduleTimer&) = delete;

    // Computes the next run of the schedule and arms the timer for it; FALSE when the schedule
    // has no next run or the timer could not be set (the job then does not fire).
    BOOL Arm(ITimerClient* pClient, const ScheduleInfo* pSchedule, LPVOID pData);
    // One firing, on the scheduler thread.
    virtual void OnFire();
    static void CALLBACK ScheduleTimerApc(LPVOID pArg, DWORD dwLow, DWORD dwHigh);

    bool IsArmed() const { return m_bArmed; }
    const FILETIME& GetDueTime() const { return m_ftDue; }
    HANDLE GetHandle() const { return m_timer.Get(); }
    void Cancel();

private:
    CScheduler& m_scheduler;
    CAutoHandle m_timer;   // none when the timer could not be created
    ITimerClient* m_pClient;
    const ScheduleInfo* m_pSchedule;
    LPVOID m_pData;
    FILETIME m_ftDue;
    bool m_bArmed;
    bool m_bRetired;   // cancelled by CancelAll: never armed again, destroyed by the thread

    friend class CScheduler;
};

class CScheduler
{
public:
    enum Command
    {
        Quit = 0,
        CreateTimers = 1,
    };

    // Starts the scheduler thread at once; it waits for its first command.
    explicit CScheduler(const ISystemClock& clock = GetSystemClock());
    // Tells the thread to end, cancels every timer and waits a short while for the thread.
    virtual ~CScheduler();

    CScheduler(const CScheduler&) = delete;
    CScheduler& operator=(const CScheduler&) = delete;

    // Appends a pending job; with bStart the thread creates its timer soon after. Never waits
    // for the scheduler thread.
    void AddJob(ITimerClient* pClient, const ScheduleInfo* pSchedule, LPVOID pData, bool bStart);
    // Cancels every armed timer; jobs added afterwards get timers of their own.
    void CancelAll();

    // What tests look at: the timers that are armed now, and whether the thread runs.
    size_t GetArmedCount();
    bool GetNextDueTime(FILETIME& ftDue);
    bool IsRunning() const { return m_bThreadStarted; }
    const ISystemClock& GetClock() const { return m_clock; }

private:
    static unsigned __stdcall ThreadProc(void* pArg);
    unsigned Run();
    void CreatePendingTimers();
    void DestroyRetired();
    // Called by a timer on the scheduler thread: re-arms it under the lock unless it was retired.
    void Rearm(CScheduleTimer& timer);
    bool IsRetired(CScheduleTimer& timer);

    const ISystemClock& m_clock;
    CCritSec m_lock;
    Command m_nCommand;
    std::list<struct ScheduleJob> m_jobs;
    std::list<std::unique_ptr<CScheduleTimer>> m_timers;
    std::list<std::unique_ptr<CScheduleTimer>> m_retired;
    CEvent m_wakeEvent;
    CEvent m_endedEvent;
    bool m_bThreadStarted;

    friend class CScheduleTimer;
};
