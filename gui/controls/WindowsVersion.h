#pragma once
// Two numberings of the Windows version. GetOSVersionCode is worked out once before the program's
// entry point and read by the image lists, the menus and the theme colours; GetWindowsVersion is
// worked out on first use, for the menu popup windows.
//
// GetOSVersionCode: 1 Windows 95, 2 98, 3 ME; 0x8001 NT 3.x, 0x8002 NT 4, 0x8003 2000, 0x8004 XP,
// 0x8005 Server 2003, 0x8000 any other NT version (Vista and later among them, so they count as
// "earlier than XP"); 0 any other platform. "XP or later" means kOSVersionXP or more.
//
// GetWindowsVersion: 1 Win32s, 2 Windows 95 and other non-NT versions, 3 98, 4 ME, 6 NT 4,
// 7 2000, 8 XP, 5 any other NT version (NT 3.x, Server 2003, 6.0 and later); 0 when the system
// cannot tell, which is not remembered. A value below 8 means "not Windows XP".

#include <windows.h>

constexpr DWORD kOSVersionXP = 0x8004;

DWORD OSVersionCodeOf(const OSVERSIONINFOA& info);
DWORD GetOSVersionCode();
bool IsWindowsXPOrLater();
// Replaces the code the program reads (for tests of each version's branch); returns the old one.
DWORD SetOSVersionCode(DWORD dwCode);

int WindowsVersionOf(const OSVERSIONINFOA& info);
int GetWindowsVersion();
