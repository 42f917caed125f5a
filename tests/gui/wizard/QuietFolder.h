#pragma once
// A scratch folder at the drive's root for the tests of the shell's folder browser. The shell's
// tree follows the changes other tests make in the shared temporary folder, which can move a
// selection away under the test.

#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"

#include <windows.h>

#include <string>

class CQuietFolder
{
public:
    explicit CQuietFolder(const std::string& strTag = "vk_browse_")
        : m_strPath("C:\\" + strTag + std::to_string(::GetCurrentProcessId()) + "\\")
    {
        ::CreateDirectoryA(m_strPath.c_str(), nullptr);
    }
    ~CQuietFolder() { CTestTempFolder::RemoveTree(m_strPath); }
    CQuietFolder(const CQuietFolder&) = delete;
    CQuietFolder& operator=(const CQuietFolder&) = delete;

    std::string operator/(const std::string& strName) const { return m_strPath + strName; }
    std::string Name() const { return m_strPath.substr(3, m_strPath.size() - 4); }
    // The file with the folders above it.
    void File(const std::string& strRelative, const std::string& strContent = "data") const
    {
        for (size_t nEnd = strRelative.find('\\'); nEnd != std::string::npos; nEnd = strRelative.find('\\', nEnd + 1))
            ::CreateDirectoryA((m_strPath + strRelative.substr(0, nEnd)).c_str(), nullptr);
        WriteWholeFile(m_strPath + strRelative, strContent);
    }

private:
    std::string m_strPath;
};
