#pragma once
// Whole-file reads and writes for tests: what a test puts in place or checks afterwards.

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

// The file's bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& strPath)
{
    std::string strData;
    FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (pFile == nullptr)
        return strData;
    char buffer[65536];
    size_t nRead;
    while ((nRead = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0)
        strData.append(buffer, nRead);
    std::fclose(pFile);
    return strData;
}
