// A stand-in for a program that never ends by itself, as a registry editor that hangs: it writes
// its process id and its whole command line, as one line, to "<own path>.txt" and then waits. It
// ends by itself only after ten minutes, so that a test that could not end it leaves nothing for
// long.

#include <windows.h>

#include <string>

int main()
{
    char szPath[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    const std::string strRecord = std::string(szPath) + ".txt";
    HANDLE hFile = ::CreateFileA(strRecord.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return 1;
    const std::string strLine = std::to_string(::GetCurrentProcessId()) + " " + ::GetCommandLineA() + "\n";
    DWORD nWritten = 0;
    ::WriteFile(hFile, strLine.data(), (DWORD)strLine.size(), &nWritten, nullptr);
    ::CloseHandle(hFile);
    const DWORD kLongestWaitMs = 10 * 60 * 1000;
    ::Sleep(kLongestWaitMs);
    return 0;
}
