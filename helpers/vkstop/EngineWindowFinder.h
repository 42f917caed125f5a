#pragma once
// Finds the engine's hidden window among the top-level windows of the session.

#include <windows.h>

// The window whose class name is exactly the engine's file name (letter case counts), the last
// one when there are several; null when there is none or the windows cannot be listed.
HWND FindEngineWindow();
// The callback of the search: keeps the window in *pFound (an HWND*) when its class matches and
// always goes on, so the last match wins.
BOOL CALLBACK FindEngineWindowProc(HWND hWnd, LPARAM pFound);
