/*
 * Walks the top level of a temporary folder and deletes what ended processes left there. Each
 * entry passes two tests in order: its name must yield a process number, and Windows must then
 * report that process as gone. An entry that fails either test stays. Results of the deletions are
 * not looked at, so one that fails does not stop the walk.
 */
#include "engine/TempLeftovers.h"

#include "foundation/AutoHandle.h"
#include "foundation/FileUtils.h"
#include "foundation/FindHandle.h"

#include <cctype>

namespace
{
// strFolder must end with a backslash, because the search pattern and the names are appended to it
// directly.
void RemoveFolderTree(const std::string& strFolder)
{
    {
        // The inner block ends the life of find before RemoveDirectoryA runs, since an open search
        // handle would keep the folder from going away.
        WIN32_FIND_DATAA data;
        CFindHandle find;
        for (bool bFound = find.FindFirst((strFolder + "*").c_str(), data); bFound; bFound = find.FindNext(data))
        {
            const std::string strName = data.cFileName;
            if (strName == "." || strName == "..")
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveFolderTree(strFolder + strName + "\\");
            else
                DeleteFileForce(strFolder + strName);
        }
    }
    ::RemoveDirectoryA(strFolder.c_str());
}
} // namespace

bool IsProcessRunning(DWORD dwProcessId)
{
    if (dwProcessId == ::GetCurrentProcessId())
        return true;
    CAutoHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwProcessId));
    if (process == nullptr)
        // No such process; any other refusal (another user's process) leaves it as running.
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD dwExitCode = 0;
    // An ended process can still be opened while somebody holds a handle to it, so the exit code
    // decides. A failed query counts as running, which keeps the entry.
    return !::GetExitCodeProcess(process, &dwExitCode) || dwExitCode == STILL_ACTIVE;
}

DWORD GetTempEntryProcessId(const std::string& strName, bool bFolder)
{
    size_t nDigits = 0;
    while (nDigits < strName.size() && std::isdigit((unsigned char)strName[nDigits]))
        ++nDigits;
    // A folder is the number alone; a file has the number, a hyphen and its own name.
    const bool bCarriesNumber = bFolder ? nDigits == strName.size() : nDigits < strName.size() && strName[nDigits] == '-';
    // Ten digits is the length of 4294967295, the largest DWORD, and the cap also keeps
    // std::stoull from overflowing. "4294967296-a" passes here but yields 0 below.
    if (nDigits == 0 || nDigits > 10 || !bCarriesNumber)
        return 0;
    const unsigned long long nNumber = std::stoull(strName.substr(0, nDigits));
    return nNumber <= 0xFFFFFFFFull ? (DWORD)nNumber : 0;
}

void RemoveLeftoversOfEndedProcesses(const std::string& strTempFolder)
{
    WIN32_FIND_DATAA data;
    CFindHandle find;
    for (bool bFound = find.FindFirst((strTempFolder + "*").c_str(), data); bFound; bFound = find.FindNext(data))
    {
        const std::string strName = data.cFileName;
        const bool bFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const DWORD dwProcessId = GetTempEntryProcessId(strName, bFolder);
        if (dwProcessId == 0 || IsProcessRunning(dwProcessId))
            continue;
        if (bFolder)
            RemoveFolderTree(strTempFolder + strName + "\\");
        else
            DeleteFileForce(strTempFolder + strName);
    }
}
