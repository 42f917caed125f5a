/*
 * Keeps a bounded check-point history per registered thread and turns the histories into report
 * text. A thread-local slot leads each thread to its own record, and a global list holds the same
 * records so that one thread can report on all of them. Registration must come before the first
 * check point, and unregistration frees the record. StartSecureThread wraps both around a thread
 * function. Where both locks are needed, the list lock is taken before a record's lock.
 */
#include "foundation/Tracer.h"

#include "foundation/Thread.h"

#include <windows.h>
#include <objbase.h>
#include <process.h>

#include <cstdio>
#include <ctime>
#include <new>

namespace
{
const size_t FirstEntriesKept = 3;

DWORD TraceSlot()
{
    static DWORD s_nSlot = ::TlsAlloc();
    return s_nSlot;
}

// The slot exists before any thread can register, whatever the order of static initialisation.
const DWORD g_nSlotAtStart = TraceSlot();

// Carries the call to the new thread. StartSecureThread allocates it; the thread deletes it after
// the call, or the starter does when no thread was created.
struct SecureThreadBlock
{
    SecureThreadProc fn;
    void* pArg;
};
}

std::list<ThreadTrace*>& GetTracedThreadList()
{
    // Never destroyed: a failure report may be written while the process is ending.
    static std::list<ThreadTrace*>* s_pList = new std::list<ThreadTrace*>;
    return *s_pList;
}

CCritSec& GetTracedThreadListLock()
{
    static CCritSec* s_pLock = new CCritSec;
    return *s_pLock;
}

ThreadTrace* GetCurrentThreadTrace()
{
    if (TraceSlot() == TLS_OUT_OF_INDEXES)
        return nullptr;
    return static_cast<ThreadTrace*>(::TlsGetValue(TraceSlot()));
}

void RegisterTracedThread()
{
    if (TraceSlot() == TLS_OUT_OF_INDEXES || GetCurrentThreadTrace() != nullptr)
        return;
    // Failure here is silent: the thread runs on without a record and its check points do nothing.
    ThreadTrace* pTrace = new (std::nothrow) ThreadTrace;
    if (pTrace == nullptr)
        return;
    pTrace->nThreadID = ::GetCurrentThreadId();
    CCritSecLock lock(GetTracedThreadListLock());
    try
    {
        GetTracedThreadList().push_back(pTrace);
    }
    catch (...)
    {
        delete pTrace;
        return;
    }
    ::TlsSetValue(TraceSlot(), pTrace);
}

void UnregisterTracedThread()
{
    ThreadTrace* pTrace = GetCurrentThreadTrace();
    if (pTrace == nullptr)
        return;
    // DumpAllTracedThreads holds this lock for its whole walk, so a record cannot be deleted while
    // it is being reported.
    CCritSecLock lock(GetTracedThreadListLock());
    GetTracedThreadList().remove(pTrace);
    ::TlsSetValue(TraceSlot(), nullptr);
    delete pTrace;
}

void CheckPoint(const char* pszText)
{
    ThreadTrace* pTrace = GetCurrentThreadTrace();
    if (pTrace == nullptr || pszText == nullptr)
        return;
    // Exit check points run in destructors: nothing may escape from here.
    try
    {
        CheckPointEntry entry{pszText, (long)std::clock(), 0};
        CCritSecLock lock(pTrace->lock);
        ++pTrace->nPassed;
        // Entry stores the depth before raising it and exit stores it after lowering it, so both
        // lines of an operation get the same indent: outer 0, inner 1, inner 1, outer 0. Text
        // without a marker stays at depth 0.
        if (pszText[0] == '>')
            entry.nDepth = pTrace->nDepth++;
        else if (pszText[0] == '<')
            entry.nDepth = --pTrace->nDepth;
        pTrace->entries.push_front(std::move(entry));
        // With a limit of 100, check points 101 to 103 move the three oldest entries to
        // firstEntries. From check point 104 on, the entry that leaves the window is lost and
        // bOverflow records the gap.
        if ((long)pTrace->entries.size() > pTrace->nLimit)
        {
            if (pTrace->firstEntries.size() < FirstEntriesKept)
                pTrace->firstEntries.push_front(pTrace->entries.back());
            else
                pTrace->bOverflow = true;
            pTrace->entries.pop_back();
        }
    }
    catch (...)
    {
    }
}

std::string ShortenCheckPoint(const std::string& strText)
{
    std::string strMarker;
    if (!strText.empty() && (strText[0] == '<' || strText[0] == '>'))
        strMarker = strText.substr(0, 1);
    std::string strName = strText.substr(0, strText.find('('));
    // "> ErrorID CBackupKernel::Run()" has been cut at the parenthesis; keeping the text from the
    // last blank on gives " CBackupKernel::Run", and the marker in front makes ">
    // CBackupKernel::Run".
    size_t nBlank = strName.rfind(' ');
    if (nBlank != std::string::npos)
        strName = strName.substr(nBlank);
    return strMarker + strName;
}

namespace
{
std::string FormatTime(long nTime)
{
    char szTime[32];
    std::snprintf(szTime, sizeof(szTime), "%012ld : ", nTime);
    return szTime;
}

std::string Indent(long nDepth)
{
    // A negative depth must not reach the string constructor, where it would turn into a huge
    // length.
    return nDepth > 0 ? std::string(2 * nDepth, ' ') : std::string();
}

std::string EntryLine(const CheckPointEntry& entry)
{
    return FormatTime(entry.nTime) + Indent(entry.nDepth) + ShortenCheckPoint(entry.strText) + "\n";
}
}

std::string DumpTracedThread(ThreadTrace& trace)
{
    CCritSecLock lock(trace.lock);
    char szHeader[128];
    std::snprintf(szHeader, sizeof(szHeader), "***Thread: %08lX\nTotal CheckPoints Passed: %ld\nDetails:\n",
                  trace.nThreadID, trace.nPassed);
    std::string strBlock = szHeader;
    for (const CheckPointEntry& entry : trace.entries)
        strBlock += EntryLine(entry);
    // The report runs from newest to oldest, so the gap belongs between the two lists. Without an
    // overflow they join seamlessly and no gap line is written.
    if (trace.bOverflow && !trace.firstEntries.empty())
    {
        const CheckPointEntry& newest = trace.firstEntries.front();
        strBlock += FormatTime(newest.nTime) + Indent(newest.nDepth) + "<...>\n";
    }
    for (const CheckPointEntry& entry : trace.firstEntries)
        strBlock += EntryLine(entry);
    strBlock += "***EndThread***\n\n";
    return strBlock;
}

std::string DumpAllTracedThreads()
{
    // Held to the end, so no thread can enter or leave the list during the report. A caller
    // without a record leaves the first heading empty.
    CCritSecLock lock(GetTracedThreadListLock());
    ThreadTrace* pCurrent = GetCurrentThreadTrace();
    std::string strText = "Failed Thread: \n";
    if (pCurrent != nullptr)
        strText += DumpTracedThread(*pCurrent);
    bool bFirstOther = true;
    for (ThreadTrace* pTrace : GetTracedThreadList())
    {
        if (pTrace == pCurrent)
            continue;
        if (bFirstOther)
            strText += "Other Active Threads: \n";
        bFirstOther = false;
        strText += DumpTracedThread(*pTrace);
    }
    return strText;
}

static unsigned __stdcall _securethreadproc(void* p)
{
    SecureThreadBlock* pBlock = static_cast<SecureThreadBlock*>(p);
    RegisterTracedThread();
    CheckPoint("unsigned __stdcall _securethreadproc(void * p)");
    HRESULT hrCom = ::CoInitialize(nullptr);
    unsigned nResult = pBlock->fn(pBlock->pArg);
    // Only a successful CoInitialize, S_FALSE included, may be balanced by CoUninitialize.
    if (SUCCEEDED(hrCom))
        ::CoUninitialize();
    UnregisterTracedThread();
    delete pBlock;
    return nResult;
}

// True means only that the thread was started, not that fn has finished, so whatever pArg points
// to must stay valid for as long as fn uses it.
bool StartSecureThread(SecureThreadProc fn, void* pArg)
{
    SecureThreadBlock* pBlock = new (std::nothrow) SecureThreadBlock{fn, pArg};
    if (pBlock == nullptr)
        return false;
    CThread thread;
    if (thread.Create(_securethreadproc, pBlock) != ERR_OK)
    {
        delete pBlock;
        return false;
    }
    return true;
}
