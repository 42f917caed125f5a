// Waits up to 30 seconds for wine's tray window (it comes with the first icon) and moves it to
// the screen's bottom right corner. scripts/run.sh runs it after starting the engine.
//   PlaceTrayWindow.exe      exit code 0 once placed, 1 when no tray window came

#include "tests/support/TrayWindowCorner.h"

int main()
{
    for (int nTry = 0; nTry < 300; ++nTry)
    {
        if (HWND hTray = ::FindWindowA(kTrayWindowClass, kTrayWindowTitle))
        {
            MoveTrayWindowToTheCorner(hTray);
            return 0;
        }
        ::Sleep(100);
    }
    return 1;
}
