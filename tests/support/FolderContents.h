#pragma once
// What a folder holds, for tests that check what a run stored and that nothing was left behind.

#include "foundation/FindHandle.h"

#include <set>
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

// Every file below the folder, by its path relative to it ("sub\\b.txt"); strFolder ends with a
// separator.
inline void ListFilesBelow(const std::string& strFolder, const std::string& strRelative, std::set<std::string>& files)
{
    WIN32_FIND_DATAA data;
    CFindHandle find;
    for (bool bFound = find.FindFirst((strFolder + strRelative + "*").c_str(), data); bFound; bFound = find.FindNext(data))
    {
        const std::string strName = data.cFileName;
        if (strName == "." || strName == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFilesBelow(strFolder, strRelative + strName + "\\", files);
        else
            files.insert(strRelative + strName);
    }
}

inline std::set<std::string> ListFilesBelow(const std::string& strFolder)
{
    std::set<std::string> files;
    ListFilesBelow(strFolder, "", files);
    return files;
}

// The names of the files and folders directly in the folder, without "." and ".."; strFolder ends
// with a separator.
inline std::set<std::string> ListNamesIn(const std::string& strFolder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    CFindHandle find;
    for (bool bFound = find.FindFirst((strFolder + "*").c_str(), data); bFound; bFound = find.FindNext(data))
    {
        const std::string strName = data.cFileName;
        if (strName != "." && strName != "..")
            names.insert(strName);
    }
    return names;
}
