/*
 * Renames a settings file within its own folder to a name carrying the local time, trying further
 * names while the chosen one is taken. The move itself finds out whether a name is free, so no
 * other process can take it between a test and the move.
 */
#include "engine/UnreadableSettings.h"

#include "foundation/PathUtils.h"

#include <windows.h>

#include <cstdio>

namespace
{
std::string MakeAsideName(const std::string& strDataFile, int nAttempt)
{
    const std::string strFolder = GetFolderPart(strDataFile);
    const std::string strName = GetFileNamePart(strDataFile);
    // Only the last dot separates the extension: "my.set.vkd" gives "my.set" and ".vkd". Without a
    // dot the whole name is the stem.
    const size_t nDot = strName.rfind('.');
    const std::string strStem = nDot == std::string::npos ? strName : strName.substr(0, nDot);
    const std::string strExtension = nDot == std::string::npos ? std::string() : strName.substr(nDot);
    SYSTEMTIME stNow;
    ::GetLocalTime(&stNow);
    char szWhen[64];
    std::snprintf(szWhen, sizeof(szWhen), "%04u-%02u-%02u %02u-%02u-%02u", stNow.wYear, stNow.wMonth, stNow.wDay,
                  stNow.wHour, stNow.wMinute, stNow.wSecond);
    std::string strAside = strFolder + strStem + " (unreadable " + szWhen;
    // Attempt 0 adds no number and attempt 1 adds " 2", as in "(unreadable 2026-12-16 12-30-05
    // 2)".
    if (nAttempt > 0)
        strAside += " " + std::to_string(nAttempt + 1);
    return strAside + ")" + strExtension;
}
}   // namespace

ErrorID SetUnreadableSettingsAside(const std::string& strDataFile, std::string& strKeptAs)
{
    const int MAX_ATTEMPTS = 100;
    for (int nAttempt = 0; nAttempt < MAX_ATTEMPTS; ++nAttempt)
    {
        const std::string strAside = MakeAsideName(strDataFile, nAttempt);
        // No replacing: an earlier file kept aside in the same second stays too.
        if (::MoveFileExA(strDataFile.c_str(), strAside.c_str(), 0))
        {
            strKeptAs = strAside;
            return ERR_OK;
        }
        const DWORD dwError = ::GetLastError();
        // Another name helps only against a collision; any other error ends the loop at once.
        if (dwError != ERROR_ALREADY_EXISTS && dwError != ERROR_FILE_EXISTS)
            return ErrorFromWin32(dwError);
    }
    return ErrorFromWin32(ERROR_FILE_EXISTS);
}
