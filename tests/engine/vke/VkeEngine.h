#pragma once
// The real engine program for the program tests: started from the build's folder, reached over
// the channel with the user's program's own requests, ended by vkstop or killed.

#include "engine/KernelCommand.h"
#include "engine/BackupRunMark.h"
#include "foundation/AppPaths.h"
#include "gui/app/KernelRequest.h"
#include "tests/foundation/ChannelTestPeer.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

namespace VkeTest
{

const DWORD START_TIMEOUT_MS = 30000;
const DWORD END_TIMEOUT_MS = 60000;
// Operations of the tests move a few small files; this only bounds a test that went wrong.
const DWORD OPERATION_TIMEOUT_MS = 120000;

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
    // test's own) and waits until its window and its channel are there.
    bool Start(const std::string& strFolder = ChannelTest::BinFolder(), const std::string& strWorkingFolder = std::string())
    {
        if (!m_process.Start(strFolder + "vke.exe", "", strWorkingFolder))
            return false;
        const bool bReady = WaitFor(
            [&] {
                HANDLE hMapping = ::OpenFileMappingA(FILE_MAP_READ, FALSE, "shared_mem");
                if (hMapping != nullptr)
                    ::CloseHandle(hMapping);
                return hMapping != nullptr && FindEngineWindow() != nullptr;
            },
            START_TIMEOUT_MS);
        if (!bReady)
            std::fprintf(stderr, "vke.exe showed no window and channel in time (exit code %lu)\n",
                         m_process.Wait(0));
        return bReady;
    }
    // The exit code, or STILL_ACTIVE.
    DWORD WaitForEnd(DWORD dwMilliseconds = END_TIMEOUT_MS) { return m_process.Wait(dwMilliseconds); }
    // Ends the process at once, as a crash or a kill would.
    void Kill() { m_process.Kill(); }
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
}

} // namespace VkeTest
