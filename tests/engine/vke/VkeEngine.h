#pragma once
// The real engine program for the program tests: started from the build's folder, reached over
// the channel with the user's program's own requests, ended by vkstop or killed.

#include "engine/KernelCommand.h"
#include "engine/BackupRunMark.h"
#include "foundation/AppPaths.h"
#include "gui/app/KernelRequest.h"
#include "model/RegistryValue.h"
#include "transfer/AbandonedPartials.h"
#include "tests/foundation/ChannelTestPeer.h"
#include "tests/support/PrefixProcesses.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

namespace VkeTest
{

// The road's limit for a program's start and end: only a fault reaches it.
const DWORD START_TIMEOUT_MS = ChannelTest::OPERATION_LIMIT_MS;
const DWORD END_TIMEOUT_MS = ChannelTest::OPERATION_LIMIT_MS;
// Operations of the tests move a few small files; this only bounds a test that went wrong.
const DWORD OPERATION_TIMEOUT_MS = ChannelTest::OPERATION_LIMIT_MS;
// How soon a stopped operation has ended: a stop ends every wait at once, which a loaded machine
// delays by a second or two, while a stop that waited for a silent connection's time-out (two
// minutes and more) would take far longer.
const DWORD STOP_BOUND_MS = 10000;

inline bool WaitFor(const std::function<bool()>& condition, DWORD dwTimeout)
{
    for (const DWORD dwStart = ::GetTickCount(); !condition(); ::Sleep(20))
        if (::GetTickCount() - dwStart >= dwTimeout)
            return false;
    return true;
}

inline HWND FindEngineWindow() { return ::FindWindowA(GetEngineFileName(), nullptr); }

// The engine program of the build, started from the test.
class CEngine
{
public:
    // Starts it (the build's, or the copy in another folder; in the given working folder or the
    // test's own) and waits until its window and its channel are there, or it has ended. A start
    // that failed names the engine's exit code and the processes that ran.
    bool Start(const std::string& strFolder = ChannelTest::BinFolder(), const std::string& strWorkingFolder = std::string())
    {
        if (!m_process.Start(strFolder + "vke.exe", "", strWorkingFolder))
            return false;
        bool bReady = false;
        WaitFor(
            [&] {
                HANDLE hMapping = ::OpenFileMappingA(FILE_MAP_READ, FALSE, "shared_mem");
                if (hMapping != nullptr)
                    ::CloseHandle(hMapping);
                bReady = hMapping != nullptr && FindEngineWindow() != nullptr;
                return bReady || m_process.Wait(0) != STILL_ACTIVE;
            },
            OPERATION_TIMEOUT_MS);
        if (!bReady)
        {
            const DWORD dwCode = m_process.Wait(0);
            std::fprintf(stderr,
                         "vke.exe showed no window and channel within %lu s: %s (exit code %lu); processes: %s\n",
                         OPERATION_TIMEOUT_MS / 1000,
                         dwCode == STILL_ACTIVE       ? "it still runs"
                         : dwCode == (DWORD)-1        ? "it ended, as another engine runs"
                                                      : "it ended",
                         dwCode, DescribeRunningProcesses().c_str());
        }
        return bReady;
    }
    // The exit code, or STILL_ACTIVE.
    DWORD WaitForEnd(DWORD dwMilliseconds = END_TIMEOUT_MS) { return m_process.Wait(dwMilliseconds); }
    // Ends the process at once, as a crash or a kill would.
    bool Kill() { return m_process.Kill(); }
    ChannelTest::CChildProcess& Process() { return m_process; }

private:
    ChannelTest::CChildProcess m_process;
};

// The user's program's side of the channel.
class CClient
{
public:
    ErrorID Connect() { return m_channel.Open(true); }

    template <typename TArgument, typename TReply>
    ErrorID Request(int nCommand, const TArgument& argument, TReply& reply)
    {
        return SendKernelRequest(m_channel, nCommand, argument, reply);
    }

    template <typename TArgument>
    ErrorID Request(int nCommand, const TArgument& argument)
    {
        bool bReply = false;
        return SendKernelRequest(m_channel, nCommand, argument, bReply);
    }

    COperationStatus Status()
    {
        COperationStatus status;
        status.nState = -1;
        Request(KernelCommand::GetStatus, true, status);
        return status;
    }

    // Whether no operation runs: the engine takes a request that it serves only when idle, a
    // removal of nothing from the set, which changes nothing. A worker that was started but has not
    // begun, or that has shown its end and still takes its last steps, keeps it busy.
    bool IsIdle()
    {
        bool bRemoved = false;
        return Request(KernelCommand::RemoveFromBackupSet, FileInfoList(), bRemoved) == ERR_OK;
    }

    // The end of an operation whose status text begins with the name (any operation for an empty
    // name), once its worker is gone: a start only counts a worker that begins later, so until
    // then the status still shows the end of the operation before it. The state of the end
    // (Finished, Error, Canceled), or -1 when it did not come within the limit.
    int WaitForEndOf(const std::string& strOperation, DWORD dwTimeout = OPERATION_TIMEOUT_MS)
    {
        COperationStatus status;
        auto shownEnded = [&] {
            status = Status();
            return (status.nState == 6 || status.nState == 7 || status.nState == 8) &&
                   status.strStatus.compare(0, strOperation.size(), strOperation) == 0;
        };
        // The status once more after the idle engine: the worker may have run whole meanwhile.
        return WaitFor([&] { return shownEnded() && IsIdle() && shownEnded(); }, dwTimeout) ? status.nState : -1;
    }

    // The end of the operation that was started, whichever it is.
    int WaitForOperationEnd() { return WaitForEndOf(std::string()); }

    CSharedMemChannel& Channel() { return m_channel; }

private:
    CSharedMemChannel m_channel;
};

// Runs the shut-down helper and waits for it.
inline bool RunVkStop()
{
    ChannelTest::CChildProcess vkstop;
    return vkstop.Start(ChannelTest::BinFolder() + "vkstop.exe", "") && vkstop.Wait(START_TIMEOUT_MS) == 0;
}

// A first start: no settings file, no log, no stored password.
inline void ForgetEngineData()
{
    ::DeleteFileA(GetDataFilePath().c_str());
    ::DeleteFileA(GetLogFilePath().c_str());
    // An engine killed during a backup leaves its mark, which would make the next start say so.
    ::DeleteFileA(CBackupRunMark::GetPath(GetDataFilePath()).c_str());
    // The partial files that an earlier engine left on a server, which the next login removes.
    RegDeleteKeyTree(HKEY_CURRENT_USER, CAbandonedPartials::StoredKeyPath().c_str());
}

} // namespace VkeTest
