// A stand-in for a program that another one starts (vk.exe beside the shell extension, a mail
// client, a browser): it appends its whole command line, as one line, to "<own path>.txt" and
// ends. Copied under the name the caller looks for.

#include <windows.h>

#include <cstdio>
#include <string>

int main()
{
    char szPath[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    const std::string strRecord = std::string(szPath) + ".txt";
    // Several copies may start at once: they take turns on the file, which tests may read meanwhile.
    for (int nTry = 0; nTry < 3000; ++nTry)
    {
        HANDLE hFile = ::CreateFileA(strRecord.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile == INVALID_HANDLE_VALUE)
        {
            ::Sleep(10);
            continue;
        }
        const std::string strLine = std::string(::GetCommandLineA()) + "\n";
        DWORD nWritten = 0;
        ::WriteFile(hFile, strLine.data(), (DWORD)strLine.size(), &nWritten, nullptr);
        ::CloseHandle(hFile);
        return 0;
    }
    return 1;
}
