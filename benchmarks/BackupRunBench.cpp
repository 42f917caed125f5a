// Times whole backups into a local folder, and the system's own copy of the same tree.
//   BackupRunBench backup STATE DESTINATION OPTIONS SOURCE...
//       one backup of the roots; the record of backed-up files is kept in STATE between runs.
//       Prints the elapsed milliseconds, the result, the process's peak memory and the peak
//       size of the engine's temporary folder during the run.
//   BackupRunBench copytree SOURCE DESTINATION
//       copies the tree with CopyFileExA file by file; prints the elapsed milliseconds.
#include <winsock2.h>

#include "engine/BackupManager.h"
#include "foundation/AppPaths.h"

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
double NowMs()
{
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

uint64_t FolderBytes(const std::string& strFolder)
{
    uint64_t nBytes = 0;
    WIN32_FIND_DATAA data;
    HANDLE hFind = ::FindFirstFileA((strFolder + "*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return 0;
    do
    {
        const std::string strName = data.cFileName;
        if (strName == "." || strName == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            nBytes += FolderBytes(strFolder + strName + "\\");
        else
            nBytes += ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    } while (::FindNextFileA(hFind, &data));
    ::FindClose(hFind);
    return nBytes;
}

bool CopyTree(const std::string& strSource, const std::string& strTarget)
{
    ::CreateDirectoryA(strTarget.c_str(), nullptr);
    WIN32_FIND_DATAA data;
    HANDLE hFind = ::FindFirstFileA((strSource + "*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    bool bOk = true;
    do
    {
        const std::string strName = data.cFileName;
        if (strName == "." || strName == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            bOk = CopyTree(strSource + strName + "\\", strTarget + strName + "\\") && bOk;
        else
            bOk = ::CopyFileExA((strSource + strName).c_str(), (strTarget + strName).c_str(), nullptr, nullptr,
                                nullptr, 0) && bOk;
    } while (::FindNextFileA(hFind, &data));
    ::FindClose(hFind);
    return bOk;
}

class CQuietLog : public ILog
{
public:
    void Separator(int) override {}
    void Write(int nKind, int, const char* pszText) override
    {
        if (nKind == LOGGER_ERROR)
            std::fprintf(stderr, "%s\n", pszText);
    }
};

int Backup(int argc, char** argv)
{
    const std::string strState = argv[2];
    CBackupItem item;
    if (::GetFileAttributesA(strState.c_str()) != INVALID_FILE_ATTRIBUTES && LoadSettingsFile(strState, item) != ERR_OK)
        return 3;
    item.props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    item.props.host.strFolder = std::string(argv[3]) + "\\";
    item.props.config.nOptions = (int32_t)std::strtol(argv[4], nullptr, 0);
    item.props.config.strPassword = "bench-password";
    item.props.source.Clear();
    for (int i = 5; i < argc; ++i)
        item.props.source.AddRoot(argv[i], false);

    // The temporary folder's size, sampled while the backup runs.
    std::atomic<bool> bDone{false};
    std::atomic<uint64_t> nPeakTemp{FolderBytes(GetTempFolder())};
    std::thread sampler([&] {
        while (!bDone)
        {
            const uint64_t nBytes = FolderBytes(GetTempFolder());
            if (nBytes > nPeakTemp)
                nPeakTemp = nBytes;
            ::Sleep(100);
        }
    });

    CQuietLog log;
    CBasicProgressControl progress;
    CBackupFilter filter;
    CBackupManager manager;
    const double dStart = NowMs();
    const ErrorID nResult = manager.RunBackup(&log, &progress, item, filter);
    const double dElapsed = NowMs() - dStart;
    bDone = true;
    sampler.join();
    SaveSettingsFile(strState, item);

    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof(memory));
    std::printf("backup_ms=%.0f result=%08lX peak_memory_mb=%.1f peak_temp_mb=%.1f\n", dElapsed,
                (unsigned long)nResult, memory.PeakWorkingSetSize / 1048576.0, nPeakTemp / 1048576.0);
    return nResult == ERR_OK ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    if (argc >= 6 && std::strcmp(argv[1], "backup") == 0)
        return Backup(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "copytree") == 0)
    {
        const double dStart = NowMs();
        const bool bOk = CopyTree(std::string(argv[2]) + "\\", std::string(argv[3]) + "\\");
        std::printf("copy_ms=%.0f\n", NowMs() - dStart);
        return bOk ? 0 : 1;
    }
    std::fprintf(stderr, "usage: BackupRunBench backup STATE DESTINATION OPTIONS SOURCE... | copytree SOURCE DESTINATION\n");
    return 2;
}
