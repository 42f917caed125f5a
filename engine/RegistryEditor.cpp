#include "engine/RegistryEditor.h"

#include "foundation/AutoHandle.h"
#include "foundation/FileHandle.h"

#include <vector>

namespace
{
const DWORD COMPARE_BLOCK = 65536;

// The file and the key go between double quotes on the editor's command line; a quote inside
// either (a key name may hold one, and keys can come from a configuration read off a
// destination) would end the argument early and hand the editor switches of the writer's
// choosing. A file ending with a backslash would escape its closing quote.
bool IsSafeArgument(const std::string& strText)
{
    return strText.find('"') == std::string::npos;
}

std::string BuildCommandLine(const std::string& strProgram, const std::string& strFile, const std::string& strKey)
{
    std::string strCommand = strProgram + " ";
    if (!strKey.empty())
        strCommand += "/e ";
    strCommand += "\"" + strFile + "\" ";
    if (!strKey.empty())
        strCommand += "\"" + strKey + "\"";
    return strCommand;
}

ErrorID OpenForCompare(CFileHandle& file, const std::string& strPath, LONGLONG& nSize)
{
    ErrorID nError = file.Create(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nError)
        return nError;
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file, &size))
        return LastErrorID();
    nSize = size.QuadPart;
    return ERR_OK;
}

bool ReadBlock(CFileHandle& file, std::vector<char>& buffer, DWORD& dwRead)
{
    return ::ReadFile(file, buffer.data(), (DWORD)buffer.size(), &dwRead, nullptr) != FALSE;
}

// The editor is ended when the wait is given up: one that hangs would otherwise hold its file.
ErrorID WaitForEditor(HANDLE hProcess, HANDLE hStop, DWORD dwLimitMs)
{
    const HANDLE handles[] = {hProcess, hStop};
    const DWORD dwWait = ::WaitForMultipleObjects(hStop != nullptr ? 2 : 1, handles, FALSE, dwLimitMs);
    if (dwWait == WAIT_OBJECT_0)
        return ERR_OK;
    if (dwWait == WAIT_FAILED)
        return LastErrorID();
    ::TerminateProcess(hProcess, 1);
    // Bounded: the end of a process that was told to end is no wait on the user's data.
    const DWORD kEndMs = 5000;
    ::WaitForSingleObject(hProcess, kEndMs);
    return dwWait == WAIT_TIMEOUT ? ErrorFromWin32(ERROR_TIMEOUT) : ERR_CANCELLED;
}
}

ErrorID RunRegeditProgram(const std::string& strProgram, const std::string& strFile, const std::string& strKey,
                          HANDLE hStop, DWORD dwLimitMs)
{
    if (!IsSafeArgument(strFile) || !IsSafeArgument(strKey) || (!strFile.empty() && strFile.back() == '\\'))
        return ERR_INVALID_ARG;

    std::string strCommand = BuildCommandLine(strProgram, strFile, strKey);
    std::vector<char> commandLine(strCommand.begin(), strCommand.end());
    commandLine.push_back('\0');

    STARTUPINFOA startup;
    ::GetStartupInfoA(&startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                          nullptr, &startup, &process))
        return LastErrorID();

    CAutoHandle thread(process.hThread);
    CAutoHandle processHandle(process.hProcess);
    thread.Close();
    const ErrorID nResult = WaitForEditor(processHandle, hStop, dwLimitMs);
    if (nResult != ERR_OK)
        return nResult;
    DWORD dwExitCode = 0;
    ::GetExitCodeProcess(processHandle, &dwExitCode);
    return ERR_OK;
}

ErrorID RunRegedit(const std::string& strFile, const std::string& strKey, HANDLE hStop, DWORD dwLimitMs)
{
    return RunRegeditProgram("regedit.exe", strFile, strKey, hStop, dwLimitMs);
}

ErrorID ExportRegKey(const std::string& strKey, const std::string& strFile, HANDLE hStop)
{
    return RunRegedit(strFile, strKey, hStop, REGEDIT_EXPORT_LIMIT_MS);
}

ErrorID ImportRegFile(const std::string& strFile, HANDLE hStop)
{
    return RunRegedit(strFile, std::string(), hStop, INFINITE);
}

bool FilesEqual(const std::string& strFirst, const std::string& strSecond)
{
    CFileHandle first, second;
    LONGLONG nFirstSize = 0, nSecondSize = 0;
    if (OpenForCompare(first, strFirst, nFirstSize) || OpenForCompare(second, strSecond, nSecondSize))
        return false;
    if (nFirstSize != nSecondSize)
        return false;

    std::vector<char> firstBlock(COMPARE_BLOCK), secondBlock(COMPARE_BLOCK);
    for (;;)
    {
        DWORD dwFirst = 0, dwSecond = 0;
        if (!ReadBlock(first, firstBlock, dwFirst) || !ReadBlock(second, secondBlock, dwSecond))
            return false;
        if (dwFirst != dwSecond)
            return false;
        if (dwFirst == 0)
            return true;
        if (std::char_traits<char>::compare(firstBlock.data(), secondBlock.data(), dwFirst) != 0)
            return false;
    }
}

ErrorID PutFileInPlace(const std::string& strTarget, const std::string& strSource)
{
    // Deleting the target first would lose the old export whenever the move then failed.
    if (!::MoveFileExA(strSource.c_str(), strTarget.c_str(), MOVEFILE_REPLACE_EXISTING))
        return LastErrorID();
    return ERR_OK;
}
