/*
 * Estimates a socket's unsent data by bisecting its send buffer size and polling writability at
 * each trial size.
 */
#include "transfer/SendQueue.h"

namespace SendQueue
{
bool SetBuffer(SOCKET s, int nBytes)
{
    return ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, (const char*)&nBytes, sizeof(nBytes)) == 0;
}

bool IsWritableNow(SOCKET s)
{
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    timeval none = {0, 0};
    return ::select(0, nullptr, &writable, nullptr, &none) > 0;
}

int Measure(SOCKET s, int nBufferAfter)
{
    int nLow = 0, nHigh = Ceiling;
    // From 0x1000000 down to 2048 takes 13 halvings; a refused size counts as not writable.
    while (nHigh - nLow > Step)
    {
        const int nMiddle = nLow + (nHigh - nLow) / 2;
        if (SetBuffer(s, nMiddle) && IsWritableNow(s))
            nHigh = nMiddle;
        else
            nLow = nMiddle;
    }
    // The probes leave a trial size behind.
    SetBuffer(s, nBufferAfter);
    return nHigh;
}
}   // namespace SendQueue
