#pragma once
// CWindowPlacement: a window's placement kept as ten DWORD values ("wp.showCmd" ... "wp.bottom")
// of one key under the program's settings. A stored placement is used only when it is sound: every
// value readable, a known show command, a size that a screen can hold, and a rectangle that meets
// a monitor; anything else leaves the window where the system puts it.

#include <windows.h>

class CWindowPlacement : public WINDOWPLACEMENT
{
public:
    CWindowPlacement();

    // Missing values leave their fields unchanged; false when a value exists but is not a DWORD.
    bool Read(const char* pszSubKey);
    bool Write(const char* pszSubKey) const;
    // The stored placement into the creation parameters and nCmdShow; false (nothing changed) for
    // none or one that is not sound.
    BOOL ApplyToCreateStruct(const char* pszSubKey, CREATESTRUCTA& cs, int& nCmdShow);
    bool SaveWindow(const char* pszSubKey, HWND hWnd);

    bool IsSound() const;
};
