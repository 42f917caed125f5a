#pragma once
// A file time with the form it is kept in: local time or UTC.

#include <windows.h>

struct WinFileTime
{
    WinFileTime() : bLocal(false) { time.dwLowDateTime = 0; time.dwHighDateTime = 0; }
    WinFileTime(const FILETIME& ft, bool bIsLocal) : time(ft), bLocal(bIsLocal) {}

    FILETIME time;
    bool bLocal;   // true: local time; false: UTC
};
