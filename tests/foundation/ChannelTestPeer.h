#pragma once
// What the channel tests, the test server and the test client share: the small request
// language of the test server, message helpers and child processes.

#include "foundation/BufferStream.h"
#include "foundation/SharedMemChannel.h"
#include "tests/support/OperationLimit.h"
#include "tests/support/ProgramRun.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ChannelTest
{

typedef std::vector<uint8_t> Bytes;

using ::OPERATION_LIMIT_MS;

// Requests begin with one of these words; the rest is the argument.
enum Command : int32_t
{
    CMD_ECHO = 0x10,       // reply: the request itself
    CMD_REPLY_SIZE = 0x11, // argument n: reply with Pattern(n, n)
    CMD_CONTROL = 0x12,    // argument code: reply with a control block of that code
    CMD_CLOSE = 0x13,      // the server closes its side and ends
    CMD_SLOW_ECHO = 0x14,  // argument ms: wait that long, then echo
    CMD_HELD_ECHO = 0x15,  // set "<prefix>held", wait for "<prefix>go", then echo
};

// Exit codes of the test programs.
enum ExitCode
{
    EXIT_PEER_CLOSED = 0,  // the other side's closing block arrived (or the work was done)
    EXIT_USAGE = 2,
    EXIT_OPEN_FAILED = 3,
    EXIT_RECEIVE_FAILED = 4,
    EXIT_SEND_FAILED = 5,
    EXIT_WRONG_REPLY = 6,
    EXIT_NO_GO = 7,
    EXIT_TIMED_OUT = 8,   // the exchange ended with ERROR_TIMEOUT
};

inline std::string ReadyEventName(const std::string& strPrefix) { return strPrefix + "ready"; }
inline std::string GoEventName(const std::string& strPrefix) { return strPrefix + "go"; }
inline std::string HeldEventName(const std::string& strPrefix) { return strPrefix + "held"; }

// The test's manual-reset events, opened by name.
inline void SetNamedEvent(const std::string& strName)
{
    HANDLE hEvent = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, strName.c_str());
    if (hEvent != nullptr)
    {
        ::SetEvent(hEvent);
        ::CloseHandle(hEvent);
    }
}

inline bool WaitForNamedEvent(const std::string& strName, DWORD dwMilliseconds)
{
    HANDLE hEvent = ::OpenEventA(SYNCHRONIZE, FALSE, strName.c_str());
    const bool bSet = hEvent != nullptr && ::WaitForSingleObject(hEvent, dwMilliseconds) == WAIT_OBJECT_0;
    if (hEvent != nullptr)
        ::CloseHandle(hEvent);
    return bSet;
}

// Bytes that differ with the seed and never begin with the block markers -1 or -2.
inline Bytes Pattern(uint32_t nSize, uint32_t nSeed)
{
    Bytes bytes(nSize);
    uint32_t nState = nSeed * 2654435761u + 12345u;
    for (uint32_t i = 0; i < nSize; ++i)
    {
        nState = nState * 1103515245u + 12345u;
        bytes[i] = (uint8_t)(nState >> 16);
    }
    if (nSize > 0)
        bytes[0] = (uint8_t)(0x20 + nSeed % 0x40);
    return bytes;
}

inline Bytes Request(int32_t nCommand, int32_t nArgument, const Bytes& extra = Bytes())
{
    Bytes bytes(8);
    memcpy(bytes.data(), &nCommand, 4);
    memcpy(bytes.data() + 4, &nArgument, 4);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    return bytes;
}

inline int32_t WordAt(const Bytes& bytes, size_t nOffset)
{
    int32_t nValue = 0;
    if (bytes.size() >= nOffset + 4)
        memcpy(&nValue, bytes.data() + nOffset, 4);
    return nValue;
}

inline void Fill(CBufferStream& stream, const Bytes& bytes)
{
    Stream64::Size nWritten = 0;
    stream.Write(bytes.data(), bytes.size(), &nWritten);
}

inline Bytes Contents(CBufferStream& stream)
{
    const char* pData = stream.GetData();
    return pData != nullptr ? Bytes(pData, pData + stream.GetLength()) : Bytes();
}

inline ErrorID SendBytes(CSharedMemChannel& channel, const Bytes& bytes)
{
    CBufferStream message;
    Fill(message, bytes);
    return channel.Send(message);
}

// Answers one request of the test language; true when the server should go on. strPrefix: the
// names of the test's events.
inline ErrorID Serve(CSharedMemChannel& channel, const Bytes& request, bool& bGoOn,
                     const std::string& strPrefix = std::string())
{
    bGoOn = true;
    switch (WordAt(request, 0))
    {
    case CMD_REPLY_SIZE:
        return SendBytes(channel, Pattern((uint32_t)WordAt(request, 4), (uint32_t)WordAt(request, 4)));
    case CMD_CONTROL:
        return channel.SendControl(WordAt(request, 4));
    case CMD_CLOSE:
        bGoOn = false;
        return channel.Close();
    case CMD_SLOW_ECHO:
        ::Sleep((DWORD)WordAt(request, 4));
        return SendBytes(channel, request);
    case CMD_HELD_ECHO:
        SetNamedEvent(HeldEventName(strPrefix));
        WaitForNamedEvent(GoEventName(strPrefix), 60000);
        return SendBytes(channel, request);
    default:
        return SendBytes(channel, request);
    }
}

// Counts what the client's channel tells its observer.
class CCountingObserver : public IChannelObserver
{
public:
    void OnChannelClosed(bool bPeerClosed) override { (bPeerClosed ? m_nPeerClosed : m_nReopenFailed)++; }
    int m_nPeerClosed = 0;
    int m_nReopenFailed = 0;
};

inline std::string BinFolder()
{
    return GetTestBinFolder();
}

// A child process of a test; killed when the holder goes and it still runs.
class CChildProcess
{
public:
    CChildProcess() { memset(&m_info, 0, sizeof(m_info)); }
    ~CChildProcess() { Kill(); CloseHandles(); }
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool Start(const std::string& strProgram, const std::string& strArguments,
               const std::string& strFolder = std::string())
    {
        std::string strCommand = "\"" + strProgram + "\" " + strArguments;
        std::vector<char> command(strCommand.begin(), strCommand.end());
        command.push_back('\0');
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        // A test's assertion only says that the start failed: the reason goes to its output. Under
        // a heavy load the system refused a start once in a while; it is tried once more.
        for (int nTry = 1;; ++nTry)
        {
            if (::CreateProcessA(strProgram.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 strFolder.empty() ? nullptr : strFolder.c_str(), &startup, &m_info))
                return true;
            std::fprintf(stderr, "CreateProcess of %s failed: error %lu\n", strProgram.c_str(), ::GetLastError());
            if (nTry == 2)
                return false;
            ::Sleep(500);
        }
    }

    // The exit code, or STILL_ACTIVE when the process did not end in time.
    DWORD Wait(DWORD dwMilliseconds)
    {
        if (m_info.hProcess == nullptr)
            return STILL_ACTIVE;
        ::WaitForSingleObject(m_info.hProcess, dwMilliseconds);
        DWORD dwCode = STILL_ACTIVE;
        ::GetExitCodeProcess(m_info.hProcess, &dwCode);
        return dwCode;
    }

    // Ends the process and waits until it has gone: one still ending holds what the next start
    // needs (an engine's single-instance mutex and channel). False, and the reason on the test's
    // output, when it did not end within the limit.
    bool Kill()
    {
        if (m_info.hProcess == nullptr || Wait(0) != STILL_ACTIVE)
            return true;
        ::TerminateProcess(m_info.hProcess, 99);
        if (::WaitForSingleObject(m_info.hProcess, OPERATION_LIMIT_MS) == WAIT_OBJECT_0)
            return true;
        std::fprintf(stderr, "process %lu did not end within %lu s of its kill\n", m_info.dwProcessId,
                     OPERATION_LIMIT_MS / 1000);
        return false;
    }

    HANDLE Process() const { return m_info.hProcess; }

private:
    void CloseHandles()
    {
        if (m_info.hProcess != nullptr)
            ::CloseHandle(m_info.hProcess);
        if (m_info.hThread != nullptr)
            ::CloseHandle(m_info.hThread);
        memset(&m_info, 0, sizeof(m_info));
    }

    PROCESS_INFORMATION m_info;
};

} // namespace ChannelTest
