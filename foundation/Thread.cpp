/*
 * Keeps a thread's handle and id in step: Create and Attach set both, Close clears both.
 */
#include "foundation/Thread.h"

#include <process.h>

#include <cerrno>

ErrorID CThread::Create(ThreadProc fn, void* pArg, bool bSuspended)
{
    Close();
    unsigned nId = 0;
    uintptr_t hThread = ::_beginthreadex(nullptr, 0, fn, pArg, bSuspended ? CREATE_SUSPENDED : 0, &nId);
    if (hThread == 0)
    {
        // The run-time library keeps the system's error in _doserrno.
        return _doserrno != 0 ? ErrorFromWin32((long)_doserrno) : ERR_UNSPECIFIED;
    }
    // The handle from _beginthreadex must be closed by its receiver, so m_handle owns it from
    // here.
    m_handle.Attach(reinterpret_cast<HANDLE>(hThread));
    m_dwId = nId;
    return ERR_OK;
}

void CThread::Attach(HANDLE hThread)
{
    m_handle.Attach(hThread);
    // Without a valid handle the id is 0, as after Close.
    m_dwId = m_handle.IsValid() ? ::GetThreadId(m_handle) : 0;
}

void CThread::Close()
{
    m_handle.Close();
    m_dwId = 0;
}
