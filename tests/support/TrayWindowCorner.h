#pragma once
// Wine shows the notification icons in a small window of its own when there is no desktop,
// near the top left, over the menu bar of a frame at the default position. Moved to the screen's
// bottom right corner and kept above the others, it covers nothing and stays in sight. The
// window tests and scripts/run.sh (through PlaceTrayWindow.exe) place it the same way.

#include <windows.h>

const char* const kTrayWindowClass = "__winex11_standalone_tray";
const char* const kTrayWindowTitle = "Wine System Tray";

inline void MoveTrayWindowToTheCorner(HWND hTray)
{
    RECT rc = {};
    ::GetWindowRect(hTray, &rc);
    ::SetWindowPos(hTray, HWND_TOPMOST, ::GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left),
                   ::GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top), 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}
