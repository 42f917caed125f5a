#pragma once
// The check-point tracer: every registered thread keeps a short history of the operations it
// entered and left, so that a failure report can show where each thread was.
//
// A traced operation records "> " + its signature on entry and "< " + the same signature on exit
// (also when an exception leaves it); TRACED_OPERATION does both:
//     ErrorID CBackupKernel::Run()
//     {
//         TRACED_OPERATION("ErrorID CBackupKernel::Run()");
//         ...

#include "foundation/CritSec.h"

#include <list>
#include <string>

struct CheckPointEntry
{
    std::string strText;
    long nTime;    // clock(): milliseconds since the process started
    long nDepth;
};

// The record of one registered thread. Written only by its own thread, under its lock, so that
// another thread (the crash handler) can read it under the same lock.
struct ThreadTrace
{
    std::list<CheckPointEntry> entries;        // newest first, at most nLimit
    CCritSec lock;
    unsigned long nThreadID = 0;
    int nLimit = 100;
    long nPassed = 0;                          // check points since registration
    long nDepth = 0;
    bool bOverflow = false;                    // an entry was lost between the two lists
    std::list<CheckPointEntry> firstEntries;   // newest first, the first 3 that left the window
};

// Registers the calling thread (nothing when it is registered already).
void RegisterTracedThread();
// Drops the calling thread's record; later check points of the thread are not recorded.
void UnregisterTracedThread();
// Records one check point for the calling thread; a thread without a record records nothing.
void CheckPoint(const char* pszText);

// The calling thread's record, or null.
ThreadTrace* GetCurrentThreadTrace();
// All records in registration order; read or change them only under the list lock, and
// read a record only under its own lock as well (list lock first).
std::list<ThreadTrace*>& GetTracedThreadList();
CCritSec& GetTracedThreadListLock();

// The report form of a check-point text: marker, then the name without result type or parameters.
std::string ShortenCheckPoint(const std::string& strText);
// One thread's block of the failure report.
std::string DumpTracedThread(ThreadTrace& trace);
// The calling thread's block, then the other registered threads' blocks.
std::string DumpAllTracedThreads();

typedef unsigned (__stdcall* SecureThreadProc)(void* pArg);
// Runs fn(arg) on a new thread that is registered with the tracer and has COM initialised for
// its whole run. False when no thread could be started.
bool StartSecureThread(SecureThreadProc fn, void* pArg);

// Records the exit text when the traced operation returns or an exception leaves it.
class CCheckPointScope
{
public:
    explicit CCheckPointScope(const char* pszExitText) : m_pszExitText(pszExitText) {}
    ~CCheckPointScope() { CheckPoint(m_pszExitText); }

    CCheckPointScope(const CCheckPointScope&) = delete;
    CCheckPointScope& operator=(const CCheckPointScope&) = delete;

private:
    const char* m_pszExitText;
};

#define TRACED_OPERATION_JOIN2(a, b) a##b
#define TRACED_OPERATION_JOIN(a, b) TRACED_OPERATION_JOIN2(a, b)
// The signature must be a string literal: the entry and exit texts are built from it at compile time.
#define TRACED_OPERATION(signature)                                                          \
    CheckPoint("> " signature);                                                              \
    CCheckPointScope TRACED_OPERATION_JOIN(checkPointScope_, __LINE__)("< " signature)
