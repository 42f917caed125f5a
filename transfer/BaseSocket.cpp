/*
 * Gives sockets a default behaviour in which each virtual operation is passed to a handler socket,
 * so layers can be stacked and a subclass overrides only what it changes. The convenience
 * overloads of connect narrow step by step, from host name to IP number to sockaddr_in, and the
 * last form is the virtual one that does the work. WSAStartup has to succeed before any operation
 * that reaches Winsock, name lookup included.
 */
#include "transfer/BaseSocket.h"
#include "foundation/Tracer.h"

#include <cstring>

CBaseSocket* CBaseSocket::Handler() const
{
    // Thrown rather than returned, since callers such as send, is_valid and SetTimeout have no
    // ErrorID to return. The raw pointer handed out below adds no reference: it relies on
    // m_pHandler still holding the socket.
    if (!m_pHandler)
        throw ErrorIDException(ERR_NOT_OPEN);
    return m_pHandler.get();
}

// An override can still reach the handler by naming the base version, as CBufferSocket::SetTimeout
// does after noting the time for itself.
ErrorID CBaseSocket::create() { return Handler()->create(); }
ErrorID CBaseSocket::close() { return Handler()->close(); }
ErrorID CBaseSocket::connect(const sockaddr_in* addr) { return Handler()->connect(addr); }
ErrorID CBaseSocket::listen(DWORD dwIP, UINT nPort) { return Handler()->listen(dwIP, nPort); }
ErrorID CBaseSocket::wait(int nSeconds, unsigned* pAvailable) { return Handler()->wait(nSeconds, pAvailable); }
ErrorID CBaseSocket::accept(CBaseSocket* pSocket) { return Handler()->accept(pSocket); }
int CBaseSocket::send(const char* pData, int nLength) { return Handler()->send(pData, nLength); }
int CBaseSocket::recv(char* pBuffer, int nSize) { return Handler()->recv(pBuffer, nSize); }
void CBaseSocket::attach(SOCKET s, const sockaddr_in* pPeer) { Handler()->attach(s, pPeer); }
bool CBaseSocket::is_valid() { return Handler()->is_valid(); }
const sockaddr_in* CBaseSocket::get_peer_addr() { return Handler()->get_peer_addr(); }
DWORD CBaseSocket::get_peer_ip() { return Handler()->get_peer_ip(); }
ErrorID CBaseSocket::get_local_addr(SOCKADDR* lpSockAddr, int* lpSockAddrLen)
{
    return Handler()->get_local_addr(lpSockAddr, lpSockAddrLen);
}
ErrorID CBaseSocket::get_available(unsigned* pCount) { return Handler()->get_available(pCount); }
ErrorID CBaseSocket::StartSSL() { return Handler()->StartSSL(); }
bool CBaseSocket::ReceiveTakesAllWaiting() { return Handler()->ReceiveTakesAllWaiting(); }
void CBaseSocket::SetTimeout(int nSeconds) { Handler()->SetTimeout(nSeconds); }
ErrorID CBaseSocket::Abort() { return Handler()->Abort(); }

CBaseSocketPtr CBaseSocket::SetHandler(const CBaseSocketPtr& pHandler)
{
    TRACED_OPERATION("CBaseSocketPtr CBaseSocket::SetHandler(const CBaseSocketPtr& pHandler)");
    // This reference keeps the previous handler alive through the assignment. If the caller drops
    // the result, that reference goes with it. A null pHandler is accepted, and forwarded calls
    // then throw.
    CBaseSocketPtr pOld = m_pHandler;
    m_pHandler = pHandler;
    return pOld;
}

ErrorID CBaseSocket::connect(DWORD dwIP, UINT nPort)
{
    TRACED_OPERATION("ErrorID CBaseSocket::connect(DWORD dwIP, UINT nPort)");
    sockaddr_in addr;
    CreateAddress(dwIP, nPort, addr);
    // Virtual call, so a subclass's own connect gets the address.
    return connect(&addr);
}

ErrorID CBaseSocket::connect(LPCSTR szHost, UINT nPort)
{
    TRACED_OPERATION("ErrorID CBaseSocket::connect(LPCSTR szHost, UINT nPort)");
    DWORD dwIP = 0;
    ErrorID nResult = GetAddress(szHost, dwIP);
    if (nResult != ERR_OK)
        return nResult;
    return connect(dwIP, nPort);
}

ErrorID CBaseSocket::GetAddress(LPCTSTR szAddr, DWORD& dwAddr)
{
    TRACED_OPERATION("ErrorID CBaseSocket::GetAddress(LPCTSTR szAddr, DWORD& dwAddr)");
    if (szAddr == nullptr)
        return ERR_SOCKET_WAIT_FAILED;
    unsigned long nAddr = ::inet_addr(szAddr);
    if (nAddr == INADDR_NONE)
    {
        const hostent* pHost = ::gethostbyname(szAddr);
        // Only IPv4 is accepted, as four bytes are copied below; the list ends with a null entry,
        // so a null first one means no address.
        if (pHost == nullptr || pHost->h_addrtype != AF_INET || pHost->h_addr_list == nullptr ||
            pHost->h_addr_list[0] == nullptr)
        {
            // Callers tell "cannot resolve" by this one code, whatever the resolver said.
            ::WSASetLastError(WSAEINVAL);
            return ErrorFromWin32(::WSAGetLastError());
        }
        // Copied at once because Winsock owns the hostent and reuses it for the thread's next
        // lookup. The first address is taken, already in network order.
        memcpy(&nAddr, pHost->h_addr_list[0], sizeof(DWORD));
    }
    dwAddr = (DWORD)nAddr;
    return ERR_OK;
}

ErrorID CBaseSocket::CreateAddress(DWORD dwIP, UINT nPort, sockaddr_in& addr)
{
    TRACED_OPERATION("ErrorID CBaseSocket::CreateAddress(DWORD dwIP, UINT nPort, sockaddr_in& addr)");
    memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = dwIP;
    // dwIP comes in network order but nPort in host order: port 21 (0x0015) is stored as the bytes
    // 00 15.
    addr.sin_port = ::htons((u_short)nPort);
    return ERR_OK;
}

ErrorID CBaseSocket::WSAStartup()
{
    TRACED_OPERATION("ErrorID CBaseSocket::WSAStartup()");
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return ERR_NOT_OPEN;
    // Winsock may succeed yet offer a lower version; that start still counts, so WSACleanup must
    // balance it.
    if (data.wVersion != MAKEWORD(2, 2))
    {
        ::WSACleanup();
        return ERR_NOT_OPEN;
    }
    return ERR_OK;
}
