/*
 * Turns the answer of GetVersionExA into two separate version codes. One is kept in a global that
 * SetOSVersionCode can replace, which also changes the answer of IsWindowsXPOrLater; the other is
 * cached inside GetWindowsVersion and is not touched by that setter. The two mapping functions
 * depend on their argument alone.
 */
#include "gui/controls/WindowsVersion.h"

namespace
{
bool QueryVersion(OSVERSIONINFOA* pInfo)
{
    *pInfo = {};
    // GetVersionExA fails unless the size is filled in, so it is set after the clearing.
    pInfo->dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    return ::GetVersionExA(pInfo) != FALSE;
}

DWORD QueryOSVersionCode()
{
    OSVERSIONINFOA info;
    return QueryVersion(&info) ? OSVersionCodeOf(info) : 0;
}

// Still 0 for a global constructor elsewhere that happens to run earlier.
DWORD g_dwOSVersionCode = QueryOSVersionCode();
}

DWORD OSVersionCodeOf(const OSVERSIONINFOA& info)
{
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return info.dwMinorVersion == 10 ? 2 : info.dwMinorVersion == 90 ? 3 : 1;
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return 0;
    switch (info.dwMajorVersion)
    {
    case 3: return 0x8001;
    case 4: return 0x8002;
    case 5: return info.dwMinorVersion == 1 ? 0x8004 : info.dwMinorVersion == 2 ? 0x8005 : 0x8003;
    default: return 0x8000;
    }
}

DWORD GetOSVersionCode()
{
    return g_dwOSVersionCode;
}

bool IsWindowsXPOrLater()
{
    return g_dwOSVersionCode >= kOSVersionXP;
}

DWORD SetOSVersionCode(DWORD dwCode)
{
    DWORD dwOld = g_dwOSVersionCode;
    g_dwOSVersionCode = dwCode;
    return dwOld;
}

int WindowsVersionOf(const OSVERSIONINFOA& info)
{
    if (info.dwPlatformId == VER_PLATFORM_WIN32s)
        return 1;
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT)
    {
        if (info.dwMajorVersion == 4 && info.dwMinorVersion == 10)
            return 3;
        if (info.dwMajorVersion == 4 && info.dwMinorVersion == 90)
            return 4;
        return 2;
    }
    if (info.dwMajorVersion == 4)
        return 6;
    if (info.dwMajorVersion == 5 && info.dwMinorVersion == 0)
        return 7;
    if (info.dwMajorVersion == 5 && info.dwMinorVersion == 1)
        return 8;
    return 5;
}

int GetWindowsVersion()
{
    static int s_nVersion = 0;
    OSVERSIONINFOA info;
    // 0 can mean "not known yet" because WindowsVersionOf returns only 1 to 8.
    if (s_nVersion == 0 && QueryVersion(&info))
        s_nVersion = WindowsVersionOf(info);
    return s_nVersion;
}
