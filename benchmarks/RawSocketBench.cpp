// The ceiling of a transfer under wine: plain sends or receives of a given number of bytes over
// loopback, against a native peer, with no engine in between. BLOCK is the size of each call
// (64 KB unless given); given, the socket's own buffers take that size as well, as a transfer
// engine's data connections do.
//   RawSocketBench.exe send|recv PORT BYTES [BLOCK]   prints "raw_ms=N"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5)
    {
        std::fprintf(stderr, "usage: RawSocketBench send|recv PORT BYTES [BLOCK]\n");
        return 2;
    }
    const int nBlock = argc == 5 ? std::atoi(argv[4]) : 0x10000;
    if (nBlock <= 0)
        return 2;
    const bool bSend = std::strcmp(argv[1], "send") == 0;
    const unsigned short nPort = (unsigned short)std::atoi(argv[2]);
    const long long nTotal = std::atoll(argv[3]);
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 1;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (argc == 5)
    {
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, (const char*)&nBlock, sizeof(nBlock));
        setsockopt(s, SOL_SOCKET, SO_SNDBUF, (const char*)&nBlock, sizeof(nBlock));
    }
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(nPort);
    if (connect(s, (sockaddr*)&addr, sizeof(addr)) != 0)
    {
        std::fprintf(stderr, "connect to port %u failed: %d\n", (unsigned)nPort, WSAGetLastError());
        return 1;
    }
    std::vector<char> block((size_t)nBlock, 'x');
    LARGE_INTEGER frequency, t0, t1;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&t0);
    long long nDone = 0;
    while (nDone < nTotal)
    {
        int nWant = (int)(nTotal - nDone < (long long)block.size() ? nTotal - nDone : (long long)block.size());
        int n = bSend ? send(s, block.data(), nWant, 0) : recv(s, block.data(), (int)block.size(), 0);
        if (n <= 0)
            break;
        nDone += n;
    }
    if (bSend)
    {
        // Done when the peer has taken everything and closed.
        shutdown(s, SD_SEND);
        while (recv(s, block.data(), (int)block.size(), 0) > 0)
        {
        }
    }
    QueryPerformanceCounter(&t1);
    closesocket(s);
    if (nDone != nTotal)
        return 1;
    std::printf("raw_ms=%lld\n", (long long)((t1.QuadPart - t0.QuadPart) * 1000 / frequency.QuadPart));
    return 0;
}
