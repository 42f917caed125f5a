// Times whole backups into a local folder, and the system's own copy of the same tree.
//   BackupRunBench backup STATE DESTINATION OPTIONS SOURCE...
//       one backup of the roots; the record of backed-up files is kept in STATE between runs.
//       Prints the elapsed milliseconds, the result, the process's peak memory and the peak
//       size of the engine's temporary folder during the run.
//   BackupRunBench backup-heap STATE DESTINATION OPTIONS SOURCE...
//       the same, and what the heaps held when the working set was highest: the busy blocks by
//       size, largest totals first (size x count tells the structures apart).
//   BackupRunBench copytree SOURCE DESTINATION
//       copies the tree with CopyFileExA file by file; prints the elapsed milliseconds.
#include <winsock2.h>

#include "engine/BackupManager.h"
#include "foundation/AppPaths.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <map>
#include <thread>
#include <vector>
#include "BenchClock.h"

namespace
{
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

uint64_t WorkingSetBytes()
{
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof(memory));
    return memory.WorkingSetSize;
}

// The busy blocks of every heap of the process, counted by their size.
struct HeapCount
{
    uint64_t nWorkingSet = 0;
    uint64_t nBusy = 0;
    uint64_t nBlocks = 0;
    std::map<uint64_t, uint64_t> bySize;

    void Take()
    {
        nWorkingSet = WorkingSetBytes();
        nBusy = nBlocks = 0;
        bySize.clear();
        HANDLE heaps[64];
        const DWORD nHeaps = std::min<DWORD>(::GetProcessHeaps(64, heaps), 64);
        for (DWORD i = 0; i < nHeaps; ++i)
        {
            if (!::HeapLock(heaps[i]))
                continue;
            PROCESS_HEAP_ENTRY entry = {};
            while (::HeapWalk(heaps[i], &entry))
            {
                if (!(entry.wFlags & PROCESS_HEAP_ENTRY_BUSY))
                    continue;
                ++bySize[entry.cbData];
                nBusy += entry.cbData;
                ++nBlocks;
            }
            ::HeapUnlock(heaps[i]);
        }
    }

    void Print(const char* pszWhen) const
    {
        std::printf("heap %s: working_set_mb=%.1f busy_mb=%.1f blocks=%llu\n", pszWhen, nWorkingSet / 1048576.0,
                    nBusy / 1048576.0, (unsigned long long)nBlocks);
        std::vector<std::pair<uint64_t, uint64_t>> totals;
        for (const auto& sizeCount : bySize)
            totals.push_back(sizeCount);
        std::sort(totals.begin(), totals.end(),
                  [](const auto& a, const auto& b) { return a.first * a.second > b.first * b.second; });
        for (size_t i = 0; i < totals.size() && i < 24; ++i)
            std::printf("  size=%llu count=%llu mb=%.1f\n", (unsigned long long)totals[i].first,
                        (unsigned long long)totals[i].second, totals[i].first * totals[i].second / 1048576.0);
    }
};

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

int Backup(int argc, char** argv, bool bCountHeap)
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
    // The engine gives a set its identity before its first backup: the settings copy left at the
    // destination proves at the next run that the place is the set's own; the state file keeps it.
    if (item.strIdentity.empty())
        item.strIdentity = MakeSetIdentity();

    // The temporary folder's size, sampled while the backup runs.
    std::atomic<bool> bDone{false};
    std::atomic<uint64_t> nPeakTemp{FolderBytes(GetTempFolder())};
    HeapCount highest;
    std::thread sampler([&] {
        while (!bDone)
        {
            const uint64_t nBytes = FolderBytes(GetTempFolder());
            if (nBytes > nPeakTemp)
                nPeakTemp = nBytes;
            // A new count only once the working set rose by a megabyte: walking the heaps holds
            // their locks, and the run waits meanwhile.
            if (bCountHeap && WorkingSetBytes() > highest.nWorkingSet + 1048576)
                highest.Take();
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
    if (bCountHeap)
    {
        highest.Print("at the highest working set");
        HeapCount after;
        after.Take();
        after.Print("after the run");
    }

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
        return Backup(argc, argv, false);
    if (argc >= 6 && std::strcmp(argv[1], "backup-heap") == 0)
        return Backup(argc, argv, true);
    if (argc == 4 && std::strcmp(argv[1], "copytree") == 0)
    {
        const double dStart = NowMs();
        const bool bOk = CopyTree(std::string(argv[2]) + "\\", std::string(argv[3]) + "\\");
        std::printf("copy_ms=%.0f\n", NowMs() - dStart);
        return bOk ? 0 : 1;
    }
    std::fprintf(stderr, "usage: BackupRunBench backup|backup-heap STATE DESTINATION OPTIONS SOURCE... | copytree SOURCE DESTINATION\n");
    return 2;
}
