#pragma once
// Owner of one thread handle. Dropping the handle does not end the thread: a thread that must be
// finished before its data goes away is waited for by its owner first.

#include "foundation/AutoHandle.h"
#include "foundation/ErrorID.h"

#include <windows.h>

typedef unsigned(__stdcall* ThreadProc)(void* pArg);

class CThread
{
public:
    CThread() : m_dwId(0) {}

    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts fn(pArg) through the run-time library, so the thread may use all of it. The handle
    // held before is closed first; none is held after a failure.
    ErrorID Create(ThreadProc fn, void* pArg, bool bSuspended = false);
    // Takes over a thread handle made elsewhere.
    void Attach(HANDLE hThread);
    void Close();

    bool Resume() { return ::ResumeThread(m_handle) != (DWORD)-1; }
    // WAIT_OBJECT_0 once the thread has ended, WAIT_TIMEOUT or WAIT_FAILED.
    DWORD Wait(DWORD dwMilliseconds = INFINITE) const { return ::WaitForSingleObject(m_handle, dwMilliseconds); }
    // False when the code cannot be read; STILL_ACTIVE while the thread runs.
    bool GetExitCode(DWORD& dwCode) const { return ::GetExitCodeThread(m_handle, &dwCode) != FALSE; }

    DWORD GetId() const { return m_dwId; }
    HANDLE Get() const { return m_handle.Get(); }
    operator HANDLE() const { return m_handle.Get(); }
    bool IsValid() const { return m_handle.IsValid(); }

private:
    CAutoHandle m_handle;
    DWORD m_dwId;
};
