#pragma once
// vk's hidden status poller, found from the test's process: its texts are what the pads, the
// title and the status bar are made from.

#include "ProcessWindows.h"
#include "gui/app/OperationStatusDlgIds.h"

#include "support/WindowDriver.h"

#include <string>

inline HWND FindStatusPoller(DWORD dwProcess)
{
    return FindTopWindowOf(dwProcess, [](HWND hWnd) {
        return CWindowDriver::ReadClassName(hWnd) == "#32770" && ::GetDlgItem(hWnd, IDC_STARTED_TEXT) != nullptr &&
               ::GetDlgItem(hWnd, IDC_ELAPSED_TEXT) != nullptr;
    });
}

// The engine's status text as vk last polled it.
inline std::string ReadPolledStatus(HWND hPoller)
{
    return CWindowDriver::ReadText(::GetDlgItem(hPoller, IDC_STATUS_TEXT));
}
