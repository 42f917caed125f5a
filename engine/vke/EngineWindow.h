#pragma once
// The engine's hidden window: it carries the tray icon, ticks once a second, offers the tray menu
// and receives the end-of-session messages. Its class name is the engine's file name, which is
// how the shut-down helper finds it.

#include <windows.h>

// How long the end of the session waits for the engine to finish stopping (the worker's bounded
// wait included) before it lets Windows end the process.
const DWORD END_SESSION_WAIT_MS = 40000;

// The window thread: registers the class, creates and hides the window, ticks once a second and
// runs the message loop until the window is destroyed. Returns 0, or the Windows error of a class
// or window that could not be made.
unsigned __stdcall EngineWindowThread(void* pUnused);
LRESULT CALLBACK EngineWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// The tray commands 40002 (run a backup, or stop the running one) and 40003 (shut down).
void OnTrayRunStop();
void OnTrayShutdown(HWND hWnd);
// The right-click menu: 107 while an operation runs, 108 when idle.
int GetTrayMenuId(bool bBusy);

// Set by the entry function when the kernel has stopped and its threads have ended (or the wait
// for them was given up); the end of the session waits for it, so that Windows does not end the
// process while the settings are being written.
void SignalEngineStopped();
bool WaitForEngineStopped(DWORD dwMilliseconds);

// Closes the engine's window, when it still exists, and waits up to the given time for the window
// thread to end, so that no tick reads the kernel while the process takes it apart. True when the
// thread has ended (or never ran its loop).
bool CloseEngineWindow(DWORD dwMilliseconds);
