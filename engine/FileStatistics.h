#pragma once
// The counts of a set's file and registry records by backup state: counter 0 holds all of them,
// counter s (1 to 8) those in state s (FileBackupState). Folders are not counted.

#include <cstdint>
#include <cstring>

struct FileStatistics
{
    enum
    {
        ALL_FILES = 0,
        COUNTER_COUNT = 9
    };

    FileStatistics() { Clear(); }
    void Clear() { std::memset(nCounts, 0, sizeof(nCounts)); }
    int32_t& operator[](int nCounter) { return nCounts[nCounter]; }
    int32_t operator[](int nCounter) const { return nCounts[nCounter]; }

    int32_t nCounts[COUNTER_COUNT];
};
