#pragma once
// Owner of one event object, named or unnamed. The handle is closed when the owner dies.

#include "foundation/AutoHandle.h"
#include "foundation/ErrorID.h"

#include <windows.h>

class CEvent
{
public:
    CEvent() : m_bExisted(false) {}

    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Creates the event, or opens it when one of that name exists (then the reset kind and the
    // initial state asked for do not apply: see AlreadyExisted). No event is held after a failure.
    ErrorID Create(bool bManualReset, bool bInitiallySet, LPCSTR pszName = nullptr,
                   LPSECURITY_ATTRIBUTES pAttributes = nullptr);
    // Opens an existing named event; no event is held after a failure.
    ErrorID Open(LPCSTR pszName, DWORD dwAccess = EVENT_ALL_ACCESS, bool bInherit = false);
    void Close();

    // True when the last Create found an event of that name already there.
    bool AlreadyExisted() const { return m_bExisted; }

    bool Set() { return ::SetEvent(m_handle) != FALSE; }
    bool Reset() { return ::ResetEvent(m_handle) != FALSE; }
    // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
    DWORD Wait(DWORD dwMilliseconds = INFINITE) const { return ::WaitForSingleObject(m_handle, dwMilliseconds); }
    // Consumes the signal of an auto-reset event; true when it was set.
    bool IsSet() const { return Wait(0) == WAIT_OBJECT_0; }

    HANDLE Get() const { return m_handle.Get(); }
    operator HANDLE() const { return m_handle.Get(); }
    bool IsValid() const { return m_handle.IsValid(); }

private:
    CAutoHandle m_handle;
    bool m_bExisted;
};
