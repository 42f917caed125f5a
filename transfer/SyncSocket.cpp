#include "transfer/SyncSocket.h"
#include "foundation/Tracer.h"
#include "transfer/SendQueue.h"

#include <algorithm>
#include <cstring>

std::atomic<long> CSyncSocket::s_nMissedWakeups(0);

long CSyncSocket::GetMissedWakeups()
{
    return s_nMissedWakeups;
}

namespace
{
// The Winsock error of a failed wait, for callers of send and recv that read it back.
void SetSocketErrorFrom(ErrorID nResult)
{
    int nError = WSAECONNABORTED;
    if (nResult == ERR_PEER_CLOSED)
        nError = WSAECONNRESET;
    else if (((unsigned long)nResult & 0xFFFF0000UL) == 0x80070000UL)
        nError = (int)(nResult & 0xFFFF);
    ::WSASetLastError(nError);
}
}   // namespace

CSyncSocket::CSyncSocket() : m_nTimeout(DefaultTimeoutSeconds), m_bSendFailed(false), m_socket(INVALID_SOCKET)
{
    memset(&m_addr, 0, sizeof(m_addr));
}

CSyncSocket::~CSyncSocket()
{
    SOCKET s = m_socket.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET)
        ::closesocket(s);
}

ErrorID CSyncSocket::create()
{
    TRACED_OPERATION("ErrorID CSyncSocket::create()");
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ErrorID nResult = s == INVALID_SOCKET ? LastSocketErrorID() : ERR_OK;
    SOCKET sOld = m_socket.exchange(s);
    if (sOld != INVALID_SOCKET)
        ::closesocket(sOld);
    // No SO_REUSEADDR: every listener binds a port the system chooses, and each option costs a
    // system round trip on some systems, for every data connection.
    return nResult;
}

ErrorID CSyncSocket::close()
{
    TRACED_OPERATION("ErrorID CSyncSocket::close()");
    SOCKET s = m_socket.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET && ::closesocket(s) == SOCKET_ERROR)
        return LastSocketErrorID();
    return ERR_OK;
}

ErrorID CSyncSocket::Abort()
{
    return CSyncSocket::close();
}

ErrorID CSyncSocket::connect(const sockaddr_in* addr)
{
    TRACED_OPERATION("ErrorID CSyncSocket::connect(const sockaddr_in *addr)");
    memcpy(&m_addr, addr, sizeof(m_addr));
    // Not blocking from the start: a blocking connect to a peer that never answers waits as
    // long as the system repeats its SYN (minutes), not the connection's time-out.
    StopBlocking();
    const DWORD dwStart = ::GetTickCount();
    if (::connect(m_socket, (const sockaddr*)&m_addr, sizeof(m_addr)) == SOCKET_ERROR)
    {
        ErrorID nResult = LastSocketErrorID();
        if (nResult == ErrorFromWin32(WSAEWOULDBLOCK))
            nResult = WaitWritable(dwStart, true);
        if (nResult != ERR_OK)
            return nResult;
    }
    return ERR_OK;
}

void CSyncSocket::StopBlocking()
{
    m_bSendFailed = false;
    u_long nOn = 1;
    ::ioctlsocket(m_socket, FIONBIO, &nOn);
}

ErrorID CSyncSocket::listen(DWORD dwIP, UINT nPort)
{
    TRACED_OPERATION("ErrorID CSyncSocket::listen(DWORD dwIP, UINT nPort)");
    CreateAddress(dwIP, nPort, m_addr);
    SOCKET s = m_socket;
    if (::bind(s, (const sockaddr*)&m_addr, sizeof(m_addr)) == SOCKET_ERROR)
        return LastSocketErrorID();
    if (::listen(s, SOMAXCONN) == SOCKET_ERROR)
        return LastSocketErrorID();
    int nLength = sizeof(m_addr);
    if (::getsockname(s, (sockaddr*)&m_addr, &nLength) == SOCKET_ERROR)
        return LastSocketErrorID();
    return ERR_OK;
}

ErrorID CSyncSocket::wait(int nSeconds, unsigned* pAvailable)
{
    // The socket is watched in the read set only: a socket in both the read and the error set
    // of one select brings wine's server down (an assertion in its poll code) within about a
    // thousand short FTPS transfers, and every program of the prefix then waits for ever. The
    // wait is also taken in slices, with a look at the waiting bytes between them, so that a
    // wake-up the system loses costs one slice, not the whole time-out. A failed connection
    // turns readable as well, so its error is read below all the same.
    SOCKET s = m_socket;
    // Bytes already waiting need no system wait: under wine a look at them costs a third of
    // a select, and a bulk transfer finds bytes waiting at almost every read.
    u_long nWaiting = 0;
    if (::ioctlsocket(s, FIONREAD, &nWaiting) == 0 && nWaiting > 0)
    {
        if (pAvailable != nullptr)
            *pAvailable = (unsigned)nWaiting;
        return ERR_OK;
    }
    const DWORD dwStart = ::GetTickCount();
    const DWORD dwLimit = nSeconds > 0 ? (DWORD)nSeconds * 1000 : 0;
    for (;;)
    {
        const DWORD dwElapsed = ::GetTickCount() - dwStart;
        const DWORD dwSlice = dwLimit > dwElapsed ? std::min<DWORD>(dwLimit - dwElapsed, WaitSliceMs) : 0;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval timeout = {(long)(dwSlice / 1000), (long)(dwSlice % 1000) * 1000};
        int nReady = ::select(0, &readable, nullptr, nullptr, &timeout);
        if (nReady == SOCKET_ERROR)
            return LastSocketErrorID();
        if (nReady > 0)
            break;
        // Only a hint: a failure here (a listening socket) is left to select to report.
        nWaiting = 0;
        if (::ioctlsocket(s, FIONREAD, &nWaiting) == 0 && nWaiting > 0)
        {
            // A slice of a real wait slept through bytes that were there: the system lost the
            // wake-up. Counted and traced, so a long run shows whether it happens at all.
            if (dwSlice > 0)
            {
                ++s_nMissedWakeups;
                CheckPoint("a socket wait slept through waiting data");
            }
            break;
        }
        if (WasClosedSince(s))
            return ErrorFromWin32(WSAENOTSOCK);
        if (::GetTickCount() - dwStart >= dwLimit)
            return ERR_SOCKET_TIMEOUT;
    }
    // A socket closed by another thread while select waited fails here.
    u_long nAvailable = 0;
    if (::ioctlsocket(m_socket, FIONREAD, &nAvailable) == SOCKET_ERROR)
        return LastSocketErrorID();
    if (pAvailable != nullptr)
        *pAvailable = (unsigned)nAvailable;
    if (nAvailable > 0)
        return ERR_OK;
    int nError = 0;
    int nLength = sizeof(nError);
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, (char*)&nError, &nLength) == 0 && nError != 0)
        return ErrorFromWin32(nError);
    // Readable without data: the peer closed, or a listening socket has a connection waiting.
    return ERR_PEER_CLOSED;
}

ErrorID CSyncSocket::accept(CBaseSocket* pSocket)
{
    TRACED_OPERATION("ErrorID CSyncSocket::accept(CBaseSocket* pSocket)");
    SOCKET s = ::accept(m_socket, nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return LastSocketErrorID();
    sockaddr_in none;
    memset(&none, 0, sizeof(none));
    pSocket->attach(s, &none);
    return ERR_OK;
}

int CSyncSocket::send(const char* pData, int nLength)
{
    // A blocking send waits as long as the peer keeps the connection and takes nothing, and
    // under wine one issued after the connection was reset may never return at all. The
    // time-out is silence: it counts from the last byte the peer took, so a slow link that
    // keeps taking data never fails for its slowness, however large the block.
    DWORD dwStart = ::GetTickCount();
    int nSent = 0;
    while (nSent < nLength)
    {
        const int n = ::send(m_socket, pData + nSent, nLength - nSent, 0);
        if (n > 0)
        {
            nSent += n;
            dwStart = ::GetTickCount();
            continue;
        }
        ErrorID nResult = n == 0 ? ERR_PEER_CLOSED : LastSocketErrorID();
        if (nResult == ErrorFromWin32(WSAEWOULDBLOCK))
            nResult = TimeLeftMs(dwStart) > 0 ? WaitWritable(dwStart, false) : ERR_SOCKET_TIMEOUT;
        if (nResult != ERR_OK)
        {
            m_bSendFailed = true;
            SetSocketErrorFrom(nResult);
            return -1;
        }
    }
    return nSent;
}

ErrorID CSyncSocket::WaitWritable(DWORD dwStart, bool bConnecting)
{
    const SOCKET s = m_socket;
    for (;;)
    {
        // The socket alone in the write set, in slices as in wait(): a connection broken while
        // we wait shows its error at the next slice even where the system's wait misses it.
        const DWORD dwSlice = std::min<DWORD>(TimeLeftMs(dwStart), WaitSliceMs);
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        timeval timeout = {(long)(dwSlice / 1000), (long)(dwSlice % 1000) * 1000};
        const int nReady = ::select(0, nullptr, &writable, nullptr, &timeout);
        if (nReady == SOCKET_ERROR)
            return LastSocketErrorID();
        // A connect that failed turns writable too; only its error tells it from success.
        if (nReady > 0 && !bConnecting)
            return ERR_OK;
        int nError = 0;
        int nLength = sizeof(nError);
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, (char*)&nError, &nLength) == SOCKET_ERROR)
            return LastSocketErrorID();
        if (nError != 0)
            return ErrorFromWin32(nError);
        if (nReady > 0)
            return ERR_OK;
        // Our next send tells of a connection that the system's wait did not wake for; one
        // still being made has nothing to tell.
        if (!bConnecting && ::send(s, nullptr, 0, 0) == SOCKET_ERROR && ::WSAGetLastError() != WSAEWOULDBLOCK)
            return LastSocketErrorID();
        if (WasClosedSince(s))
            return ErrorFromWin32(WSAENOTSOCK);
        if (TimeLeftMs(dwStart) == 0)
            return ERR_SOCKET_TIMEOUT;
        // The send is tried again after each slice: the system reports room to send only once a
        // third of its buffer is free, while a send takes bytes as soon as the peer took any. A
        // slow peer that keeps taking data thus renews the time-out, however large the buffer.
        if (!bConnecting)
            return ERR_OK;
    }
}

ErrorID CSyncSocket::WaitUntilTaken()
{
    // The system takes a whole file into a send buffer of megabytes, so a wait that followed
    // the last send would count the time the peer takes for all of it, not its silence. With
    // the smallest buffer the socket turns writable once the queue has drained; between slices
    // of that wait the queue is measured, and the time-out counts from its last shrinking.
    const SOCKET s = m_socket;
    DWORD dwMoved = ::GetTickCount();
    int nLast = SendQueue::Ceiling + 1;
    for (;;)
    {
        if (!SendQueue::SetBuffer(s, 1))
            return LastSocketErrorID();
        const DWORD dwSlice = std::min<DWORD>(TimeLeftMs(dwMoved), WaitSliceMs);
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        timeval timeout = {(long)(dwSlice / 1000), (long)(dwSlice % 1000) * 1000};
        const int nReady = ::select(0, nullptr, &writable, nullptr, &timeout);
        if (nReady == SOCKET_ERROR)
            return LastSocketErrorID();
        // A broken connection turns writable too; the server's final reply then tells of it.
        if (nReady > 0)
            return ERR_OK;
        int nError = 0;
        int nLength = sizeof(nError);
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, (char*)&nError, &nLength) == SOCKET_ERROR)
            return LastSocketErrorID();
        if (nError != 0)
            return ErrorFromWin32(nError);
        if (WasClosedSince(s))
            return ErrorFromWin32(WSAENOTSOCK);
        const int nLevel = SendQueue::Measure(s, 1);
        if (nLevel < nLast)
        {
            nLast = nLevel;
            dwMoved = ::GetTickCount();
        }
        else if (TimeLeftMs(dwMoved) == 0)
            return ERR_SOCKET_TIMEOUT;
    }
}

DWORD CSyncSocket::TimeLeftMs(DWORD dwStart) const
{
    const DWORD dwLimit = m_nTimeout > 0 ? (DWORD)m_nTimeout * 1000 : 0;
    const DWORD dwElapsed = ::GetTickCount() - dwStart;
    return dwLimit > dwElapsed ? dwLimit - dwElapsed : 0;
}

int CSyncSocket::recv(char* pBuffer, int nSize)
{
    // The receive itself is tried first and again after each wait: it takes bytes that are
    // there, tells the peer's end and a broken connection, each in one call, where a look at the
    // waiting bytes and at the socket's error before it cost up to four more (under wine each is
    // a round trip to its server, and a listing or a small download waits for them at its end).
    const DWORD dwStart = ::GetTickCount();
    bool bSliceEnded = false;
    for (;;)
    {
        const SOCKET s = m_socket;
        const int n = ::recv(s, pBuffer, nSize, 0);
        if (n == 0 && !IsCleanEnd(s))
            return -1;
        if (n >= 0 || ::WSAGetLastError() != WSAEWOULDBLOCK)
        {
            // A slice of a real wait ended without the wake-up that what came should have given.
            if (bSliceEnded)
            {
                ++s_nMissedWakeups;
                CheckPoint("a socket wait slept through waiting data");
            }
            return n;
        }
        ErrorID nWait = TimeLeftMs(dwStart) > 0 ? WaitReadable(s, dwStart, bSliceEnded) : ERR_SOCKET_TIMEOUT;
        if (nWait != ERR_OK)
        {
            SetSocketErrorFrom(nWait);
            return -1;
        }
    }
}

bool CSyncSocket::IsCleanEnd(SOCKET s)
{
    // Under wine a connection that the peer reset reads as ended, and its error is gone by
    // then: wine's server took it off the system's socket while watching it. Only a connection
    // that the peer closed in order still takes a send, and a send of nothing tells the two
    // apart; a reset is never the end of the data, which callers take for complete.
    if (::send(s, nullptr, 0, 0) != SOCKET_ERROR)
        return true;
    // Full buffers, or our own end of sending (a TLS farewell sent), say nothing of the peer.
    const int nError = ::WSAGetLastError();
    return nError == WSAEWOULDBLOCK || nError == WSAESHUTDOWN;
}

ErrorID CSyncSocket::WaitReadable(SOCKET s, DWORD dwStart, bool& bSliceEnded)
{
    // One slice, the socket alone in the read set as in wait(); the receive that follows finds
    // out what came. A slice that ends without a wake-up sends the caller to receive all the
    // same: a wake-up the system lost costs one slice, never the rest of the time-out.
    const DWORD dwSlice = std::min<DWORD>(TimeLeftMs(dwStart), WaitSliceMs);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval timeout = {(long)(dwSlice / 1000), (long)(dwSlice % 1000) * 1000};
    const int nReady = ::select(0, &readable, nullptr, nullptr, &timeout);
    if (nReady == SOCKET_ERROR)
        return LastSocketErrorID();
    bSliceEnded = nReady == 0 && dwSlice > 0;
    if (WasClosedSince(s))
        return ErrorFromWin32(WSAENOTSOCK);
    return ERR_OK;
}

void CSyncSocket::attach(SOCKET s, const sockaddr_in* pPeer)
{
    SOCKET sOld = m_socket.exchange(s);
    if (sOld != INVALID_SOCKET && sOld != s)
        ::closesocket(sOld);
    memcpy(&m_addr, pPeer, sizeof(m_addr));
    StopBlocking();
}

bool CSyncSocket::is_valid()
{
    return m_socket != INVALID_SOCKET;
}

const sockaddr_in* CSyncSocket::get_peer_addr()
{
    return &m_addr;
}

DWORD CSyncSocket::get_peer_ip()
{
    return m_addr.sin_addr.s_addr;
}

ErrorID CSyncSocket::get_local_addr(SOCKADDR* lpSockAddr, int* lpSockAddrLen)
{
    TRACED_OPERATION("ErrorID CSyncSocket::get_local_addr(SOCKADDR* lpSockAddr, int* lpSockAddrLen)");
    if (::getsockname(m_socket, lpSockAddr, lpSockAddrLen) == SOCKET_ERROR)
        return LastSocketErrorID();
    return ERR_OK;
}

ErrorID CSyncSocket::get_available(unsigned* pCount)
{
    u_long nAvailable = 0;
    if (::ioctlsocket(m_socket, FIONREAD, &nAvailable) == SOCKET_ERROR)
        return LastSocketErrorID();
    *pCount = (unsigned)nAvailable;
    return ERR_OK;
}

ErrorID CSyncSocket::StartSSL()
{
    return ERR_NOT_IMPLEMENTED;
}
