#pragma once
// What a folder holds, for tests that check that nothing was left behind.

#include "foundation/FindHandle.h"

#include <string>

// The files (not the folders) directly in the folder; strFolder ends with a separator.
inline int CountFiles(const std::string& strFolder)
{
    int nCount = 0;
    WIN32_FIND_DATAA data;
    CFindHandle find;
    for (bool bFound = find.FindFirst((strFolder + "*").c_str(), data); bFound; bFound = find.FindNext(data))
        nCount += (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
    return nCount;
}
