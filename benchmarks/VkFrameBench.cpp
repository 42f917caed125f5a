// Times the user's program "vk.exe" from its start to the first complete paint of its main frame,
// against the class library's demo program "vkuidemo.exe" to its first paint (the platform's
// floor for a program of this library), and keeps vk and the engine idle for the idle-cost
// measurement. The engine "vke.exe" of the build runs with a set over the folder TREE, backed up
// once into STORE before anything is timed, as a user's set is.
//   VkFrameBench start TREE STORE RUNS
//       RUNS starts of each program, taking turns, each until its frame has painted completely (no
//       paint pending, its thread answering, the picture on the display holding still), then
//       closed: vk_paint_s and demo_paint_s (the best runs) and their ratio, vk_median_s and
//       demo_median_s (the middle runs) and theirs, vk_ws_mb and demo_ws_mb (the largest working
//       sets once painted), files (the set's files in the engine's record)
//   VkFrameBench idle TREE STORE SECONDS
//       vk started and painted, then both programs left alone for SECONDS; prints "idle_ready"
//       when the idle time begins and "idle_done" when it ends (the script measures the
//       processes' CPU time in between)

#include "benchmarks/EngineBenchSteps.h"
#include "tests/engine/vke/VkeEngine.h"
#include "tests/ui/support/WindowDriver.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace VkeTest;
using namespace EngineBench;

namespace
{
// The first backup of a large set takes minutes; this only ends a run that hangs.
const DWORD BENCH_OPERATION_TIMEOUT_MS = 30 * 60 * 1000;
// On a loaded machine a program may answer later than the window driver's own limits allow: the
// wait for its paint is tried again up to this.
const DWORD BENCH_PAINT_TIMEOUT_MS = 2 * 60 * 1000;

int Fail(const std::string& strWhat)
{
    std::fprintf(stderr, "VkFrameBench: %s\n", strWhat.c_str());
    return 1;
}

// Counts the files of the engine's record, by its own listing of each folder.
bool CountFiles(CClient& client, int& nFiles, const std::string& strFolder = std::string())
{
    FileInfoReply items;
    if (client.Request(KernelCommand::GetFolderList, strFolder, items) != ERR_OK)
        return false;
    for (const CFileInfo& item : items)
    {
        if (item.nType == SourceInfo::Folder)
        {
            if (!CountFiles(client, nFiles, item.strLocalPath))
                return false;
            continue;
        }
        ++nFiles;
    }
    return true;
}

// A visible top-level window of the process with the title (null: any).
HWND TopWindowOf(DWORD dwProcessId, const char* pszTitle)
{
    struct Search
    {
        DWORD dwProcessId;
        const char* pszTitle;
        HWND hFound;
    } search = {dwProcessId, pszTitle, nullptr};
    ::EnumWindows(
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            Search* pSearch = reinterpret_cast<Search*>(lParam);
            DWORD dwProcessId = 0;
            ::GetWindowThreadProcessId(hWnd, &dwProcessId);
            char szText[256] = "";
            ::GetWindowTextA(hWnd, szText, sizeof(szText));
            if (dwProcessId != pSearch->dwProcessId || !::IsWindowVisible(hWnd) ||
                (pSearch->pszTitle != nullptr && std::string(szText) != pSearch->pszTitle))
                return TRUE;
            pSearch->hFound = hWnd;
            return FALSE;
        },
        (LPARAM)&search);
    return search.hFound;
}

// The set over TREE sent to the running engine and backed up once into STORE.
bool BackUpSet(const std::string& strTree, const std::string& strStore, int& nFiles)
{
    CClient client;
    if (client.Connect() != ERR_OK)
        return false;
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = strStore + (strStore.back() == '\\' ? "" : "\\");
    props.config.nOptions = 0;
    props.source.AddRoot(strTree, false);
    if (client.Request(KernelCommand::SetPropertiesNoCleanup, props) != ERR_OK)
        return false;
    // A new set is compared with the record first; the engine refuses the backup until then.
    ErrorID nStarted = ERR_NOT_OPEN;
    WaitFor([&] { return (nStarted = client.Request(KernelCommand::StartBackup, CBackupFilter())) != ERR_NOT_OPEN; },
            BENCH_OPERATION_TIMEOUT_MS);
    if (nStarted != ERR_OK || !WaitForIdle(client, BENCH_OPERATION_TIMEOUT_MS))
        return false;
    nFiles = 0;
    return CountFiles(client, nFiles);
}

// The engine with the set over TREE, backed up once into STORE; an engine that failed to is ended.
bool StartEngineWithSet(CEngine& engine, const std::string& strTree, const std::string& strStore, int& nFiles)
{
    ForgetEngineData();
    if (engine.Start() && BackUpSet(strTree, strStore, nFiles))
        return true;
    engine.Kill();
    return false;
}

// A program of the build started; its top-level window titled pszTitle once it has painted
// completely, or null.
HWND StartAndWaitForPaint(ChannelTest::CChildProcess& process, const std::string& strProgram, const char* pszTitle)
{
    if (!process.Start(ChannelTest::BinFolder() + strProgram, "", ChannelTest::BinFolder()))
        return nullptr;
    const DWORD dwProcessId = ::GetProcessId(process.Process());
    HWND hWnd = nullptr;
    if (!WaitFor([&] { return (hWnd = TopWindowOf(dwProcessId, pszTitle)) != nullptr; }, START_TIMEOUT_MS))
        return nullptr;
    const DWORD dwStart = ::GetTickCount();
    while (!CWindowDriver::WaitForPainted(hWnd, BENCH_PAINT_TIMEOUT_MS))
        if (!::IsWindow(hWnd) || ::GetTickCount() - dwStart > BENCH_PAINT_TIMEOUT_MS)
            return nullptr;
    return hWnd;
}

// Seconds from the start of the program to its first complete paint; negative on failure.
double TimeFirstPaint(const std::string& strProgram, const char* pszTitle, double* pdWorkingSetMb)
{
    ChannelTest::CChildProcess process;
    const double dStart = NowSeconds();
    const HWND hWnd = StartAndWaitForPaint(process, strProgram, pszTitle);
    const double dSeconds = NowSeconds() - dStart;
    if (hWnd == nullptr)
    {
        process.Kill();
        return -1;
    }
    if (pdWorkingSetMb != nullptr)
    {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof(counters);
        *pdWorkingSetMb = ::GetProcessMemoryInfo(process.Process(), &counters, sizeof(counters))
                              ? counters.WorkingSetSize / 1048576.0
                              : -1;
    }
    ::PostMessageA(hWnd, WM_CLOSE, 0, 0);
    if (process.Wait(END_TIMEOUT_MS) == STILL_ACTIVE)
        process.Kill();
    return dSeconds;
}

// One program's timed starts: the seconds of each, and the largest working set once painted.
struct Starts
{
    std::vector<double> seconds;
    double dWorkingSetMb = 0;

    bool Add(const std::string& strProgram, const char* pszTitle)
    {
        double dRunWorkingSet = 0;
        const double dSeconds = TimeFirstPaint(strProgram, pszTitle, &dRunWorkingSet);
        if (dSeconds < 0)
            return false;
        seconds.push_back(dSeconds);
        dWorkingSetMb = std::max(dWorkingSetMb, dRunWorkingSet);
        return true;
    }
    double Best() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double Median() const
    {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

int Start(const std::string& strTree, const std::string& strStore, int nRuns)
{
    CEngine engine;
    int nFiles = 0;
    if (!StartEngineWithSet(engine, strTree, strStore, nFiles))
        return Fail("the engine did not back up the set");
    // The two programs take turns, so that what else the machine does meanwhile weighs on both
    // alike; the engine stays idle with its set throughout.
    Starts vk, demo;
    for (int i = 0; i < nRuns; ++i)
    {
        if (!vk.Add("vk.exe", "Vaultkeep"))
        {
            StopEngine(engine);
            return Fail("vk's frame did not paint");
        }
        if (!demo.Add("vkuidemo.exe", nullptr))
        {
            StopEngine(engine);
            return Fail("the demo program did not paint");
        }
    }
    StopEngine(engine);
    std::printf("vk_paint_s=%.3f demo_paint_s=%.3f ratio=%.2f vk_median_s=%.3f demo_median_s=%.3f median_ratio=%.2f "
                "vk_ws_mb=%.1f demo_ws_mb=%.1f files=%d\n",
                vk.Best(), demo.Best(), vk.Best() / demo.Best(), vk.Median(), demo.Median(),
                vk.Median() / demo.Median(), vk.dWorkingSetMb, demo.dWorkingSetMb, nFiles);
    return 0;
}

int Idle(const std::string& strTree, const std::string& strStore, int nSeconds)
{
    CEngine engine;
    int nFiles = 0;
    if (!StartEngineWithSet(engine, strTree, strStore, nFiles))
        return Fail("the engine did not back up the set");
    ChannelTest::CChildProcess vk;
    const HWND hFrame = StartAndWaitForPaint(vk, "vk.exe", "Vaultkeep");
    if (hFrame == nullptr)
    {
        vk.Kill();
        StopEngine(engine);
        return Fail("vk's frame did not paint");
    }
    std::printf("idle_ready files=%d\n", nFiles);
    std::fflush(stdout);
    ::Sleep((DWORD)nSeconds * 1000);
    std::printf("idle_done\n");
    std::fflush(stdout);
    ::PostMessageA(hFrame, WM_CLOSE, 0, 0);
    if (vk.Wait(END_TIMEOUT_MS) == STILL_ACTIVE)
        vk.Kill();
    StopEngine(engine);
    return 0;
}
}   // namespace

int main(int argc, char** argv)
{
    const std::string strCommand = argc > 1 ? argv[1] : "";
    if (strCommand == "start" && argc == 5 && std::atoi(argv[4]) > 0)
        return Start(argv[2], argv[3], std::atoi(argv[4]));
    if (strCommand == "idle" && argc == 5)
        return Idle(argv[2], argv[3], std::atoi(argv[4]));
    std::fprintf(stderr, "usage: VkFrameBench start|idle TREE STORE RUNS|SECONDS\n");
    return 2;
}
