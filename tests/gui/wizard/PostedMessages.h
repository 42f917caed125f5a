#pragma once
// Waiting until a window's thread has handled what was posted to it: a thread takes its posted
// messages in order, so a change posted to one of its edits (its text limit, which nothing else
// reads and which is put back) arrives after everything posted to that thread before it. A sent
// message would overtake them.

#include "support/WindowDriver.h"

#include <windows.h>

inline bool WaitForPostedMessages(HWND hEdit, DWORD nTimeout = CWindowDriver::kDefaultTimeout)
{
    const LRESULT nLimit = ::SendMessageA(hEdit, EM_GETLIMITTEXT, 0, 0);
    ::PostMessageA(hEdit, EM_SETLIMITTEXT, (WPARAM)nLimit + 1, 0);
    const bool bArrived =
        CWindowDriver::WaitFor([&]() { return ::SendMessageA(hEdit, EM_GETLIMITTEXT, 0, 0) == nLimit + 1; }, nTimeout);
    ::SendMessageA(hEdit, EM_SETLIMITTEXT, (WPARAM)nLimit, 0);
    return bArrived;
}
