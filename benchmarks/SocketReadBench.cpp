// Throughput of buffered socket reads over loopback: a sender thread writes 256 MB in 1 MB
// sends; the reader takes it with CBufferSocket::Read into one reused buffer, as a data
// connection does, and with plain receives of the same block size for comparison.

#include "transfer/BufferSocket.h"
#include "transfer/SyncSocket.h"

#include <cstdio>
#include <thread>
#include <vector>
#include "BenchClock.h"

namespace {

const size_t Total = 256u << 20;

// A connected pair over loopback: data sent on pServer arrives at pClient.
struct Connection
{
    CBaseSocketPtr pListener = new CSyncSocket;
    CBaseSocketPtr pClient = new CSyncSocket;
    CBaseSocketPtr pServer = new CSyncSocket;
    bool Open()
    {
        // Port 0 lets the system choose a free port, which connect then takes from the listener.
        // The system completes the handshake for a listening socket, so connect can return before
        // accept is called and one thread does both.
        return pListener->create() == ERR_OK && pListener->listen(::htonl(INADDR_LOOPBACK), 0) == ERR_OK &&
               pClient->create() == ERR_OK && pClient->connect(pListener->get_peer_addr()) == ERR_OK &&
               pListener->accept(pServer.get()) == ERR_OK;
    }
};

// Closing the socket is what ends the reader's loop. After partial sends the total can exceed
// Total by less than one block, so the readers count what they receive.
void Send(CBaseSocket* pSocket)
{
    // Static, to keep 1 MB off the thread's stack.
    static char block[1 << 20];
    size_t nSent = 0;
    while (nSent < Total)
    {
        int n = pSocket->send(block, sizeof(block));
        if (n <= 0)
            break;
        nSent += (size_t)n;
    }
    pSocket->close();
}

void Report(const char* szName, size_t nBytes, double ms, int nCalls)
{
    std::printf("%-28s %4zu MB in %6.0f ms = %6.1f MB/s (%d calls)\n", szName, nBytes >> 20, ms,
                nBytes / 1048576.0 / (ms / 1000.0), nCalls);
}

} // namespace

int main()
{
    if (CBaseSocket::WSAStartup() != ERR_OK)
        return 1;
    {
        Connection c;
        if (!c.Open())
            return 1;
        // The thread uses a bare pointer, so it must be joined before c goes out of scope.
        std::thread sender(Send, c.pServer.get());
        CBaseSocketPtr pReader = new CBufferSocket(c.pClient);
        CBufferSocket* pBuffered = static_cast<CBufferSocket*>(pReader.get());
        CBuffer buf;
        size_t nGot = 0;
        int nReads = 0;
        double t0 = NowMs();
        // The last Read, which reports the end, is counted as well.
        for (ErrorID r = ERR_OK; r == ERR_OK; ++nReads)
        {
            r = pBuffered->Read(buf);
            nGot += buf.GetLength();
            // Emptied each time, or the next GetLength would count the same bytes again.
            buf.RemoveHead(buf.GetLength());
        }
        Report("CBufferSocket::Read", nGot, NowMs() - t0, nReads);
        sender.join();
    }
    {
        // The first sender closed its socket, so this run needs a new connection.
        Connection c;
        if (!c.Open())
            return 1;
        std::thread sender(Send, c.pServer.get());
        std::vector<char> area(CBufferSocket::MaxChunk);
        size_t nGot = 0;
        int nCalls = 0;
        double t0 = NowMs();
        for (int n; (n = c.pClient->recv(area.data(), (int)area.size())) > 0; ++nCalls)
            nGot += (size_t)n;
        Report("recv of the same block size", nGot, NowMs() - t0, nCalls);
        sender.join();
    }
    return 0;
}
