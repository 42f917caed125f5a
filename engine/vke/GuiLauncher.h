#pragma once
// Brings the user's program to the front, or starts it from the engine's own folder.

#include <windows.h>

#include <string>

// The user's program when it runs; otherwise it is started. Failures are not shown.
void OpenGui();
// Restores and brings to the front the user's main window, when there is one.
void ActivateGuiWindow();
// The last top-level window whose title holds the product name (letter case counts), or null.
HWND FindGuiWindow();
// The folder of the engine's own program file followed by the user's program's file name.
std::string GetGuiProgramPath();
