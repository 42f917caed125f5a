// Entry point of the engine program "vke.exe": one engine per session, a kernel that serves the
// user's program and the schedule, and a hidden window with the tray icon. The engine takes no
// command line.

#include "EngineWindow.h"
#include "TrayIcon.h"

#include "engine/EngineInterface.h"
#include "foundation/AppPaths.h"
#include "foundation/CrashHandler.h"
#include "foundation/Mutex.h"
#include "foundation/Tracer.h"
#include "transfer/AbandonedPartials.h"

#include <windows.h>

namespace
{
// How long the end of the engine waits for a backup that was asked to stop, and for the request
// thread, before it ends the process without taking the kernel apart under them.
const DWORD WORKER_STOP_WAIT_MS = 30000;
// How long it waits for the window thread to leave its loop.
const DWORD WINDOW_CLOSE_WAIT_MS = 5000;

// Static start-up, in this order: the tray icon's state (which decides the look of the icons);
// the tracer's thread list, which the kernel's scheduler thread registers with as soon as the
// kernel is built; the kernel; then the crash filter. Destroyed in the reverse order.
CTrayIcon& g_trayIcon = GetTrayIcon();
const bool g_bTracerReady = (GetTracedThreadList(), true);
CBackupKernel& g_kernel = GetBackupKernel();
const bool g_bCrashFilter = InstallCrashFilter();

// True when another engine holds the single-instance mutex (or it exists and this user may not
// open it); otherwise the mutex is made and held by instance.
bool AnotherEngineRuns(CMutex& instance)
{
    const ErrorID nOpened = instance.Open(GetEngineFileName());
    if (nOpened == ERR_OK || nOpened == ErrorFromWin32(ERROR_ACCESS_DENIED))
        return true;
    // Two engines started at the same moment both find no mutex; the second to make it sees
    // that it existed already and gives way.
    return instance.Create(GetEngineFileName(), true) != ERR_OK || instance.AlreadyExisted();
}
} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    (void)g_trayIcon;
    (void)g_bTracerReady;
    (void)g_kernel;
    (void)g_bCrashFilter;
    RegisterTracedThread();
    CMutex instance;
    if (AnotherEngineRuns(instance))
    {
        UnregisterTracedThread();
        return -1;
    }
    SetEngineInstance(hInstance);
    // A partial file on a server that a stop left is removed at the next login, also by a later run.
    CAbandonedPartials::KeepForLaterRuns();
    // Without the request channel the engine runs on: the tray icon and its menu still work.
    KernelStart();
    StartSecureThread(EngineWindowThread, nullptr);
    KernelRun();
    const bool bThreadsEnded = KernelWaitForThreads(WORKER_STOP_WAIT_MS);
    // The end of the session may now let Windows end the process; the window's ticks stop before
    // the kernel is taken apart.
    SignalEngineStopped();
    const bool bWindowClosed = CloseEngineWindow(WINDOW_CLOSE_WAIT_MS);
    UnregisterTracedThread();
    if (!bThreadsEnded || !bWindowClosed)
    {
        // A thread that does not end must not see the kernel taken apart under it: the process
        // ends here, without the static destructors. The settings file keeps its last complete
        // version.
        ::TerminateProcess(::GetCurrentProcess(), 0);
    }
    return 0;
}
