#pragma once
// Keys pressed and the pointer moved and clicked on the display itself, as a user's keyboard and
// mouse do (display_keys.py, run as a Linux program). A key the driver sends (PressKey) reaches the window that wine takes for the
// focus; a key of the display reaches the X window that holds the X keyboard focus, which wine
// may have left elsewhere: with the focus lost, only these keys show it.
//
// The script's path comes from the test's build (VK_DISPLAY_KEYS_SCRIPT).

#include "support/WindowDriver.h"
#include "tests/support/FileSystemLink.h"

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace DisplayKeys
{
// A point of the screen that no window covers (the pointer there hides no lost focus: the X
// server gives keys to the window under the pointer when the focus is on the root window).
inline bool FindBarePoint(POINT& pt)
{
    const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    for (const POINT& candidate : {POINT{cx - 2, 1}, POINT{1, cy - 2}, POINT{cx / 2, cy - 2}, POINT{cx - 2, cy / 2},
                                   POINT{cx - 2, cy - 2}, POINT{1, 1}})
    {
        const HWND hUnder = ::WindowFromPoint(candidate);
        if (hUnder == nullptr || hUnder == ::GetDesktopWindow())
        {
            pt = candidate;
            return true;
        }
    }
    return false;
}

// Moves the pointer to the point (screen coordinates) and presses the chords (X key names joined
// by '+', e.g. "Alt_L+Return", "F1", "a"; "move:X,Y" moves the pointer on, "button:1" clicks
// where it is). strOutcome gets the script's word: "ok focus 0x..." (the X focus window it saw
// before the keys) or its error.
inline bool PressAt(const POINT& pt, const std::vector<std::string>& chords, std::string& strOutcome)
{
    char szTemp[MAX_PATH] = "";
    ::GetTempPathA(sizeof(szTemp), szTemp);
    const std::string strDone =
        std::string(szTemp) + "vk-display-keys-" + std::to_string(::GetCurrentProcessId()) + ".txt";
    ::DeleteFileA(strDone.c_str());
    const std::string strUnixDone = FileSystemLinkDetail::UnixPath(strDone);
    std::string strCommand = "/usr/bin/python3 \"" VK_DISPLAY_KEYS_SCRIPT "\" " + std::to_string(pt.x) + " " +
                             std::to_string(pt.y) + " \"" + strUnixDone + "\"";
    for (const std::string& strChord : chords)
        strCommand += " " + strChord;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (strUnixDone.empty() ||
        !::CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    {
        strOutcome = "the script did not start: " + strCommand;
        return false;
    }
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    // A Linux program gives wine no exit code: the file it writes last says it has ended.
    const bool bDone = CWindowDriver::WaitFor([&] {
        std::ifstream done(strDone);
        std::stringstream text;
        text << done.rdbuf();
        strOutcome = text.str();
        return !strOutcome.empty() && strOutcome.back() == '\n';
    });
    ::DeleteFileA(strDone.c_str());
    if (bDone)
        strOutcome.pop_back();
    else
        strOutcome = "the script did not end: " + strCommand;
    return bDone && strOutcome.compare(0, 2, "ok") == 0;
}

// The chords pressed with the pointer resting on a bare point.
inline bool Press(const std::vector<std::string>& chords, std::string& strOutcome)
{
    POINT pt = {};
    if (!FindBarePoint(pt))
    {
        strOutcome = "no point of the screen is free of windows";
        return false;
    }
    return PressAt(pt, chords, strOutcome);
}

// A click of the pointer's first button at the point (screen coordinates), as a user's mouse
// clicks: the display tells the window under it.
inline bool ClickAt(const POINT& pt, std::string& strOutcome)
{
    return PressAt(pt, {"button:1"}, strOutcome);
}

// The pointer moved to the point, nothing pressed.
inline bool MovePointer(const POINT& pt, std::string& strOutcome)
{
    return PressAt(pt, {}, strOutcome);
}
}   // namespace DisplayKeys
