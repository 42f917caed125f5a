/*
 * Creates a uniquely named directory when the object is built and deletes the whole tree when it
 * goes out of scope. Tests join file names to the folder with the slash operator and pass the
 * paths to the static helpers, which handle whole files and also accept paths elsewhere. The
 * stored path ends in a backslash, and both the joining and the removal depend on that.
 */
#pragma once
// A scratch folder of its own under the temporary folder, removed with everything in it.
// Tests run in parallel in one wine prefix, so the name carries the program and the process.

#include <windows.h>

#include <cstdio>
#include <string>

class CTestTempFolder
{
public:
    explicit CTestTempFolder(const char* pszTag)
    {
        char szTemp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, szTemp);
        char szName[64];
        // The counter is raised first, so the first folder with the tag "chain" in process 1234 is
        // "vk_chain_1234_1\".
        std::snprintf(szName, sizeof(szName), "vk_%s_%lu_%lu\\", pszTag, ::GetCurrentProcessId(), ++s_nCount);
        m_strPath = std::string(szTemp) + szName;
        ::CreateDirectoryA(m_strPath.c_str(), nullptr);
    }
    ~CTestTempFolder() { RemoveTree(m_strPath); }

    // The folder path with its final backslash.
    const std::string& Path() const { return m_strPath; }
    std::string operator/(const std::string& strName) const { return m_strPath + strName; }

    static void WriteFile(const std::string& strPath, const std::string& strData)
    {
        FILE* pFile = std::fopen(strPath.c_str(), "wb");
        if (pFile == nullptr)
            return;
        std::fwrite(strData.data(), 1, strData.size(), pFile);
        std::fclose(pFile);
    }

    // Binary mode keeps zero bytes and line ends as they are. A file that can't be opened gives
    // the same empty string as an empty one.
    static std::string ReadFile(const std::string& strPath)
    {
        std::string strData;
        FILE* pFile = std::fopen(strPath.c_str(), "rb");
        if (pFile == nullptr)
            return strData;
        char buffer[4096];
        size_t nRead;
        while ((nRead = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0)
            strData.append(buffer, nRead);
        std::fclose(pFile);
        return strData;
    }

    static bool Exists(const std::string& strPath)
    {
        return ::GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

private:
    // strFolder must end in a backslash, since "*" and the entry names are appended directly. The
    // contents go first because RemoveDirectory takes only an empty folder.
    static void RemoveTree(const std::string& strFolder)
    {
        WIN32_FIND_DATAA data;
        HANDLE hFind = ::FindFirstFileA((strFolder + "*").c_str(), &data);
        if (hFind != INVALID_HANDLE_VALUE)
        {
            do
            {
                std::string strName = data.cFileName;
                // Following these two entries would recurse into the same folder or climb to its
                // parent. The continue still runs FindNextFile in the loop condition.
                if (strName == "." || strName == "..")
                    continue;
                std::string strPath = strFolder + strName;
                // Files get normal attributes before deletion, as DeleteFile refuses read-only
                // ones.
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
        ::RemoveDirectoryA(strFolder.c_str());
    }

    std::string m_strPath;
    static inline unsigned long s_nCount = 0;
};
