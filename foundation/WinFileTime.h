#pragma once
// A file time with the form it is kept in: local time or UTC.

#include "foundation/ErrorID.h"

#include <windows.h>

struct WinFileTime
{
    // Relations of Compare: this value against the other.
    enum Relation
    {
        EQUAL = 0,
        NOT_EQUAL = 1,
        GREATER = 2,         // this one is later
        LESS = 3,
        GREATER_EQUAL = 4,
        LESS_EQUAL = 5,
    };

    WinFileTime() : bLocal(false) { time.dwLowDateTime = 0; time.dwHighDateTime = 0; }
    WinFileTime(const FILETIME& ft, bool bIsLocal) : time(ft), bLocal(bIsLocal) {}

    // Converts to local time (true) or UTC (false) unless the value is in that form already.
    // A failed conversion returns the system's error and leaves the value as it was.
    ErrorID SetLocal(bool bLocalForm);
    // Brings the other value into this one's form (or, when that fails, this one into the
    // other's) and compares; false when neither conversion works or the relation is unknown.
    bool Compare(const WinFileTime& other, int nRelation) const;

    FILETIME time;
    bool bLocal;   // true: local time; false: UTC
};
