// The kernel's own operations as the tray and the scheduler use them: one backup at a time,
// stop, busy and error states, and scheduled backups that skip the times that come while a
// backup runs.

#include "engine/BackupKernel.h"

#include "KernelTestEnvironment.h"
#include "ScriptedKernelManager.h"
#include "foundation/Tracer.h"
#include "model/TimeUtils.h"
#include "tests/support/OperationLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace
{
const DWORD WAIT_MS = OPERATION_LIMIT_MS;

class KernelOperations : public ::testing::Test
{
protected:
    KernelOperations() : m_env("kops")
    {
        m_strRelease = m_env.Get().strChannelPrefix + "release";
        m_release.Create(true, false, m_strRelease.c_str());
        auto pManager = std::make_unique<CScriptedKernelManager>();
        pManager->SetHolding(m_env.Folder().Path("held\\"), 3, m_strRelease);
        m_pManager = pManager.get();
        m_pKernel = std::make_unique<CBackupKernel>(m_env.Get(), std::move(pManager));
        m_env.Folder().File("src\\a.txt", "alpha");
        m_props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        m_props.host.strFolder = m_env.Folder().Path("dest\\");
        m_props.source.AddRoot(m_env.Folder().Path("src"), false);
    }

    void Apply()
    {
        bool bResult = false;
        ASSERT_EQ(ERR_OK, m_pKernel->SetProperties(m_props, bResult));
        ASSERT_TRUE(m_pKernel->WaitForThreads(WAIT_MS));
    }

    // A refresh that has reported its end, its worker held before its last steps.
    void HoldARefreshBeforeItsLastSteps()
    {
        Apply();
        if (HasFatalFailure())
            return;
        m_pManager->HoldAfterRefresh();
        bool bResult = false;
        ASSERT_EQ(ERR_OK, m_pKernel->Refresh(CBackupFilter(), bResult));
        ASSERT_TRUE(WaitFor([&] { return m_pManager->IsHoldingAfterRefresh(); }));
    }

    // The time of the scheduled job's next run in 100 ns units, 0 when none is armed.
    uint64_t NextDueTime()
    {
        FILETIME ftDue = {};
        if (!m_pKernel->GetScheduler().GetNextDueTime(ftDue))
            return 0;
        return ((uint64_t)ftDue.dwHighDateTime << 32) | ftDue.dwLowDateTime;
    }

    bool WaitFor(const std::function<bool()>& condition)
    {
        for (DWORD dwWaited = 0; dwWaited < WAIT_MS; dwWaited += 20)
        {
            if (condition())
                return true;
            ::Sleep(20);
        }
        return false;
    }

    CKernelTestEnvironment m_env;
    std::string m_strRelease;
    CEvent m_release;
    CScriptedKernelManager* m_pManager;
    std::unique_ptr<CBackupKernel> m_pKernel;
    CStaticProperties m_props;
};
} // namespace

TEST_F(KernelOperations, OneBackupAtATimeUntilItIsStopped)
{
    Apply();
    EXPECT_FALSE(m_pKernel->IsBusy());
    ASSERT_EQ(ERR_OK, m_pKernel->Backup());
    // Refused at once, also before the worker has begun, and also here, where no request thread
    // runs (as in an engine whose channel could not be opened).
    EXPECT_EQ(ERR_NOT_OPEN, m_pKernel->Backup());
    ASSERT_TRUE(WaitFor([&] { return m_pKernel->IsBusy(); }));
    EXPECT_EQ(ERR_NOT_OPEN, m_pKernel->Backup());
    bool bResult = false;
    EXPECT_EQ(ERR_NOT_OPEN, m_pKernel->SetProperties(m_props, bResult));

    ASSERT_EQ(ERR_OK, m_pKernel->Abort());
    ASSERT_TRUE(m_pKernel->WaitForThreads(WAIT_MS));
    EXPECT_FALSE(m_pKernel->IsBusy());
    EXPECT_FALSE(m_pKernel->IsError());
    EXPECT_EQ(OPERATION_CANCELED, m_pKernel->GetProgress().GetState());
    EXPECT_EQ(1, m_pManager->GetBackupCount());
    // The finish time of the run becomes the set's last run, kept in the settings file.
    CBackupItem saved;
    ASSERT_EQ(ERR_OK, LoadSettingsFile(m_env.Get().strDataFile, saved));
    EXPECT_NE(0, saved.stLastRun.wYear);
}

TEST_F(KernelOperations, TheEnginesStopEndsABackupThatHadNotYetBegunWhenItCame)
{
    Apply();
    m_pManager->HoldStart();
    ASSERT_EQ(ERR_OK, m_pKernel->Backup());
    ASSERT_TRUE(WaitFor([&] { return m_pManager->IsWaitingToStart(); }));
    // The engine's shut-down: Run asks the operation to stop once the stop event is set.
    ASSERT_EQ(ERR_OK, m_pKernel->Stop());
    ASSERT_EQ(ERR_OK, m_pKernel->Run());
    // The backup begins only now, and clears the stop that came before it, as a real run does.
    m_pManager->ReleaseStart();
    EXPECT_TRUE(m_pKernel->WaitForThreads(WAIT_MS));
    EXPECT_EQ(OPERATION_CANCELED, m_pKernel->GetProgress().GetState());
    // A backup that was never stopped ends here, so that the kernel can go.
    m_release.Set();
}

TEST_F(KernelOperations, ScheduledTimesThatComeDuringABackupAreSkipped)
{
    m_props.schedule.bEnabled = true;
    m_props.schedule.schedule.nType = ScheduleInfo::Custom;
    m_props.schedule.schedule.nParam = 1;
    ::GetSystemTime(&m_props.schedule.schedule.stStart);
    // Not Apply: the first scheduled backup may begin before the refresh of the change has ended.
    bool bApplied = false;
    ASSERT_EQ(ERR_OK, m_pKernel->SetProperties(m_props, bApplied));

    // The first time starts a backup, which holds until released.
    ASSERT_TRUE(WaitFor([&] { return m_pManager->GetBackupCount() == 1 && m_pKernel->IsBusy(); }));
    // Several times pass while it runs; none starts another backup, and the job stays armed. The
    // job is armed anew after each of its times; the time seen now may be the one that started
    // the backup, so three later ones leave at least two that came while it ran.
    const uint64_t nSeen = NextDueTime();
    ASSERT_NE(0u, nSeen) << "no time armed as the backup began";
    const uint64_t nInterval = 10000000ULL * m_props.schedule.schedule.nParam;
    ASSERT_TRUE(WaitFor([&] { return NextDueTime() >= nSeen + 3 * nInterval; }))
        << "the job was not armed for the times after the backup's start";
    EXPECT_EQ(1, m_pManager->GetBackupCount());
    EXPECT_EQ(1u, m_pKernel->GetScheduler().GetArmedCount());

    // Once it has ended, the next time starts the next backup.
    m_release.Set();
    ASSERT_TRUE(WaitFor([&] { return m_pManager->GetBackupCount() >= 2; }));

    // Switched off: every timer is cancelled and none is armed.
    ASSERT_TRUE(WaitFor([&] { return m_pKernel->WaitForThreads(0); }));
    m_props.schedule.bEnabled = false;
    bool bResult = false;
    ASSERT_TRUE(WaitFor([&] { return m_pKernel->SetProperties(m_props, bResult) == ERR_OK; }));
    ASSERT_TRUE(m_pKernel->WaitForThreads(WAIT_MS));
    EXPECT_TRUE(WaitFor([&] { return m_pKernel->GetScheduler().GetArmedCount() == 0; }));
}

// A refresh reports its end before its worker has done its last steps (the records are saved
// then): a backup asked for in that moment waits for them instead of being refused as busy.
TEST_F(KernelOperations, ABackupAskedAsARefreshEndsWaitsForTheRefreshsLastSteps)
{
    HoldARefreshBeforeItsLastSteps();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(m_pKernel->IsBusy());
    std::thread release([&] {
        ::Sleep(300);
        m_pManager->ReleaseAfterRefresh();
    });
    EXPECT_EQ(ERR_OK, m_pKernel->Backup());
    release.join();
    EXPECT_TRUE(WaitFor([&] { return m_pManager->GetBackupCount() == 1; }));
    m_release.Set();
    EXPECT_TRUE(m_pKernel->WaitForThreads(WAIT_MS));
}

// A request that waits for a finishing worker leaves the kernel's lock to others meanwhile: the
// next worker takes it in its first steps, and held through the wait it stalled that worker and
// every other request until the wait gave up.
TEST_F(KernelOperations, ARequestThatWaitsForAFinishingWorkerLeavesTheLockToOthers)
{
    HoldARefreshBeforeItsLastSteps();
    if (HasFatalFailure())
        return;

    std::atomic<bool> bBackupAnswered{false};
    std::atomic<ThreadTrace*> pBackupTrace{nullptr};
    ErrorID nBackup = ERR_UNSPECIFIED;
    std::thread backup([&] {
        RegisterTracedThread();
        pBackupTrace = GetCurrentThreadTrace();
        nBackup = m_pKernel->Backup();
        bBackupAnswered = true;
        UnregisterTracedThread();
    });
    // The request's trace shows it waiting for the refresh's worker.
    auto isWaiting = [&] {
        CCritSecLock listLock(GetTracedThreadListLock());
        ThreadTrace* pTrace = pBackupTrace;
        if (pTrace == nullptr || bBackupAnswered)
            return false;
        CCritSecLock traceLock(pTrace->lock);
        for (const CheckPointEntry& entry : pTrace->entries)
            if (entry.strText.find("LeaveTheLockWhileAWorkerFinishes") != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(WaitFor([&] { return bBackupAnswered || isWaiting(); }))
        << "the backup's request neither waited nor answered";
    EXPECT_FALSE(bBackupAnswered) << "the backup's request answered without waiting for the refresh's worker";
    // A look at the set takes the lock: while the request waits, the look gets it, and the
    // request is still waiting afterwards.
    CStaticProperties props;
    EXPECT_EQ(ERR_OK, m_pKernel->GetProperties(true, props));
    EXPECT_FALSE(bBackupAnswered) << "a look at the set waited for the backup's request to give up";
    m_pManager->ReleaseAfterRefresh();
    backup.join();
    EXPECT_EQ(ERR_OK, nBackup);
    EXPECT_TRUE(WaitFor([&] { return m_pManager->GetBackupCount() == 1; }));
    m_release.Set();
    EXPECT_TRUE(m_pKernel->WaitForThreads(WAIT_MS));
}

// A restore into a relative folder would land in the engine's working folder: both restore
// requests refuse it and start nothing; a full path and the items' own places are taken.
TEST_F(KernelOperations, RestoresIntoARelativeFolderAreRefused)
{
    Apply();
    for (const char* pszDestination : {"restored\\", "restored\\deeper\\", "\\restored\\", "C:restored\\"})
    {
        SCOPED_TRACE(pszDestination);
        CRestoreTarget target;
        target.strDestination = pszDestination;
        bool bResult = false;
        EXPECT_EQ(ERR_INVALID_ARG, m_pKernel->Restore(target, bResult));
        EXPECT_FALSE(bResult);
        EXPECT_EQ(ERR_INVALID_ARG, m_pKernel->RestoreRemote(target, bResult));
        EXPECT_FALSE(bResult);
        EXPECT_FALSE(m_pKernel->IsBusy());
    }
    for (const std::string& strDestination : {std::string(), m_env.Folder().Path("restored\\")})
    {
        CRestoreTarget target;
        target.strDestination = strDestination;
        bool bResult = false;
        EXPECT_EQ(ERR_OK, m_pKernel->Restore(target, bResult)) << strDestination;
        EXPECT_TRUE(bResult) << strDestination;
        ASSERT_TRUE(m_pKernel->WaitForThreads(WAIT_MS));
    }
}
