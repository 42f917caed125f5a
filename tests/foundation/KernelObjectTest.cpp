// The owners of events, mutexes, threads and libraries: what they tell about what they got,
// and that they let go of it.
#include "foundation/Event.h"
#include "foundation/Module.h"
#include "foundation/Mutex.h"
#include "foundation/Thread.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Kernel object names are shared between processes, so the process id keeps parallel runs from
// finding each other's objects.
std::string ObjectName(const char* pszTag)
{
    return "vk_KernelObjectTest_" + std::string(pszTag) + "_" + std::to_string(::GetCurrentProcessId());
}
}

TEST(Event, AutoResetSignalIsConsumedByOneWaitManualResetStays)
{
    CEvent autoReset, manualReset;
    ASSERT_EQ(ERR_OK, autoReset.Create(false, false));
    ASSERT_EQ(ERR_OK, manualReset.Create(true, false));
    for (CEvent* pEvent : {&autoReset, &manualReset})
    {
        EXPECT_FALSE(pEvent->IsSet());
        ASSERT_TRUE(pEvent->Set());
    }
    // Asking an auto-reset event whether it is set uses the signal up: the first call gets true
    // and the second false. Code that only wants to look must not use IsSet on such an event.
    EXPECT_TRUE(autoReset.IsSet());
    EXPECT_FALSE(autoReset.IsSet());
    EXPECT_TRUE(manualReset.IsSet());
    EXPECT_TRUE(manualReset.IsSet());
    ASSERT_TRUE(manualReset.Reset());
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, manualReset.Wait(0));
}

TEST(Event, NamedEventTellsWhetherItExistedAndIsGoneWithItsLastOwner)
{
    std::string strName = ObjectName("event");
    {
        CEvent creator, second;
        ASSERT_EQ(ERR_OK, creator.Create(false, false, strName.c_str()));
        EXPECT_FALSE(creator.AlreadyExisted());
        // This asks for a manual-reset event that is already set, but the name belongs to an unset
        // auto-reset one.
        ASSERT_EQ(ERR_OK, second.Create(true, true, strName.c_str()));
        EXPECT_TRUE(second.AlreadyExisted());
        // The existing event keeps its own kind and state.
        EXPECT_FALSE(second.IsSet());
        CEvent opener;
        ASSERT_EQ(ERR_OK, opener.Open(strName.c_str()));
        ASSERT_TRUE(opener.Set());
        // The signal was given through another owner, which shows that all three refer to one
        // kernel object.
        EXPECT_TRUE(creator.IsSet());
    }
    CEvent gone;
    // The system drops the name when the last handle closes, and all three owners ended with the
    // block above.
    EXPECT_EQ(ERR_FILE_NOT_FOUND, gone.Open(strName.c_str()));
    EXPECT_FALSE(gone.IsValid());
}

TEST(Mutex, SecondCreatorFindsTheMutexAndAClosedMutexIsGone)
{
    std::string strName = ObjectName("mutex");
    {
        CMutex first, second;
        // The second argument makes this thread the owner at once. Without it the Release below
        // would fail, since a mutex can be released only by the thread that owns it.
        ASSERT_EQ(ERR_OK, first.Create(strName.c_str(), true));
        EXPECT_FALSE(first.AlreadyExisted());
        ASSERT_EQ(ERR_OK, second.Create(strName.c_str()));
        EXPECT_TRUE(second.AlreadyExisted());
        EXPECT_TRUE(first.Release());
    }
    CMutex gone;
    EXPECT_EQ(ERR_FILE_NOT_FOUND, gone.Open(strName.c_str()));
    ASSERT_EQ(ERR_OK, gone.Create(strName.c_str()));
    // The same object is used again after its failed Open, and it reports a newly made mutex
    // rather than a leftover.
    EXPECT_FALSE(gone.AlreadyExisted());
}

namespace
{
unsigned __stdcall ReturnArgument(void* pArg)
{
    // The pointer carries a plain number, not an address. Narrowing it to unsigned loses nothing
    // for a small value such as 4711.
    return (unsigned)(uintptr_t)pArg;
}
}

TEST(Thread, RunsItsFunctionAndGivesItsExitCode)
{
    CThread thread;
    // The last argument starts the thread suspended. Otherwise it could finish before the
    // STILL_ACTIVE check below.
    ASSERT_EQ(ERR_OK, thread.Create(ReturnArgument, (void*)(uintptr_t)4711, true));
    EXPECT_NE(0u, thread.GetId());
    DWORD dwCode = 0;
    ASSERT_TRUE(thread.GetExitCode(dwCode));
    EXPECT_EQ((DWORD)STILL_ACTIVE, dwCode);
    ASSERT_TRUE(thread.Resume());
    // The exit code is final only once the thread has ended, so the wait must come before the
    // second GetExitCode.
    ASSERT_EQ((DWORD)WAIT_OBJECT_0, thread.Wait(INFINITE));
    ASSERT_TRUE(thread.GetExitCode(dwCode));
    EXPECT_EQ(4711u, dwCode);
}

TEST(Module, LoadsByFullPathOnlyAndFindsExports)
{
    CModule module;
    struct
    {
        const char* pszPath;
        ErrorID nExpected;
    } refused[] = {{"kernel32.dll", ERR_INVALID_ARG}, {".\\kernel32.dll", ERR_INVALID_ARG}, {"", ERR_INVALID_ARG},
                   {"C:\\no\\such\\library.dll", ERR_FILE_NOT_FOUND}};
    for (const auto& c : refused)
    {
        ErrorID nResult = module.Load(c.pszPath);
        // For a full path that does not exist, any failure will do. Names without a full path must
        // give exactly ERR_INVALID_ARG, because the system would otherwise search for them.
        if (c.nExpected == ERR_FILE_NOT_FOUND)
            EXPECT_NE(ERR_OK, nResult) << c.pszPath;
        else
            EXPECT_EQ(c.nExpected, nResult) << c.pszPath;
        // A failed load must leave the module empty, and the next round reuses the same object.
        EXPECT_FALSE(module.IsLoaded()) << c.pszPath;
    }

    char szSystem[MAX_PATH];
    // The system folder differs between installations, so the full path is put together at run
    // time.
    ASSERT_NE(0u, ::GetSystemDirectoryA(szSystem, MAX_PATH));
    ASSERT_EQ(ERR_OK, module.Load((std::string(szSystem) + "\\kernel32.dll").c_str()));
    typedef DWORD(WINAPI * TickCountProc)();
    TickCountProc pTickCount = module.GetProc<TickCountProc>("GetTickCount");
    ASSERT_NE(nullptr, pTickCount);
    EXPECT_NE(0u, pTickCount());
    EXPECT_EQ(nullptr, module.GetProc("NoSuchExportAnywhere"));
    module.Free();
    // After Free the same export is no longer found, although the library itself stays loaded in
    // the process.
    EXPECT_EQ(nullptr, module.GetProc("GetTickCount"));
}
