#include "foundation/CritSec.h"

#include "tests/support/FailingAllocation.h"
#include "tests/support/OperationLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>
#include <vector>

TEST(CritSec, LockKeepsOtherThreadsOut)
{
    CCritSec section;
    ASSERT_TRUE(section.Init());
    // A read-modify-write with a yield in the middle loses updates unless the lock excludes others.
    volatile long nCounter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
            {
                CCritSecLock lock(section);
                long nValue = nCounter;
                if (i % 50 == 0)
                    ::Sleep(0);
                nCounter = nValue + 1;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(2000, nCounter);
}

// The nested lock is taken on a thread of its own, so a lock that is not re-entrant fails the
// test at the road's limit instead of hanging it: the stuck thread can be neither joined nor
// detached (see tests/transfer/EndsWithin.h), and the program ends with the failure. While the outer lock is still held
// after the inner one ended, other threads stay out.
TEST(CritSec, LockIsReentrantOnOneThread)
{
    struct Shared
    {
        CCritSec section;
        std::promise<void> nested;
        std::promise<void> release;
    };
    auto shared = std::make_shared<Shared>();
    std::future<void> nested = shared->nested.get_future();
    std::thread holder([shared, released = shared->release.get_future()]() mutable {
        CCritSecLock outer(shared->section);
        {
            CCritSecLock inner(shared->section);
        }
        shared->nested.set_value();
        released.wait();
    });
    if (nested.wait_for(std::chrono::milliseconds(OPERATION_LIMIT_MS)) != std::future_status::ready)
    {
        ADD_FAILURE() << "a thread that holds the lock could not take it again";
        std::fflush(stdout);
        ::ExitProcess(3);
    }

    std::atomic<bool> bEntered{false};
    std::thread other([&] {
        CCritSecLock lock(shared->section);
        bEntered = true;
    });
    ::Sleep(200);
    EXPECT_FALSE(bEntered) << "the inner lock's end released the outer one";
    shared->release.set_value();
    holder.join();
    other.join();
    EXPECT_TRUE(bEntered);
}

TEST(CritSec, ScopeEndReleasesTheLock)
{
    CCritSec section;
    {
        CCritSecLock lock(section);
    }
    bool bEntered = false;
    std::thread other([&] {
        CCritSecLock lock(section);
        bEntered = true;
    });
    other.join();
    EXPECT_TRUE(bEntered);
}

// Code that takes the lock believes itself alone; a section that could not be made must stop
// the holder from being built, not let every caller in unguarded.
TEST(CritSec, SectionThatCannotBeAllocatedFailsConstruction)
{
    bool bThrew = false;
    {
        FailingAllocation::CScope failNext(0);
        try
        {
            CCritSec section;
        }
        catch (const std::bad_alloc&)
        {
            bThrew = true;
        }
        EXPECT_EQ(1, failNext.Failed());
    }
    EXPECT_TRUE(bThrew);
    CCritSec section;
    CCritSecLock lock(section);
}
