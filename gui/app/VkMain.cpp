// Entry point of the user's program "vk.exe".

#include "foundation/CrashHandler.h"
#include "gui/app/BackupApp.h"

namespace
{
// Both exist before the entry function runs: a crash during start-up is reported, and the
// single-instance mutex is taken before anything else happens.
const bool g_bCrashFilter = InstallCrashFilter();
CBackupApp g_app;
} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR pszCmdLine, int)
{
    (void)g_bCrashFilter;
    if (g_app.InitInstance(pszCmdLine))
    {
        MSG msg;
        while (::GetMessageA(&msg, nullptr, 0, 0) > 0)
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return g_app.ExitInstance();
}
