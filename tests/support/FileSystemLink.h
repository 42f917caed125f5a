#pragma once
// A symbolic link of the real file system, made from a test that runs under wine. Wine's
// CreateSymbolicLink reports success and makes nothing, so the link is a Linux one, made by
// "ln" in the Linux folder behind the Windows path; wine shows such a link to a folder with the
// reparse attribute and a link to a file as a plain file. Servers that the tests start see the
// same link in their folders.

#include "tests/support/ProgramRun.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace FileSystemLinkDetail
{
// The Linux path of a Windows path (whose last name need not exist yet), or empty.
inline std::string UnixPath(const std::string& strPath)
{
    typedef char*(CDECL * UnixNameFunction)(LPCWSTR);
    const UnixNameFunction pfnUnixName =
        (UnixNameFunction)(void*)::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    if (pfnUnixName == nullptr)
        return std::string();
    std::vector<wchar_t> wide(strPath.size() + 1);
    ::MultiByteToWideChar(CP_ACP, 0, strPath.c_str(), -1, wide.data(), (int)wide.size());
    char* pszUnix = pfnUnixName(wide.data());
    if (pszUnix == nullptr)
        return std::string();
    const std::string strUnix = pszUnix;
    ::HeapFree(::GetProcessHeap(), 0, pszUnix);
    return strUnix;
}

inline bool RunAndWaitFor(const std::string& strCommand, const std::function<bool()>& done)
{
    if (!StartWithoutWaiting(strCommand))
        return false;
    const DWORD dwStart = ::GetTickCount();
    for (; !done(); ::Sleep(20))
        if (::GetTickCount() - dwStart >= OPERATION_LIMIT_MS)
            return false;
    return true;
}

inline bool IsListed(const std::string& strPath)
{
    WIN32_FIND_DATAA data;
    const size_t nSlash = strPath.find_last_of('\\');
    const HANDLE hFind = ::FindFirstFileA((strPath.substr(0, nSlash + 1) + "*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    bool bFound = false;
    do
        bFound = bFound || _stricmp(data.cFileName, strPath.substr(nSlash + 1).c_str()) == 0;
    while (::FindNextFileA(hFind, &data));
    ::FindClose(hFind);
    return bFound;
}

// Where the path really leads, every link resolved; empty when it cannot be opened.
inline std::string FinalPath(const std::string& strPath)
{
    const HANDLE hFile = ::CreateFileA(strPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return std::string();
    char szFinal[MAX_PATH * 4];
    const DWORD nLength = ::GetFinalPathNameByHandleA(hFile, szFinal, sizeof(szFinal), 0);
    ::CloseHandle(hFile);
    return nLength > 0 && nLength < sizeof(szFinal) ? szFinal : "";
}

} // namespace FileSystemLinkDetail

// The command line is split by the Windows rules: double quotes hold a path with blanks.
// Makes strLink (a Windows path whose folder exists) a symbolic link to strTarget, a Linux path
// relative to the link's folder ("../outside"), so that it leads to the same place for a server
// that sees the folder under another root. True once the link is there.
inline bool MakeFileSystemLink(const std::string& strLink, const std::string& strTarget)
{
    const std::string strUnixLink = FileSystemLinkDetail::UnixPath(strLink);
    if (strUnixLink.empty() || strTarget.find('\'') != std::string::npos ||
        strUnixLink.find('\'') != std::string::npos)
        return false;
    // A Linux program started from wine gives no exit code to wait for: the link tells. Wine
    // lists no link that leads nowhere: the target must be there first.
    return FileSystemLinkDetail::RunAndWaitFor("/bin/ln -s \"" + strTarget + "\" \"" + strUnixLink + "\"",
                                               [&] { return FileSystemLinkDetail::IsListed(strLink); });
}

// True when the path is a link: a folder link shows the reparse attribute; a file link leads to
// another place than its folder and name say.
inline bool IsFileSystemLink(const std::string& strPath)
{
    if (!FileSystemLinkDetail::IsListed(strPath))
        return false;
    const DWORD dwAttributes = ::GetFileAttributesA(strPath.c_str());
    if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return true;
    const size_t nSlash = strPath.find_last_of('\\');
    const std::string strFinal = FileSystemLinkDetail::FinalPath(strPath);
    const std::string strExpected = FileSystemLinkDetail::FinalPath(strPath.substr(0, nSlash)) + strPath.substr(nSlash);
    return strFinal.empty() || _stricmp(strFinal.c_str(), strExpected.c_str()) != 0;
}

// Removes the folder (ending with "\\") and everything in it, links without following them
// (wine's own deletion would empty what a link leads to). True once it is gone.
inline bool RemoveTreeKeepingLinkTargets(const std::string& strFolder)
{
    if (::GetFileAttributesA(strFolder.c_str()) == INVALID_FILE_ATTRIBUTES)
        return true;
    std::string strUnix = FileSystemLinkDetail::UnixPath(strFolder);
    // "link/" would name what the link leads to.
    while (strUnix.size() > 1 && strUnix.back() == '/')
        strUnix.pop_back();
    if (strUnix.empty() || strUnix == "/" || strUnix.find('"') != std::string::npos)
        return false;
    return FileSystemLinkDetail::RunAndWaitFor("/bin/rm -rf \"" + strUnix + "\"", [&] {
        return ::GetFileAttributesA(strFolder.c_str()) == INVALID_FILE_ATTRIBUTES;
    });
}
