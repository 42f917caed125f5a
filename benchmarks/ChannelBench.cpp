// Measures the request channel between two processes: the round trip of a 16-byte request with
// a 100-byte reply (also as an exchange under the clients' lock, as the user's program asks), and
// the throughput of 1 MB and 16 MB messages in both directions.
//   ChannelBench                   runs the measurements (starts its own server process)
//   ChannelBench server <prefix>   the server side

#include "foundation/BufferStream.h"
#include "foundation/SharedMemChannel.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The program plays both ends of the channel: the client starts a second copy of itself as the
// server, waits for its ready event, then sends requests one at a time and times each answer. The
// first word of a request says which reply the server sends, so the client chooses the traffic in
// either direction. Both ends must use the same name prefix, and each request must be answered
// before the next is sent.
enum BenchCommand : int32_t
{
    BENCH_SMALL = 1, // reply: 100 bytes
    BENCH_ACK = 2,   // reply: 4 bytes
    BENCH_SEND = 3,  // argument n: reply with n bytes
};

const uint32_t SMALL_REPLY = 100;

// Writes nHead at offset 0 and, from 8 bytes up, nArgument at offset 4; the rest is filler. nSize
// must be at least 4, since the head is copied without a check.
void Fill(CBufferStream& stream, uint32_t nSize, int32_t nHead, int32_t nArgument = 0)
{
    std::vector<uint8_t> bytes(nSize, 0x5A);
    memcpy(bytes.data(), &nHead, 4);
    if (nSize >= 8)
        memcpy(bytes.data() + 4, &nArgument, 4);
    Stream64::Size nWritten = 0;
    stream.Write(bytes.data(), bytes.size(), &nWritten);
}

// A message too short for the word reads as 0, so a 4-byte request has argument 0.
int32_t Word(CBufferStream& stream, uint32_t nOffset)
{
    int32_t nValue = 0;
    if (stream.GetLength() >= nOffset + 4)
        memcpy(&nValue, stream.GetData() + nOffset, 4);
    return nValue;
}

// Fill leaves the position behind the last byte, and the same stream is sent round after round, so
// it is rewound before each send.
ErrorID SendFromStart(CSharedMemChannel& channel, CBufferStream& message)
{
    message.Seek(0, 0);
    return channel.Send(message);
}

int RunServer(const std::string& strPrefix)
{
    CSharedMemChannel channel;
    channel.SetObjectNamePrefix(strPrefix);
    if (channel.Open(false) != 0)
        return 3;
    // Signalled only once the channel is open, because the client opens its own end as soon as it
    // sees the event. Without such an event the server simply goes on.
    HANDLE hReady = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, (strPrefix + "ready").c_str());
    if (hReady != nullptr)
    {
        ::SetEvent(hReady);
        ::CloseHandle(hReady);
    }

    // Built once before the loop, so that filling them adds nothing to the measured rounds.
    CBufferStream small, ack, large;
    Fill(small, SMALL_REPLY, BENCH_SMALL);
    Fill(ack, 4, BENCH_ACK);
    for (;;)
    {
        CBufferStream request;
        if (channel.Receive(request) != 0)
            return 4;
        // An empty request ends the server with success; the codes 3, 4 and 5 tell a failed open,
        // receive and send apart.
        if (request.GetLength() == 0)
            return 0;
        ErrorID nResult = 0;
        switch (Word(request, 0))
        {
        case BENCH_SMALL: nResult = SendFromStart(channel, small); break;
        case BENCH_SEND:
            // The large reply is rebuilt only when the size asked for changes. In a run of equal
            // requests only the first pays for the filling.
            if (large.GetLength() != (uint32_t)Word(request, 4))
            {
                large.SetSize(0);
                Fill(large, (uint32_t)Word(request, 4), BENCH_SEND);
            }
            nResult = SendFromStart(channel, large);
            break;
        // BENCH_ACK has no case of its own and is answered here, like any unknown word.
        default: nResult = SendFromStart(channel, ack); break;
        }
        if (nResult != 0)
            return 5;
    }
}

double Now()
{
    static LARGE_INTEGER s_frequency = {};
    if (s_frequency.QuadPart == 0)
        ::QueryPerformanceFrequency(&s_frequency);
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return (double)counter.QuadPart / (double)s_frequency.QuadPart;
}

// Checks the length of the reply, not its contents.
bool Round(CSharedMemChannel& channel, CBufferStream& request, uint32_t nExpectedReply)
{
    if (SendFromStart(channel, request) != 0)
        return false;
    CBufferStream reply;
    return channel.Receive(reply) == 0 && reply.GetLength() == nExpectedReply;
}

enum class RoundKind
{
    NewReply,    // Send and Receive into a new reply stream each round
    KeptReply,   // the reply goes into one stream kept from round to round
    Exchange,    // as the user's program asks: under the clients' lock, a new reply stream
};

// The first 500 rounds run but are not recorded. A new reply stream is created and destroyed
// inside the timed span, which is what the kept stream saves.
bool MeasureRoundTrip(CSharedMemChannel& channel, RoundKind kind)
{
    CBufferStream request;
    Fill(request, 16, BENCH_SMALL);
    CBufferStream kept;
    const int nWarmUp = 500, nRounds = 20000;
    std::vector<double> times;
    times.reserve(nRounds);
    for (int i = 0; i < nWarmUp + nRounds; ++i)
    {
        double dStart = Now();
        if (kind == RoundKind::KeptReply)
        {
            // Emptied so that the length checked below is that of this round's reply.
            kept.SetSize(0);
            if (SendFromStart(channel, request) != 0 || channel.Receive(kept) != 0 || kept.GetLength() != SMALL_REPLY)
                return false;
        }
        else if (kind == RoundKind::Exchange)
        {
            CBufferStream reply;
            request.Seek(0, 0);
            if (channel.Exchange(request, reply) != 0 || reply.GetLength() != SMALL_REPLY)
                return false;
        }
        else if (!Round(channel, request, SMALL_REPLY))
            return false;
        if (i >= nWarmUp)
            times.push_back((Now() - dStart) * 1e6);
    }
    // Sorting lets the percentiles be read by index: of 20000 times, the median is at 10000, 90%
    // at 18000 and 99% at 19800.
    std::sort(times.begin(), times.end());
    double dSum = 0;
    for (double d : times)
        dSum += d;
    printf("round trip, 16-byte request, 100-byte reply (%d rounds, %s):\n"
           "  median %.1f us, mean %.1f us, 90%% %.1f us, 99%% %.1f us, min %.1f us\n",
           nRounds,
           kind == RoundKind::KeptReply  ? "reply into a kept stream"
           : kind == RoundKind::Exchange ? "an exchange under the clients' lock"
                                         : "a new reply stream each round",
           times[times.size() / 2], dSum / times.size(), times[times.size() * 9 / 10],
           times[times.size() * 99 / 100], times.front());
    return true;
}

bool MeasureThroughput(CSharedMemChannel& channel, uint32_t nSize, int nRepeats)
{
    // Client to server: the large request, a 4-byte answer.
    CBufferStream upload;
    Fill(upload, nSize, BENCH_ACK);
    // An untimed round first, so one-time costs stay out of the figure.
    Round(channel, upload, 4);
    double dStart = Now();
    for (int i = 0; i < nRepeats; ++i)
        if (!Round(channel, upload, 4))
            return false;
    double dUp = Now() - dStart;

    // Server to client: a small request, the large answer.
    CBufferStream request;
    Fill(request, 8, BENCH_SEND, (int32_t)nSize);
    // This untimed round also makes the server build its large reply before the clock starts.
    Round(channel, request, nSize);
    dStart = Now();
    for (int i = 0; i < nRepeats; ++i)
        if (!Round(channel, request, nSize))
            return false;
    double dDown = Now() - dStart;

    // The same into one receive stream kept from message to message: what the channel itself
    // costs, without the fresh pages of a new stream.
    CBufferStream kept;
    dStart = Now();
    for (int i = 0; i < nRepeats; ++i)
    {
        kept.SetSize(0);
        if (SendFromStart(channel, request) != 0 || channel.Receive(kept) != 0 || kept.GetLength() != nSize)
            return false;
    }
    double dKept = Now() - dStart;

    // Converted to double before multiplying, so the product cannot wrap at 32 bits: 16 MB sent 20
    // times gives 320.
    double dMegabytes = (double)nSize * nRepeats / (1024.0 * 1024.0);
    printf("%u MB messages (%d each way), a new receive stream per message:\n"
           "  client to server %.0f MB/s (%.2f ms each), server to client %.0f MB/s (%.2f ms each)\n"
           "  server to client into a kept receive stream: %.0f MB/s (%.2f ms each)\n",
           nSize >> 20, nRepeats, dMegabytes / dUp, dUp * 1000 / nRepeats, dMegabytes / dDown,
           dDown * 1000 / nRepeats, dMegabytes / dKept, dKept * 1000 / nRepeats);
    return true;
}

int RunClient(const char* pszProgram)
{
    const std::string strPrefix = "VaultkeepBench_" + std::to_string(::GetCurrentProcessId()) + "_";
    // Created before the server starts, so the server finds it by name; manual reset keeps it
    // signalled.
    HANDLE hReady = ::CreateEventA(nullptr, TRUE, FALSE, (strPrefix + "ready").c_str());
    std::string strCommand = std::string("\"") + pszProgram + "\" server " + strPrefix;
    // CreateProcessA takes a non-const command line, hence the terminated copy.
    std::vector<char> command(strCommand.begin(), strCommand.end());
    command.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    {
        fprintf(stderr, "cannot start the server process\n");
        return 1;
    }
    HANDLE handles[2] = {hReady, process.hProcess};
    // Waiting on the process too reports a server that ends early at once, not after 30 seconds.
    // Only index 0, the event, counts as success.
    if (::WaitForMultipleObjects(2, handles, FALSE, 30000) != WAIT_OBJECT_0)
    {
        fprintf(stderr, "the server did not open the channel\n");
        return 1;
    }

    CSharedMemChannel channel;
    channel.SetObjectNamePrefix(strPrefix);
    // The chain stops at the first failure, so no measurement runs on a channel whose last round
    // went wrong.
    bool bOk = channel.Open(true) == 0 && MeasureRoundTrip(channel, RoundKind::NewReply) &&
               MeasureRoundTrip(channel, RoundKind::KeptReply) && MeasureRoundTrip(channel, RoundKind::Exchange) &&
               MeasureThroughput(channel, 1u << 20, 200) &&
               MeasureThroughput(channel, 16u << 20, 20);
    channel.Close();
    ::WaitForSingleObject(process.hProcess, 10000);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    ::CloseHandle(hReady);
    if (!bOk)
        fprintf(stderr, "a round failed\n");
    return bOk ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "server")
        return RunServer(argv[2]);
    // The server is started from the module's own path, which does not depend on how the program
    // was called.
    char szProgram[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, szProgram, MAX_PATH);
    return RunClient(szProgram);
}
