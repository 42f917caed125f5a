#pragma once
// Starting programs from tests: a program run to its end, the folder of the test programs, and
// the lines a CommandRecorder copy wrote.

#include "tests/support/FileContents.h"
#include "tests/support/OperationLimit.h"

#include <windows.h>

#include <string>
#include <vector>

// The folder of the running test program (where every built program and DLL lies), with "\".
inline std::string GetTestBinFolder()
{
    char szPath[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    std::string strPath = szPath;
    return strPath.substr(0, strPath.find_last_of('\\') + 1);
}

// Runs the command line and waits for its end; the exit code, or (DWORD)-1 when it could not
// start and (DWORD)-2 when it did not end within the time limit (it is then ended).
inline DWORD RunProgramToEnd(const std::string& strCommandLine, DWORD nTimeout = OPERATION_LIMIT_MS)
{
    std::vector<char> command(strCommandLine.begin(), strCommandLine.end());
    command.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return (DWORD)-1;
    DWORD nExitCode = (DWORD)-2;
    if (::WaitForSingleObject(process.hProcess, nTimeout) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(process.hProcess, &nExitCode);
    else
        ::TerminateProcess(process.hProcess, 99);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    return nExitCode;
}

// Starts the command line and does not wait for it: a Linux program started from wine gives no
// exit code to wait for, so what it writes or ends tells the caller. False when it could not start.
inline bool StartWithoutWaiting(std::string strCommandLine)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessA(nullptr, &strCommandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

// The command lines a CommandRecorder copied to strProgramPath has recorded, oldest first.
inline std::vector<std::string> ReadRecordedCommands(const std::string& strProgramPath)
{
    std::vector<std::string> lines;
    const std::string strRecord = ReadWholeFile(strProgramPath + ".txt");
    size_t nStart = 0;
    for (size_t nEnd; (nEnd = strRecord.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1)
        lines.push_back(strRecord.substr(nStart, nEnd - nStart));
    return lines;
}

// Waits until the recorder has recorded at least nCount lines; false after the time limit.
inline bool WaitForRecordedCommands(const std::string& strProgramPath, size_t nCount,
                                    DWORD nTimeout = OPERATION_LIMIT_MS)
{
    for (DWORD nStart = ::GetTickCount(); ReadRecordedCommands(strProgramPath).size() < nCount; ::Sleep(20))
        if (::GetTickCount() - nStart >= nTimeout)
            return false;
    return true;
}
