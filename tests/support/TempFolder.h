#pragma once
// A scratch folder of its own under the temporary folder, removed with everything in it.
// Tests run in parallel in one wine prefix, so the name carries the tag, the process and a count.

#include "tests/support/FileContents.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

class CTestTempFolder
{
public:
    explicit CTestTempFolder(const char* pszTag)
    {
        char szTemp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, szTemp);
        char szName[96];
        std::snprintf(szName, sizeof(szName), "vk_%s_%lu_%lu\\", pszTag, ::GetCurrentProcessId(), ++s_nCount);
        m_strPath = std::string(szTemp) + szName;
        ::CreateDirectoryA(m_strPath.c_str(), nullptr);
    }
    explicit CTestTempFolder(const std::string& strTag) : CTestTempFolder(strTag.c_str()) {}
    CTestTempFolder() : CTestTempFolder("tmp") {}
    ~CTestTempFolder()
    {
        LeaveIfCurrent();
        RemoveTree(m_strPath);
    }

    CTestTempFolder(const CTestTempFolder&) = delete;
    CTestTempFolder& operator=(const CTestTempFolder&) = delete;

    // The folder path with its final backslash.
    const std::string& Path() const { return m_strPath; }
    const std::string& Root() const { return m_strPath; }
    // A path inside the folder; a relative path is appended as written.
    std::string Path(const std::string& strRelative) const { return m_strPath + strRelative; }
    std::string operator/(const std::string& strName) const { return m_strPath + strName; }

    // Makes the folder and the missing folders above it inside the scratch folder.
    void Folder(const std::string& strRelative) const
    {
        std::string strPath = Path(strRelative);
        for (size_t nPos = m_strPath.size(); nPos <= strPath.size(); ++nPos)
        {
            if (nPos == strPath.size() || strPath[nPos] == '\\')
                ::CreateDirectoryA(strPath.substr(0, nPos).c_str(), nullptr);
        }
    }

    // Writes a file inside the scratch folder, making its folders first.
    void File(const std::string& strRelative, const std::string& strContent = "data") const
    {
        size_t nSlash = strRelative.rfind('\\');
        if (nSlash != std::string::npos)
            Folder(strRelative.substr(0, nSlash));
        WriteWholeFile(Path(strRelative), strContent);
    }

    // The names directly inside the folder, files and folders, without "." and "..".
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE hFind = ::FindFirstFileA((m_strPath + "*").c_str(), &data);
        if (hFind == INVALID_HANDLE_VALUE)
            return names;
        do
        {
            std::string strName = data.cFileName;
            if (strName != "." && strName != "..")
                names.push_back(strName);
        } while (::FindNextFileA(hFind, &data));
        ::FindClose(hFind);
        return names;
    }

    static void WriteFile(const std::string& strPath, const std::string& strData) { WriteWholeFile(strPath, strData); }
    static std::string ReadFile(const std::string& strPath) { return ReadWholeFile(strPath); }
    static bool Exists(const std::string& strPath)
    {
        return ::GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // Removes the folder (which ends with "\") and everything below it, read-only files too.
    static void RemoveTree(const std::string& strFolder)
    {
        WIN32_FIND_DATAA data;
        HANDLE hFind = ::FindFirstFileA((strFolder + "*").c_str(), &data);
        if (hFind != INVALID_HANDLE_VALUE)
        {
            do
            {
                std::string strName = data.cFileName;
                if (strName == "." || strName == "..")
                    continue;
                std::string strPath = strFolder + strName;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(strPath + "\\");
                else
                {
                    ::SetFileAttributesA(strPath.c_str(), FILE_ATTRIBUTE_NORMAL);
                    ::DeleteFileA(strPath.c_str());
                }
            } while (::FindNextFileA(hFind, &data));
            ::FindClose(hFind);
        }
        ::SetFileAttributesA(strFolder.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::RemoveDirectoryA(strFolder.c_str());
    }

private:
    // A file dialog makes the folder it closed in the process's current folder, and the current
    // folder cannot be removed: left behind, it would also be where the next file dialog of the
    // program opens.
    void LeaveIfCurrent() const
    {
        char szCurrent[MAX_PATH] = "";
        const DWORD nLength = ::GetCurrentDirectoryA(MAX_PATH, szCurrent);
        if (nLength == 0 || nLength >= MAX_PATH)
            return;
        const std::string strCurrent = std::string(szCurrent) + "\\";
        if (::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, strCurrent.c_str(),
                             (int)std::min(strCurrent.size(), m_strPath.size()), m_strPath.c_str(),
                             (int)m_strPath.size()) != CSTR_EQUAL)
            return;
        char szTemp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, szTemp);
        ::SetCurrentDirectoryA(szTemp);
    }

    std::string m_strPath;
    static inline unsigned long s_nCount = 0;
};
