#pragma once
// The Windows processes that run now, as this program sees them: under wine, every process of
// the prefix. A test names them when a start failed, so that the message tells what held it.

#include <windows.h>

#include <tlhelp32.h>

#include <string>

// "name (pid), name (pid), ..." in the system's order; "none seen" when the list is empty. A list
// without explorer.exe says that the display's desktop is gone: no program on it gets a window.
inline std::string DescribeRunningProcesses()
{
    std::string strList;
    bool bDesktop = false;
    HANDLE hSnapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return "not listed (error " + std::to_string(::GetLastError()) + ")";
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof(entry);
    for (BOOL bFound = ::Process32First(hSnapshot, &entry); bFound; bFound = ::Process32Next(hSnapshot, &entry))
    {
        if (!strList.empty())
            strList += ", ";
        strList += std::string(entry.szExeFile) + " (" + std::to_string(entry.th32ProcessID) + ")";
        bDesktop = bDesktop || _stricmp(entry.szExeFile, "explorer.exe") == 0;
    }
    ::CloseHandle(hSnapshot);
    if (strList.empty())
        return "none seen";
    return bDesktop ? strList : strList + "; no explorer.exe runs, so the display has no desktop for windows";
}
