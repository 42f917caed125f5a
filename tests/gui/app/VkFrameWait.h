#pragma once
// Waiting for vk's main frame as a user waits for it: shown and painted.

#include "ProcessWindows.h"
#include "VkeOperations.h"

#include "support/WindowDriver.h"

// The frame of that vk process once it has painted; null when it did not show in time.
inline HWND WaitForVkFrame(DWORD dwVk)
{
    HWND hFrame = nullptr;
    VkeTest::WaitFor([&] { return (hFrame = FindWindowOf(dwVk, nullptr, "Vaultkeep")) != nullptr; },
                     VkeTest::START_TIMEOUT_MS);
    if (hFrame != nullptr)
        CWindowDriver::WaitForPainted(hFrame);
    return hFrame;
}
