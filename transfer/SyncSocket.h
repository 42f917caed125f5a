#pragma once
// CSyncSocket: one Winsock TCP socket whose calls block the caller up to its time-out.
// Another thread may close it to cancel the call that blocks on it; that call then fails
// with a Winsock error.

#include "transfer/BaseSocket.h"

#include <atomic>

class CSyncSocket : public CBaseSocket
{
public:
    CSyncSocket();
    ~CSyncSocket() override;

    using CBaseSocket::connect;

    ErrorID create() override;
    ErrorID close() override;
    ErrorID connect(const sockaddr_in* addr) override;
    // Afterwards the stored address is the bound one, with the port the system chose for 0.
    ErrorID listen(DWORD dwIP, UINT nPort) override;
    ErrorID wait(int nSeconds, unsigned* pAvailable) override;
    ErrorID accept(CBaseSocket* pSocket) override;
    int send(const char* pData, int nLength) override;
    int recv(char* pBuffer, int nSize) override;
    void attach(SOCKET s, const sockaddr_in* pPeer) override;
    bool is_valid() override;
    const sockaddr_in* get_peer_addr() override;
    DWORD get_peer_ip() override;
    ErrorID get_local_addr(SOCKADDR* lpSockAddr, int* lpSockAddrLen) override;
    ErrorID get_available(unsigned* pCount) override;
    // A plain socket offers no TLS: 0x80004001.
    ErrorID StartSSL() override;
    bool ReceiveTakesAllWaiting() override { return true; }
    void SetTimeout(int nSeconds) override { m_nTimeout = nSeconds; }
    // The handle is closed as by close(); a TLS layer above says no farewell on it.
    ErrorID Abort() override;
    int GetTimeout() const { return m_nTimeout; }
    // A send failed or timed out: the peer is not taking what this side says, and nothing
    // more (a farewell) is to be sent on the connection.
    bool SendFailed() const { return m_bSendFailed; }

    // The longest single system wait inside wait(), in milliseconds.
    static const DWORD WaitSliceMs = 1000;
    // How many slices of waits in this process ended with bytes waiting that the system's
    // wait did not report (each cost up to one slice instead of the rest of the time-out).
    static long GetMissedWakeups();

    // Waits until the peer has taken what was sent on the connection, or fails with
    // ERR_SOCKET_TIMEOUT once it took nothing for the whole time-out. Only for a connection whose
    // sending is over: its send buffer is left at the system's smallest.
    ErrorID WaitUntilTaken();

    // The Winsock handle, for socket options and peer checks that callers make themselves.
    SOCKET GetSocketHandle() const { return m_socket; }

private:
    // Connected sockets do not block: a send or receive that would waits for the peer itself,
    // up to the time-out, and a peer that stops taking data or is lost without a word ends it.
    void StopBlocking();
    // Up to the time-out from dwStart (ticks): for room to send, or for a connect under way
    // to be made.
    ErrorID WaitWritable(DWORD dwStart, bool bConnecting);
    // A receive on s gave 0: true for the peer's clean end, false with the Winsock error set
    // for a connection that broke.
    static bool IsCleanEnd(SOCKET s);
    // One slice of a wait for s to turn readable, up to the time-out from dwStart (ticks);
    // bSliceEnded says that the slice ended without the system reporting the socket readable.
    ErrorID WaitReadable(SOCKET s, DWORD dwStart, bool& bSliceEnded);
    // The handle s that a wait began on was closed (or replaced) by another thread meanwhile:
    // the wait must end now, not watch a handle the system may have given to another socket.
    bool WasClosedSince(SOCKET s) const { return m_socket != s; }
    // What is left of the time-out of an operation that began at dwStart (ticks), in ms.
    DWORD TimeLeftMs(DWORD dwStart) const;

    std::atomic<int> m_nTimeout;
    std::atomic<bool> m_bSendFailed;
    // Taken and cleared in one step, so a close from another thread closes it exactly once.
    std::atomic<SOCKET> m_socket;
    sockaddr_in m_addr;
    static std::atomic<long> s_nMissedWakeups;
};
