#pragma once
// Waiting for vk's main frame as a user waits for it: shown and painted.

#include "ProcessWindows.h"
#include "VkeOperations.h"

#include "support/WindowDriver.h"
#include "tests/support/PrefixProcesses.h"

#include <cstdio>

// The frame of that vk process once it has painted; null when it did not show within the road's
// limit, which is then said with the processes that ran.
inline HWND WaitForVkFrame(DWORD dwVk)
{
    HWND hFrame = nullptr;
    if (!VkeTest::WaitFor([&] { return (hFrame = FindWindowOf(dwVk, nullptr, "Vaultkeep")) != nullptr; },
                          VkeTest::OPERATION_TIMEOUT_MS))
    {
        std::fprintf(stderr, "vk.exe (%lu) showed no frame within %lu s; processes: %s\n", dwVk,
                     VkeTest::OPERATION_TIMEOUT_MS / 1000, DescribeRunningProcesses().c_str());
        return nullptr;
    }
    CWindowDriver::WaitForPainted(hFrame);
    return hFrame;
}
