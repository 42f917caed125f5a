#pragma once
// Owner of one mutex object, named or unnamed. The handle is closed when the owner dies; a
// mutex still owned by this thread then counts as abandoned for its next waiter.

#include "foundation/AutoHandle.h"
#include "foundation/ErrorID.h"

#include <windows.h>

class CMutex
{
public:
    CMutex() : m_bExisted(false) {}

    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    // Creates the mutex, or opens it when one of that name exists (see AlreadyExisted; the
    // initial ownership is then not granted). No mutex is held after a failure.
    ErrorID Create(LPCSTR pszName = nullptr, bool bInitialOwner = false, LPSECURITY_ATTRIBUTES pAttributes = nullptr);
    // Opens an existing named mutex; no mutex is held after a failure.
    ErrorID Open(LPCSTR pszName, DWORD dwAccess = MUTEX_ALL_ACCESS, bool bInherit = false);
    void Close();

    // True when the last Create found a mutex of that name already there: the single-instance test.
    bool AlreadyExisted() const { return m_bExisted; }

    // WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT or WAIT_FAILED.
    DWORD Wait(DWORD dwMilliseconds = INFINITE) const { return ::WaitForSingleObject(m_handle, dwMilliseconds); }
    bool Release() { return ::ReleaseMutex(m_handle) != FALSE; }

    HANDLE Get() const { return m_handle.Get(); }
    operator HANDLE() const { return m_handle.Get(); }
    bool IsValid() const { return m_handle.IsValid(); }

private:
    CAutoHandle m_handle;
    bool m_bExisted;
};
