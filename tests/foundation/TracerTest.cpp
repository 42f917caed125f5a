/*
 * Checks a per-thread history of checkpoints: how texts are recorded on entry and exit, shortened,
 * trimmed to a window and written out as a dump. Fixture tests run with the test's own thread
 * registered and build the expected dump from the recorded entries, so the times in it need not be
 * known beforehand. The plain tests register threads themselves or start threads that are
 * registered while they run. The list of traced threads is shared by all of them, and some tests
 * expect it empty, so a test has to leave no thread registered.
 */
#include "foundation/Tracer.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
class TracerTest : public ::testing::Test
{
protected:
    // Registration comes first because a checkpoint on an unregistered thread is dropped.
    void SetUp() override { RegisterTracedThread(); }
    void TearDown() override { UnregisterTracedThread(); }

    static ThreadTrace& Trace()
    {
        ThreadTrace* pTrace = GetCurrentThreadTrace();
        EXPECT_NE(nullptr, pTrace);
        return *pTrace;
    }

    static std::string Line(const CheckPointEntry& entry, const std::string& strShown)
    {
        char szTime[32];
        // The time is padded with zeros to twelve digits: an nTime of 1234 gives "000000001234 :
        // ".
        std::snprintf(szTime, sizeof(szTime), "%012ld : ", entry.nTime);
        return szTime + strShown + "\n";
    }

    static std::string Header(long nPassed)
    {
        char szHeader[128];
        std::snprintf(szHeader, sizeof(szHeader), "***Thread: %08lX\nTotal CheckPoints Passed: %ld\nDetails:\n",
                      ::GetCurrentThreadId(), nPassed);
        return szHeader;
    }
};

std::string Numbered(int i)
{
    return "point_" + std::to_string(i);
}

void Inner()
{
    TRACED_OPERATION("void Inner()");
}

void Outer()
{
    TRACED_OPERATION("ErrorID COuter::Run(int nCount)");
    Inner();
}

// A thread that stays registered until told to end.
class CRegisteredThread
{
public:
    // Returns only once the thread has registered, so objects created one after the other stand in
    // the list in that order.
    CRegisteredThread() : m_bStop(false), m_bReady(false)
    {
        // Started in the body because m_nThreadID and m_thread are initialised after the flags;
        // the thread must not write the ID before that.
        m_thread = std::thread([this] {
            RegisterTracedThread();
            CheckPoint("> void CWorker::Loop()");
            m_nThreadID = ::GetCurrentThreadId();
            // Set last: the constructor waits for this atomic flag, and so ThreadID() can read the
            // plain field without a lock.
            m_bReady = true;
            while (!m_bStop)
                ::Sleep(1);
            UnregisterTracedThread();
        });
        while (!m_bReady)
            ::Sleep(1);
    }
    ~CRegisteredThread()
    {
        m_bStop = true;
        m_thread.join();
    }
    unsigned long ThreadID() const { return m_nThreadID; }

private:
    std::atomic<bool> m_bStop, m_bReady;
    unsigned long m_nThreadID = 0;
    std::thread m_thread;
};
}

TEST(TracerShorten, ShowsMarkerAndQualifiedName)
{
    struct ShortenCase { const char* pszText; const char* pszShown; };
    // What is shown is the word before the parameter list, with the marker if there is one. The
    // unmarked text keeps the blank before its name, and the brackets of std::vector<int> do not
    // count as markers.
    const ShortenCase cases[] = {
        {"> ErrorID CBackupKernel::Run()", "> CBackupKernel::Run"},
        {"< void CZipAction::ActionImpl(IProgressHandler *pProgress)", "< CZipAction::ActionImpl"},
        {"unsigned __stdcall _securethreadproc(void * p)", " _securethreadproc"},
        {"> void CList::Add(std::vector<int> v)", "> CList::Add"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const ShortenCase& c : cases)
        EXPECT_EQ(c.pszShown, ShortenCheckPoint(c.pszText)) << c.pszText;
}

TEST_F(TracerTest, NestedOperationsAreIndentedAndEntryMatchesExit)
{
    Outer();
    ThreadTrace& trace = Trace();
    ASSERT_EQ(4u, trace.entries.size());
    // The newest entry comes first, so index 0 is Outer's exit and index 3 its entry.
    std::vector<CheckPointEntry> entries(trace.entries.begin(), trace.entries.end());
    EXPECT_EQ("< ErrorID COuter::Run(int nCount)", entries[0].strText);
    EXPECT_EQ("< void Inner()", entries[1].strText);
    EXPECT_EQ("> void Inner()", entries[2].strText);
    EXPECT_EQ("> ErrorID COuter::Run(int nCount)", entries[3].strText);
    EXPECT_EQ(0, trace.nDepth);

    // Inner is at depth 1 and is indented by two blanks, its exit as much as its entry.
    std::string strExpected = Header(4) + Line(entries[0], "< COuter::Run") + Line(entries[1], "  < Inner") +
                              Line(entries[2], "  > Inner") + Line(entries[3], "> COuter::Run") +
                              "***EndThread***\n\n";
    EXPECT_EQ(strExpected, DumpTracedThread(trace));
}

TEST_F(TracerTest, ExitIsRecordedWhenAnExceptionLeaves)
{
    try
    {
        TRACED_OPERATION("void CThrower::Go()");
        // Unwinding closes the traced scope before the handler runs, so the exit is recorded
        // without a normal return.
        throw 1;
    }
    catch (int)
    {
    }
    ASSERT_EQ(2u, Trace().entries.size());
    EXPECT_EQ("< void CThrower::Go()", Trace().entries.front().strText);
    EXPECT_EQ(0, Trace().entries.front().nDepth);
}

TEST_F(TracerTest, TemplateParameterDoesNotChangeTheDepth)
{
    // Only the leading marker may move the depth: this call is recorded at 0 and raises it to 1,
    // the next lowers it to 0 before it is recorded. Counting the brackets in the parameter as
    // well would upset that.
    CheckPoint("> void CList::Add(std::vector<int> v)");
    CheckPoint("< void CList::Add(std::vector<int> v)");
    CheckPoint("unmarked_text");
    std::vector<CheckPointEntry> entries(Trace().entries.begin(), Trace().entries.end());
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(0, entries[0].nDepth);
    EXPECT_EQ(0, entries[1].nDepth);
    EXPECT_EQ(0, entries[2].nDepth);
    EXPECT_EQ(Header(3) + Line(entries[0], "unmarked_text") + Line(entries[1], "< CList::Add") +
                  Line(entries[2], "> CList::Add") + "***EndThread***\n\n",
              DumpTracedThread(Trace()));
}

TEST_F(TracerTest, HistoryKeepsTheLastHundredAndTheFirstThree)
{
    struct HistoryCase { int nPoints; size_t nFirst; bool bOverflow; };
    // The window holds the newest 100. At 101 point_1 drops out of it and is kept as a first
    // entry; at 103 points 1 to 3 are kept there; at 104 point_4 has no place left and the
    // overflow flag is set.
    const HistoryCase cases[] = {
        {100, 0, false},
        {101, 1, false},
        {103, 3, false},
        {104, 3, true},
        {250, 3, true},
    };
    for (const HistoryCase& c : cases)
    {
        UnregisterTracedThread();
        RegisterTracedThread();
        for (int i = 1; i <= c.nPoints; ++i)
            CheckPoint(Numbered(i).c_str());
        ThreadTrace& trace = Trace();
        EXPECT_EQ(100u, trace.entries.size()) << c.nPoints;
        EXPECT_EQ(Numbered(c.nPoints), trace.entries.front().strText);
        // For 250 points the oldest in the window is 250 - 99 = 151.
        EXPECT_EQ(Numbered(c.nPoints - 99), trace.entries.back().strText);
        ASSERT_EQ(c.nFirst, trace.firstEntries.size()) << c.nPoints;
        if (c.nFirst > 0)
        {
            EXPECT_EQ(Numbered(1), trace.firstEntries.back().strText);
            EXPECT_EQ(Numbered((int)c.nFirst), trace.firstEntries.front().strText);
        }
        EXPECT_EQ(c.bOverflow, trace.bOverflow) << c.nPoints;
        EXPECT_EQ(c.nPoints, trace.nPassed);

        std::string strDump = DumpTracedThread(trace);
        size_t nGap = strDump.find("<...>\n");
        EXPECT_EQ(c.bOverflow, nGap != std::string::npos) << c.nPoints;
        if (c.bOverflow)
        {
            // The gap comes after the kept window and before the first entries.
            EXPECT_LT(strDump.find(Numbered(c.nPoints - 99) + "\n"), nGap);
            // The newline matters: with 104 points the window holds point_30 to point_39, which a
            // bare "point_3" would match first.
            EXPECT_GT(strDump.find(Numbered(3) + "\n"), nGap);
            // Cuts out the whole gap line, from behind the previous newline to the end of the six
            // characters found. It carries the time of the newest first entry.
            EXPECT_EQ(Line(trace.firstEntries.front(), "<...>"),
                      strDump.substr(strDump.rfind("\n", nGap) + 1, nGap + 6 - strDump.rfind("\n", nGap) - 1));
        }
    }
}

TEST(Tracer, UnregisteredThreadRecordsNothing)
{
    CheckPoint("> void Nowhere()");
    EXPECT_EQ(nullptr, GetCurrentThreadTrace());

    RegisterTracedThread();
    CheckPoint("> void Somewhere()");
    EXPECT_EQ(1, GetCurrentThreadTrace()->nPassed);
    UnregisterTracedThread();
    CheckPoint("> void Later()");
    EXPECT_EQ(nullptr, GetCurrentThreadTrace());
    // The list is read under its lock, since threads add and remove themselves.
    CCritSecLock lock(GetTracedThreadListLock());
    EXPECT_TRUE(GetTracedThreadList().empty());
}

TEST(Tracer, DumpShowsTheFailedThreadFirstThenTheOthers)
{
    CRegisteredThread first, second;
    RegisterTracedThread();
    CheckPoint("> void CMain::Crash()");
    std::string strDump = DumpAllTracedThreads();

    char szID[16];
    std::snprintf(szID, sizeof(szID), "%08lX", ::GetCurrentThreadId());
    std::string strOwn = "Failed Thread: \n***Thread: " + std::string(szID);
    EXPECT_EQ(0u, strDump.find(strOwn));
    size_t nOthers = strDump.find("***EndThread***\n\nOther Active Threads: \n***Thread: ");
    EXPECT_NE(std::string::npos, nOthers);
    std::snprintf(szID, sizeof(szID), "%08lX", first.ThreadID());
    size_t nFirst = strDump.find("***Thread: " + std::string(szID));
    std::snprintf(szID, sizeof(szID), "%08lX", second.ThreadID());
    size_t nSecond = strDump.find("***Thread: " + std::string(szID));
    EXPECT_LT(nOthers, nFirst);
    EXPECT_LT(nFirst, nSecond);   // registration order
    // First and last match are the same, so the heading appears once although two threads follow.
    EXPECT_EQ(strDump.find("Other Active Threads"), strDump.rfind("Other Active Threads"));
    EXPECT_NE(std::string::npos, strDump.find("> CWorker::Loop\n"));
    UnregisterTracedThread();
}

TEST(Tracer, DumpOnAThreadWithoutRecordListsOnlyTheOthers)
{
    CRegisteredThread other;
    std::string strDump = DumpAllTracedThreads();
    EXPECT_EQ(0u, strDump.find("Failed Thread: \nOther Active Threads: \n***Thread: "));
    CCritSecLock lock(GetTracedThreadListLock());
    // Only the other thread is listed: dumping must not register the caller.
    EXPECT_EQ(1u, GetTracedThreadList().size());
}

namespace
{
struct SecureThreadProbe
{
    HANDLE hDone;
    HANDLE hThread;
    bool bRegistered;
    HRESULT hrComAgain;
    std::string strFirstCheckPoint;
};

unsigned __stdcall ProbeThread(void* p)
{
    SecureThreadProbe* pProbe = static_cast<SecureThreadProbe*>(p);
    ThreadTrace* pTrace = GetCurrentThreadTrace();
    pProbe->bRegistered = pTrace != nullptr;
    if (pTrace != nullptr)
        pProbe->strFirstCheckPoint = pTrace->entries.back().strText;
    // S_FALSE: COM was initialised for this thread already.
    pProbe->hrComAgain = ::CoInitialize(nullptr);
    // S_FALSE counts as success and also needs its matching CoUninitialize.
    if (SUCCEEDED(pProbe->hrComAgain))
        ::CoUninitialize();
    // A real handle, because the pseudo handle of GetCurrentThread() would mean the test's thread
    // when used there. The rights cover the wait and the reading of the exit code.
    pProbe->hThread = ::OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, ::GetCurrentThreadId());
    ::SetEvent(pProbe->hDone);
    return 42;
}
}

TEST(Tracer, SecureThreadIsRegisteredWithComForItsRun)
{
    SecureThreadProbe probe{::CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr, false, E_FAIL, ""};
    ASSERT_TRUE(StartSecureThread(ProbeThread, &probe));
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(probe.hDone, 10000));
    ASSERT_NE(nullptr, probe.hThread);
    // hDone is signalled from inside ProbeThread. Only the thread's end makes the exit code final
    // and shows that it has unregistered.
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(probe.hThread, 10000));

    EXPECT_TRUE(probe.bRegistered);
    EXPECT_EQ("unsigned __stdcall _securethreadproc(void * p)", probe.strFirstCheckPoint);
    EXPECT_EQ(S_FALSE, probe.hrComAgain);
    DWORD nExitCode = 0;
    ASSERT_TRUE(::GetExitCodeThread(probe.hThread, &nExitCode));
    EXPECT_EQ(42u, nExitCode);
    {
        CCritSecLock lock(GetTracedThreadListLock());
        EXPECT_TRUE(GetTracedThreadList().empty()) << "the thread unregisters when it ends";
    }
    ::CloseHandle(probe.hThread);
    ::CloseHandle(probe.hDone);
}
