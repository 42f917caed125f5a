// Entry point of "vkfirstrun.exe": opens the first-install page once per user. It has no window
// and reads no command line; every failure is silent.

#include "helpers/vkfirstrun/FirstInstallPage.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    FirstRun::OpenPageOnFirstRun();
    return 0;
}
