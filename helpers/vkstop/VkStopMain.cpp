// Entry point of "vkstop.exe": posts the engine's tray command "Shutdown" to its hidden window
// and ends at once. It does not wait for the engine, and says nothing when none runs.

#include "EngineWindowFinder.h"

#include <windows.h>

namespace
{
// The engine window's tray command "Shutdown".
const WPARAM ENGINE_SHUTDOWN_COMMAND = 40003;
} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const HWND hEngine = FindEngineWindow();
    if (hEngine != nullptr)
        ::PostMessageA(hEngine, WM_COMMAND, ENGINE_SHUTDOWN_COMMAND, 0);   // a failed post changes nothing
    return 0;
}
