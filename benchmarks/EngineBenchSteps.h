#pragma once
// Steps the benchmarks that drive the engine program "vke.exe" share: the clock, the wait for an
// idle engine and the engine's end.

#include "tests/engine/vke/VkeEngine.h"

#include <windows.h>

namespace EngineBench
{
inline double NowSeconds()
{
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return (double)counter.QuadPart / (double)frequency.QuadPart;
}

// The engine has finished the operation, its refresh and the saving of its settings when it takes
// a request that needs it idle (the removal of nothing from the set). A benchmark that times the
// operation asks less often than the tests do: the requests must not slow the run they time.
inline bool WaitForIdle(VkeTest::CClient& client, DWORD dwTimeout, DWORD dwPollMs = 20)
{
    for (const DWORD dwStart = ::GetTickCount();
         client.Request(KernelCommand::RemoveFromBackupSet, FileInfoList()) == ERR_NOT_OPEN; ::Sleep(dwPollMs))
        if (::GetTickCount() - dwStart >= dwTimeout)
            return false;
    return true;
}

// Ends the engine as the user's shut-down helper does, or kills it.
inline void StopEngine(VkeTest::CEngine& engine)
{
    if (!VkeTest::RunVkStop() || engine.WaitForEnd() != 0)
        engine.Kill();
}
}   // namespace EngineBench
