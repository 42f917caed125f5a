#pragma once
// Looks at an event's state without taking its signal, as a peer that waits on it would.

#include "tests/support/OperationLimit.h"

#include <windows.h>

// Whether the set event was taken up (reset by a waiter) within the road's limit.
inline bool WaitForEventTakenUp(HANDLE hEvent)
{
    struct EventBasicInformation
    {
        LONG nType;
        LONG nState;
    };
    typedef LONG(NTAPI * QueryEvent)(HANDLE, int, void*, ULONG, ULONG*);
    const QueryEvent pQuery = reinterpret_cast<QueryEvent>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "NtQueryEvent")));
    if (pQuery == nullptr)
        return false;
    for (const DWORD dwStart = ::GetTickCount(); ::GetTickCount() - dwStart < OPERATION_LIMIT_MS; ::Sleep(1))
    {
        EventBasicInformation info = {};
        if (pQuery(hEvent, 0, &info, sizeof(info), nullptr) != 0)
            return false;
        if (info.nState == 0)
            return true;
    }
    return false;
}
