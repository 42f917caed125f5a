#pragma once
// Whole-file reads and writes for tests: what a test puts in place or checks afterwards.

#include "foundation/FileHandle.h"

#include <cstdio>
#include <string>

// Creates or replaces the file with exactly these bytes; false when it cannot be written.
inline bool WriteWholeFile(const std::string& strPath, const std::string& strData)
{
    FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    bool bWritten = std::fwrite(strData.data(), 1, strData.size(), pFile) == strData.size();
    return std::fclose(pFile) == 0 && bWritten;
}

// The file's bytes; empty when it cannot be read. The file stays open to every other use, its
// deletion included: a test that looks while the program under test cleans up must not make the
// program's own deletion fail.
inline std::string ReadWholeFile(const std::string& strPath)
{
    std::string strData;
    CFileHandle file;
    if (file.Create(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr) != ERR_OK)
        return strData;
    char buffer[65536];
    DWORD nRead = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &nRead, nullptr) && nRead > 0)
        strData.append(buffer, nRead);
    return strData;
}
