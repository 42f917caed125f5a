/*
 * Moves a window placement to and from the registry field by field: one index picks both the value
 * name in kFieldNames and the member in FieldOf. ApplyToCreateStruct reads, then checks with
 * IsSound, and only then fills in the caller's data. SaveWindow goes the other way, from the live
 * window through this object to Write.
 */
#include "gui/app/WindowPlacement.h"

#include "model/RegistryValue.h"

namespace
{
// In the order they are read and written.
LONG* FieldOf(WINDOWPLACEMENT& wp, int nField)
{
    switch (nField)
    {
    // showCmd and flags are UINT, as wide as LONG, so one pointer type serves all the fields.
    case 0: return reinterpret_cast<LONG*>(&wp.showCmd);
    case 1: return reinterpret_cast<LONG*>(&wp.flags);
    case 2: return &wp.ptMinPosition.x;
    case 3: return &wp.ptMinPosition.y;
    case 4: return &wp.ptMaxPosition.x;
    case 5: return &wp.ptMaxPosition.y;
    case 6: return &wp.rcNormalPosition.left;
    // Right comes before top, unlike in RECT. kFieldNames has the same order, and the two must
    // change together.
    case 7: return &wp.rcNormalPosition.right;
    case 8: return &wp.rcNormalPosition.top;
    default: return &wp.rcNormalPosition.bottom;
    }
}

const char* const kFieldNames[] = {"wp.showCmd",
                                   "wp.flags",
                                   "wp.ptMinPosition.x",
                                   "wp.ptMinPosition.y",
                                   "wp.ptMaxPosition.x",
                                   "wp.ptMaxPosition.y",
                                   "wp.left",
                                   "wp.right",
                                   "wp.top",
                                   "wp.bottom"};
const int kFieldCount = sizeof(kFieldNames) / sizeof(kFieldNames[0]);

// Tells a missing value from one of another type: the query asks for neither type nor data, so any
// value counts. A key that cannot be opened counts as missing.
bool ValueExists(const RegValueInfo& value)
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(value.hRoot, value.strKey.c_str(), 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return false;
    const bool bExists =
        ::RegQueryValueExA(hKey, value.strValueName.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    ::RegCloseKey(hKey);
    return bExists;
}
}   // namespace

CWindowPlacement::CWindowPlacement() : WINDOWPLACEMENT()
{
    // The other fields start at zero. With nothing stored showCmd stays 0 (SW_HIDE), which IsSound
    // refuses.
    length = sizeof(WINDOWPLACEMENT);
}

bool CWindowPlacement::Read(const char* pszSubKey)
{
    bool bSound = true;
    for (int i = 0; i < kFieldCount; ++i)
    {
        const CRegistryValue value(GetAppRegValue(pszSubKey, kFieldNames[i]));
        DWORD dwValue = 0;
        if (value.GetDword(dwValue))
        {
            *FieldOf(*this, i) = (LONG)dwValue;
            continue;
        }
        if (ValueExists(value))
            bSound = false;   // there, but no DWORD: damaged
    }
    return bSound;
}

bool CWindowPlacement::Write(const char* pszSubKey) const
{
    bool bWritten = true;
    WINDOWPLACEMENT wp = *this;
    for (int i = 0; i < kFieldCount; ++i)
    {
        CRegistryValue value(GetAppRegValue(pszSubKey, kFieldNames[i]));
        // SetDword stands before the && so that one failure does not skip the remaining values. A
        // coordinate of -8 is stored as 4294967288, and the cast in Read makes it -8 again.
        bWritten = value.SetDword((DWORD)*FieldOf(wp, i)) && bWritten;
    }
    return bWritten;
}

bool CWindowPlacement::IsSound() const
{
    switch (showCmd)
    {
    case SW_SHOWNORMAL:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMAXIMIZED:
    case SW_SHOWNOACTIVATE:
    case SW_SHOW:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWNA:
    case SW_RESTORE: break;
    default: return false;
    }
    const RECT& rc = rcNormalPosition;
    // The edges may be any stored numbers: 2147483647 - (-1) overflows a LONG, so the sizes are
    // computed in 64 bits.
    const LONGLONG cx = (LONGLONG)rc.right - rc.left, cy = (LONGLONG)rc.bottom - rc.top;
    // No screen arrangement holds a window larger than the whole desktop.
    const LONGLONG cxDesktop = ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                   cyDesktop = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (cx <= 0 || cy <= 0 || cx > cxDesktop || cy > cyDesktop)
        return false;
    // Null when the rectangle touches no monitor, as after a second screen was removed.
    return ::MonitorFromRect(&rc, MONITOR_DEFAULTTONULL) != nullptr;
}

BOOL CWindowPlacement::ApplyToCreateStruct(const char* pszSubKey, CREATESTRUCTA& cs, int& nCmdShow)
{
    if (!Read(pszSubKey) || !IsSound())
        return FALSE;
    nCmdShow = (int)showCmd;
    cs.x = rcNormalPosition.left;
    cs.y = rcNormalPosition.top;
    // These differences fit an int, since IsSound has held them to the desktop's size.
    cs.cx = rcNormalPosition.right - rcNormalPosition.left;
    cs.cy = rcNormalPosition.bottom - rcNormalPosition.top;
    return TRUE;
}

bool CWindowPlacement::SaveWindow(const char* pszSubKey, HWND hWnd)
{
    length = sizeof(WINDOWPLACEMENT);
    // rcNormalPosition is the restored rectangle, so a maximized window still saves the size it
    // goes back to.
    if (!::GetWindowPlacement(hWnd, this))
        return false;
    return Write(pszSubKey);
}
