#include "foundation/CritSec.h"

#include "tests/support/FailingAllocation.h"

#include <gtest/gtest.h>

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

TEST(CritSec, LockIsReentrantOnOneThread)
{
    CCritSec section;
    CCritSecLock outer(section);
    CCritSecLock inner(section);   // must not dead-lock
    SUCCEED();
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
