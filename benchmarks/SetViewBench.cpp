// Opens a folder of 10,000 files in the backup-set view against the real engine program and
// compares the time from the command to the painted list with the engine's folder listing alone.
// Starts vke.exe from its own folder, gives it a set of that one folder with a local
// destination, lets it refresh the set, and stops it with vkstop.exe at the end.
//   SetViewBench.exe WORK_FOLDER
// Prints "request8_ms=... view_ms=... goal_ms=... items=..." (the best of five runs each).

#include "gui/app/BackupSetItems.h"
#include "gui/app/BackupSetView.h"
#include "gui/app/KernelRequest.h"
#include "ui/WinApp.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include "BenchClock.h"

namespace
{
// The names have five digits, from file00000.dat to file09999.dat.
const int kFiles = 10000;
const int kRuns = 5;

// Keeps the last backslash, so a file name can be appended directly: "C:\bench\a.exe" gives
// "C:\bench\".
std::string ProgramFolder()
{
    char szPath[MAX_PATH];
    ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    std::string strPath = szPath;
    return strPath.substr(0, strPath.rfind('\\') + 1);
}

// The result tells whether the program could be started, not how it ended. Without bWait it
// returns at once, as the engine has to keep running; with it, the wait ends after 60 seconds at
// the latest.
bool RunAndWait(const std::string& strProgram, bool bWait)
{
    STARTUPINFOA si = {sizeof(si)};
    PROCESS_INFORMATION pi;
    // The quotes keep a path with spaces together as the program's name.
    std::string strCommand = "\"" + strProgram + "\"";
    if (!::CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    if (bWait)
        ::WaitForSingleObject(pi.hProcess, 60000);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return true;
}

// Expects strFolder to end in a backslash. Each file holds its own 13-character name, and a
// repeated run overwrites the files of the last one.
void MakeFiles(const std::string& strFolder)
{
    ::CreateDirectoryA(strFolder.c_str(), nullptr);
    for (int n = 0; n < kFiles; ++n)
    {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "file%05d.dat", n);
        HANDLE hFile =
            ::CreateFileA((strFolder + szName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD dwWritten = 0;
        ::WriteFile(hFile, szName, (DWORD)std::strlen(szName), &dwWritten, nullptr);
        ::CloseHandle(hFile);
    }
}

// The engine was started without waiting, so its channel may not be there yet. 300 tries with
// pauses of 100 ms give it about 30 seconds.
bool ConnectEngine(CEngineClient& client)
{
    for (int nTry = 0; nTry < 300; ++nTry, ::Sleep(100))
        if (client.m_channel.Open(true) == ERR_OK)
            return true;
    return false;
}

// Sends the command, then polls until a refresh has ended. Each of the two loops gives up after
// 1200 pauses of 100 ms, about two minutes. The status text is compared with "Refresh", so the
// function suits that command only.
bool WaitIdleAfter(CEngineClient& client, int nCommand, const CBackupFilter& filter)
{
    bool bStarted = false;
    // ERR_NOT_OPEN means try again; any other answer ends the loop.
    for (int nTry = 0; nTry < 1200; ++nTry, ::Sleep(100))
        if (SendKernelRequest(client.m_channel, nCommand, filter, bStarted) != ERR_NOT_OPEN)
            break;
    for (int nTry = 0; nTry < 1200; ++nTry, ::Sleep(100))
    {
        COperationStatus status;
        SendKernelRequest(client.m_channel, KernelCommand::GetStatus, true, status);
        // The state alone could belong to an earlier operation, so the status text must also begin
        // with "Refresh".
        if (status.nState >= OPERATION_FINISHED && status.strStatus.rfind("Refresh", 0) == 0)
            return true;
    }
    return false;
}

// Handles what is queued and returns once the queue is empty. Called between the runs, it keeps
// leftover messages out of the next measurement.
void PumpMessages()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&msg);
}
}   // namespace

// Exit codes: 2 without a work folder, 3 if the engine cannot be started, 4 if its channel does
// not open, 5 if the refresh does not end in time.
int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string strWork = std::string(argv[1]) + "\\";
    const std::string strFolder = strWork + "Big\\";
    ::CreateDirectoryA(strWork.c_str(), nullptr);
    ::CreateDirectoryA((strWork + "dest").c_str(), nullptr);
    MakeFiles(strFolder);

    if (!RunAndWait(ProgramFolder() + "vke.exe", false))
        return 3;
    CWinApp app("Vaultkeep");
    CEngineClient client;
    if (!ConnectEngine(client))
        return 4;
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = strWork + "dest\\";
    props.source.AddRoot(strFolder, false);
    bool bSet = false;
    SendKernelRequest(client.m_channel, KernelCommand::SetPropertiesNoCleanup, props, bSet);
    // The client gets the set as the engine now holds it, before the view is created on that
    // client.
    SendKernelRequest(client.m_channel, KernelCommand::GetProperties, true, client.m_props);
    // The refresh has to be over before the timing starts, or it would compete with the listings.
    if (!WaitIdleAfter(client, KernelCommand::Refresh, CBackupFilter()))
        return 5;

    // Starts far above any real time, so the first run replaces it. The minimum leaves out runs
    // slowed by other work.
    double dRequest = 1e9;
    size_t nItems = 0;
    for (int nRun = 0; nRun < kRuns; ++nRun)
    {
        FileInfoReply reply;
        const double dStart = NowMs();
        client.Request(KernelCommand::GetFolderList, strFolder, reply);
        dRequest = std::min(dRequest, NowMs() - dStart);
        nItems = reply.size();
    }

    // Where the view's time goes: its sort of the listing by name.
    double dSort = 1e9;
    {
        FileInfoReply reply;
        client.Request(KernelCommand::GetFolderList, strFolder, reply);
        for (int nRun = 0; nRun < kRuns; ++nRun)
        {
            FileInfoReply copy = reply;
            // Each run sorts a fresh copy turned round, so it does not profit from the order left
            // by the run before. Copying and reversing are not timed.
            std::reverse(copy.begin(), copy.end());
            const double dStart = NowMs();
            SortFileInfos(copy, SET_COLUMN_NAME, -1);
            dSort = std::min(dSort, NowMs() - dStart);
        }
    }

    CWnd host;
    // The windows must be visible, as UpdateWindow paints nothing in a hidden one.
    host.CreateEx(0, nullptr, "Backup set", WS_POPUP | WS_VISIBLE, 0, 0, 800, 500, nullptr, nullptr);
    CWnd stack;
    stack.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 800, 500, host.m_hWnd, (HMENU)123);
    CBackupSetView view;
    view.Create(&stack, &client);
    view.MoveWindow(0, 0, 800, 500);
    PumpMessages();
    double dView = 1e9;
    for (int nRun = 0; nRun < kRuns; ++nRun)
    {
        // Leaves the folder first, so that each run opens it anew.
        view.NavigateTo("");
        PumpMessages();
        const double dStart = NowMs();
        // UpdateWindow paints before it returns. Otherwise the paint message would wait for
        // PumpMessages, after the clock has been read.
        view.NavigateTo(strFolder);
        ::UpdateWindow(view.GetList().m_hWnd);
        dView = std::min(dView, NowMs() - dStart);
        PumpMessages();
    }
    double dPaint = 1e9, dCount = 1e9;
    for (int nRun = 0; nRun < kRuns; ++nRun)
    {
        double dStart = NowMs();
        // Without this the list would have nothing to repaint and the time would be near zero.
        view.GetList().Invalidate();
        ::UpdateWindow(view.GetList().m_hWnd);
        dPaint = std::min(dPaint, NowMs() - dStart);
        dStart = NowMs();
        view.GetList().SetItemCount((int)nItems);
        dCount = std::min(dCount, NowMs() - dStart);
        PumpMessages();
    }
    {
        // Times the icons and the column texts of 25 rows separately, to show what each adds to a
        // paint.
        double dStart = NowMs();
        for (int n = 0; n < 25; ++n)
            CSysImageListRef::GetSystemIconIndex(SYSICON_SMALL | SYSICON_NAME_GIVEN | SYSICON_FILE,
                                                 (strFolder + "file00001.dat").c_str());
        const double dIcons = NowMs() - dStart;
        dStart = NowMs();
        for (int n = 0; n < 25; ++n)
            for (int nColumn = 1; nColumn <= SET_COLUMN_COUNT; ++nColumn)
                GetFileInfoColumnText(view.GetItems()[n], nColumn);
        std::printf("icons25_ms=%.1f texts25_ms=%.1f\n", dIcons, NowMs() - dStart);
    }
    std::printf("paint_ms=%.1f count_ms=%.1f\n", dPaint, dCount);
    // The goal is a fifth more than the bare request plus 100 ms: a request of 50 ms gives 160 ms.
    // It is printed for comparison and does not affect the exit code. items is the engine's count
    // and shown the list's, so a difference means the view lacks rows.
    std::printf("request8_ms=%.1f view_ms=%.1f goal_ms=%.1f items=%zu shown=%d sort_ms=%.1f\n", dRequest, dView,
                dRequest * 1.2 + 100, nItems, view.GetList().GetItemCount(), dSort);

    host.DestroyWindow();
    client.m_channel.Close();
    // Waits so that the engine has time to end before the benchmark does.
    RunAndWait(ProgramFolder() + "vkstop.exe", true);
    return 0;
}
