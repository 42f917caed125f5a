// Lost wake-ups of socket waits under wine. A native peer plays the end of many FTP data
// transfers: small pieces on a data connection, then the data connection's end and a reply on
// the control connection at the same moment. This program reads them the way the transfer
// engine does (a select, then a receive) and checks every select that ends without a ready
// socket: when data or the peer's end was waiting all the same, the wake-up was lost.
//   SocketWakeBench.exe read|read-error PORT ROUNDS
//     read         each socket in the read set of its select only
//     read-error   each socket in both the read and the error set of one select
// Prints "mode=M rounds=N missed=K quiet=Q ms=T"; a peer never pauses for long, so a select
// that sleeps through its whole time-out with nothing waiting is counted as quiet.

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const long SelectMs = 2000;     // far above any pause of the peer
const int QuietLimit = 15;      // selects in a row with nothing at all: the peer is gone

bool g_bErrorSet = false;
long g_nMissed = 0;
long g_nQuiet = 0;

// Data or the end waiting on s, asked without blocking.
bool SomethingWaits(SOCKET s)
{
    u_long nWaiting = 0;
    if (ioctlsocket(s, FIONREAD, &nWaiting) == 0 && nWaiting > 0)
        return true;
    u_long nOn = 1, nOff = 0;
    ioctlsocket(s, FIONBIO, &nOn);
    char c;
    int n = recv(s, &c, 1, MSG_PEEK);
    ioctlsocket(s, FIONBIO, &nOff);
    return n >= 0;
}

int Select(SOCKET s, long nMs)
{
    fd_set readable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&failed);
    FD_SET(s, &readable);
    FD_SET(s, &failed);
    timeval timeout = {nMs / 1000, (nMs % 1000) * 1000};
    return select(0, &readable, nullptr, g_bErrorSet ? &failed : nullptr, &timeout);
}

// Waits until s is readable; false when the peer seems gone. First a look without waiting, as
// the TLS socket takes one whenever its engine wants more than has come, to learn whether the
// peer has ended.
bool WaitReadable(SOCKET s)
{
    int nReady = Select(s, 0);
    if (nReady != 0)
        return nReady > 0;
    for (int nQuiet = 0; nQuiet < QuietLimit; ++nQuiet)
    {
        nReady = Select(s, SelectMs);
        if (nReady == SOCKET_ERROR)
            return false;
        if (nReady > 0)
            return true;
        if (SomethingWaits(s))
        {
            ++g_nMissed;
            std::fprintf(stderr, "missed wake-up on socket %u\n", (unsigned)s);
            return true;
        }
        ++g_nQuiet;
    }
    return false;
}

SOCKET Connect(unsigned short nPort)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(nPort);
    if (connect(s, (sockaddr*)&addr, sizeof(addr)) != 0)
    {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Reads the data connection to its end; false on a failure.
bool ReadToEnd(SOCKET s)
{
    static char buffer[0x10000];
    for (;;)
    {
        if (!WaitReadable(s))
            return false;
        int n = recv(s, buffer, sizeof(buffer), 0);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
    }
}

// Reads the control connection up to the end of one reply line.
bool ReadReply(SOCKET s, std::string& pending)
{
    char buffer[512];
    while (pending.find("\r\n") == std::string::npos)
    {
        if (!WaitReadable(s))
            return false;
        int n = recv(s, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        pending.append(buffer, (size_t)n);
    }
    pending.erase(0, pending.find("\r\n") + 2);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: SocketWakeBench read|read-error PORT ROUNDS\n");
        return 2;
    }
    g_bErrorSet = std::strcmp(argv[1], "read-error") == 0;
    const unsigned short nPort = (unsigned short)std::atoi(argv[2]);
    const int nRounds = std::atoi(argv[3]);
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 1;
    SOCKET control = Connect(nPort);
    if (control == INVALID_SOCKET)
        return 1;
    std::string pending;
    const DWORD dwStart = GetTickCount();
    int nDone = 0;
    for (; nDone < nRounds; ++nDone)
    {
        SOCKET s = Connect(nPort);
        bool bOk = s != INVALID_SOCKET && ReadToEnd(s) && ReadReply(control, pending);
        if (s != INVALID_SOCKET)
            closesocket(s);
        if (!bOk)
            break;
    }
    closesocket(control);
    std::printf("mode=%s rounds=%d missed=%ld quiet=%ld ms=%lu\n", argv[1], nDone, g_nMissed, g_nQuiet,
                (unsigned long)(GetTickCount() - dwStart));
    return nDone == nRounds ? 0 : 1;
}
