#pragma once
// What the program tests compare and wait for: a folder's files by relative path with their
// bytes, the engine's record of a file, the start of an operation once the engine is idle (a
// restore of the set's root among them), its end as the status tells it, and the settings files
// the engine kept aside.

#include "VkeEngine.h"
#include "foundation/FindHandle.h"
#include "foundation/PathUtils.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace VkeTest
{

typedef std::map<std::string, std::string> FileTree;

// The wide "\\?\" form of a full drive path: the tests reach paths beyond MAX_PATH on their
// own, not through the code they test.
inline std::wstring LongForm(const std::string& strPath)
{
    wchar_t szWide[0x8000];
    const int nLength = ::MultiByteToWideChar(CP_ACP, 0, strPath.c_str(), -1, szWide, 0x8000);
    return std::wstring(L"\\\\?\\") + (nLength > 0 ? szWide : L"");
}

inline std::string Narrow(const wchar_t* pszWide)
{
    char szText[0x8000];
    const int nLength = ::WideCharToMultiByte(CP_ACP, 0, pszWide, -1, szText, sizeof(szText), nullptr, nullptr);
    return nLength > 0 ? szText : "";
}

// The file's bytes, also beyond MAX_PATH; empty when it cannot be read.
inline std::string ReadAnyLength(const std::string& strPath)
{
    std::string strData;
    // Open to every other use: tests read trees that the engine may be deleting from.
    HANDLE hFile = ::CreateFileW(LongForm(strPath).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return strData;
    char buffer[65536];
    DWORD nRead = 0;
    while (::ReadFile(hFile, buffer, sizeof(buffer), &nRead, nullptr) && nRead > 0)
        strData.append(buffer, nRead);
    ::CloseHandle(hFile);
    return strData;
}

// Every file below the folder (which ends with "\\") with its content, by relative path.
inline void ReadTreeInto(const std::string& strFolder, const std::string& strPrefix, FileTree& files)
{
    WIN32_FIND_DATAW data;
    HANDLE hFind = ::FindFirstFileW(LongForm(strFolder + "*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do
    {
        const std::string strName = Narrow(data.cFileName);
        if (strName == "." || strName == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ReadTreeInto(strFolder + strName + "\\", strPrefix + strName + "\\", files);
        else
            files[strPrefix + strName] = ReadAnyLength(strFolder + strName);
    } while (::FindNextFileW(hFind, &data));
    ::FindClose(hFind);
}

inline FileTree ReadTree(const std::string& strFolder)
{
    FileTree files;
    ReadTreeInto(strFolder, "", files);
    return files;
}

inline std::vector<std::string> TreeNames(const FileTree& tree)
{
    std::vector<std::string> names;
    for (const auto& file : tree)
        names.push_back(file.first);
    return names;
}

// The same names and, file by file, the same bytes (a difference is reported by name only).
inline void ExpectSameTree(const FileTree& expected, const FileTree& actual)
{
    ASSERT_EQ(TreeNames(expected), TreeNames(actual));
    for (const auto& file : expected)
        EXPECT_TRUE(file.second == actual.at(file.first)) << file.first << " differs";
}

// Bytes of every value, different for every seed, so that a text or a byte mistake shows.
inline std::string PatternBytes(size_t nSize, unsigned nSeed)
{
    std::string strData(nSize, '\0');
    for (size_t i = 0; i < nSize; ++i)
    {
        nSeed = nSeed * 1103515245u + 12345u;
        strData[i] = (char)(nSeed >> 16);
    }
    return strData;
}

// How the status names the download of a destination's configuration.
const char CONFIG_DOWNLOAD[] = "Download of the backup configuration";

inline bool IsEndState(int nState) { return nState == 6 || nState == 7 || nState == 8; }

// The end of the operation whose status text begins with the name, once the engine is idle again
// (see CClient::WaitForEndOf); the state, or -1 after the limit.
inline int WaitForEndOf(CClient& client, const std::string& strOperation, DWORD dwTimeout = OPERATION_TIMEOUT_MS)
{
    return client.WaitForEndOf(strOperation, dwTimeout);
}

// The engine's record of the file, as the set view asks for its folder.
inline CFileInfo RecordOf(CClient& client, const std::string& strPath)
{
    FileInfoReply records;
    EXPECT_EQ(ERR_OK, client.Request(KernelCommand::GetFolderList, GetFolderPart(strPath), records));
    for (const CFileInfo& record : records)
        if (record.strName == GetFileNamePart(strPath))
            return record;
    ADD_FAILURE() << "no record of " << strPath;
    return CFileInfo();
}

// Sends a request that starts an operation, again while the engine is still busy with the one
// before (a new set is compared with the record first; a worker that has shown its outcome
// still saves the settings before it counts as gone); the request's last result.
template <typename TArgument>
ErrorID StartWhenIdle(CClient& client, int nCommand, const TArgument& argument)
{
    ErrorID nStarted = ERR_NOT_OPEN;
    WaitFor([&] { return (nStarted = client.Request(nCommand, argument)) != ERR_NOT_OPEN; }, OPERATION_TIMEOUT_MS);
    return nStarted;
}

// Starts the restore of the set's one root folder, chosen as the user chooses it in Restore Data,
// into a folder (ending with "\\").
inline void StartRestoreOfTheRoot(CClient& client, const std::string& strFolder, const std::string& strPassword)
{
    FileInfoReply roots;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetFolderList, std::string(), roots));
    ASSERT_EQ(1u, roots.size());
    CRestoreTarget target;
    target.AddItem(roots[0]);
    target.SetDestination(strFolder);
    target.strPassword = strPassword;
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::Restore, target));
}

// The settings files that the engine kept aside in its data folder, as it does with one it cannot
// read.
inline std::vector<std::string> SettingsFilesKeptAside()
{
    const std::string strFile = GetDataFilePath();
    const std::string strFolder = strFile.substr(0, strFile.find_last_of('\\') + 1);
    std::vector<std::string> kept;
    WIN32_FIND_DATAA data;
    CFindHandle find;
    for (bool bFound = find.FindFirst((strFolder + "backup (unreadable *).vkd").c_str(), data); bFound;
         bFound = find.FindNext(data))
        kept.push_back(strFolder + data.cFileName);
    return kept;
}

inline void ForgetSettingsFilesKeptAside()
{
    for (const std::string& strPath : SettingsFilesKeptAside())
        ::DeleteFileA(strPath.c_str());
}

} // namespace VkeTest
