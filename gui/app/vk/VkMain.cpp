// Entry point of the user's program "vk.exe".

#include "foundation/CrashHandler.h"
#include "gui/app/vk/BackupApp.h"
#include "gui/app/vk/DelayedImports.h"

namespace
{
const bool g_bDelayedImports = LoadDelayedImportsFromSystemFolder();
// Both exist before the entry function runs: a crash during start-up is reported, and the
// single-instance mutex is taken before anything else happens.
const bool g_bCrashFilter = InstallCrashFilter();
CBackupApp g_app;
} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR pszCmdLine, int nCmdShow)
{
    (void)g_bDelayedImports;
    (void)g_bCrashFilter;
    return RunWinApp(hInstance, pszCmdLine, nCmdShow);
}
