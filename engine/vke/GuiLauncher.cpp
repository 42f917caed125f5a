/*
 * Answers a request to open the user's program. A running instance, known by its mutex, has its
 * window looked up by title and brought forward; otherwise the program is started from the
 * engine's own folder and left to run by itself.
 */
#include "GuiLauncher.h"

#include "TrayIcon.h"
#include "TrayStatus.h"

#include "foundation/AppPaths.h"
#include "foundation/AutoHandle.h"

#include <cstring>

namespace
{
BOOL CALLBACK FindGuiWindowProc(HWND hWnd, LPARAM pFound)
{
    char szTitle[1024] = "";
    ::GetWindowTextA(hWnd, szTitle, sizeof(szTitle));
    if (std::strstr(szTitle, GetProductName()) != nullptr)
        *reinterpret_cast<HWND*>(pFound) = hWnd;
    return TRUE;   // to the end: the last such window wins
}
} // namespace

std::string GetGuiProgramPath()
{
    char szPath[MAX_PATH] = "";
    const DWORD nLength = ::GetModuleFileNameA(GetEngineInstance(), szPath, MAX_PATH);
    // GetModuleFileNameA returns 0 on failure and MAX_PATH when the path was cut, so the length,
    // not a terminator, bounds the string.
    std::string strPath(szPath, nLength < MAX_PATH ? nLength : MAX_PATH);
    const size_t nSlash = strPath.find_last_of("\\/");
    // For "C:\VK\engine.exe" the last slash is at 5 and six characters, "C:\VK\", are kept;
    // without a slash the bare file name remains.
    return strPath.substr(0, nSlash == std::string::npos ? 0 : nSlash + 1) + GetGuiFileName();
}

HWND FindGuiWindow()
{
    HWND hFound = nullptr;
    ::EnumWindows(FindGuiWindowProc, reinterpret_cast<LPARAM>(&hFound));
    return hFound;
}

void ActivateGuiWindow()
{
    const HWND hGui = FindGuiWindow();
    if (hGui == nullptr)
        return;
    // A message to the window's own thread: the placement of another process's window cannot be
    // set from here everywhere (wine refuses it).
    if (::IsIconic(hGui))
        ::ShowWindow(hGui, SW_RESTORE);
    ::SetForegroundWindow(hGui);
}

void OpenGui()
{
    if (IsGuiRunning())
    {
        // When the program runs but has no matching window yet, nothing happens and no second one
        // is started.
        ActivateGuiWindow();
        return;
    }
    const std::string strProgram = GetGuiProgramPath();
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    ::GetStartupInfoA(&startup);
    PROCESS_INFORMATION process = {};
    if (::CreateProcessA(strProgram.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &process))
    {
        CAutoHandle processHandle(process.hProcess);
        CAutoHandle threadHandle(process.hThread);
    }
}
