#include "transfer/SSLSocket.h"
#include "foundation/Tracer.h"

#include <algorithm>

namespace
{
// One raw receive takes at most this much; a TLS record is at most ~16 KB.
const unsigned MaxRawReceive = 0x40000;
const int HandshakeWaitSeconds = 60;
const unsigned CloseDrainBytes = 0x100000;
}

CSSLSocket::CSSLSocket(bool bStartOnConnect)
    : m_hWatched(INVALID_SOCKET), m_nPeerPort(0), m_bShort(false), m_bTls(false), m_bHandshakeDone(false),
      m_bStartOnConnect(bStartOnConnect)
{
}

CSSLSocket::~CSSLSocket() {}

bool CSSLSocket::IsSupported()
{
    TRACED_OPERATION("bool CSSLSocket::IsSupported()");
    return CSslEngine::IsAvailable();
}

void CSSLSocket::SetPeerName(const std::string& strHost, UINT nPort)
{
    m_strPeerHost = strHost;
    m_nPeerPort = nPort;
}

void CSSLSocket::SetHandshakeWatch(SOCKET hWatched, HandshakeWatch fnInput)
{
    m_hWatched = hWatched;
    m_fnWatch = std::move(fnInput);
}

void CSSLSocket::SetSessionSource(const CSSLSocket* pControl)
{
    m_pSessionSource = pControl ? pControl->GetEngine() : nullptr;
}

std::shared_ptr<CSslEngine> CSSLSocket::GetEngine() const
{
    std::lock_guard<std::mutex> guard(m_engineLock);
    return m_pEngine;
}

ErrorID CSSLSocket::StartSSL()
{
    TRACED_OPERATION("ErrorID CSSLSocket::StartSSL()");
    auto pEngine = std::make_shared<CSslEngine>();
    if (m_pSessionSource)
        pEngine->ResumeFrom(*m_pSessionSource);
    else
        pEngine->SetPeer(m_strPeerHost, m_nPeerPort);
    {
        std::lock_guard<std::mutex> guard(m_engineLock);
        m_pEngine = pEngine;
        m_bTls = true;
    }
    HRESULT hr = pEngine->Attach(this);
    if (FAILED(hr))
        return (ErrorID)hr;
    for (;;)
    {
        int nState = 0;
        pEngine->Handshake(&nState);
        if (nState == -1)
        {
            ErrorID nFailure = pEngine->GetFailure();
            return nFailure != ERR_OK ? nFailure : ERR_TLS_HANDSHAKE;
        }
        int nWant = 0;
        pEngine->WantRead(&nWant);
        if (nWant)
        {
            ErrorID nResult = WaitDuringHandshake();
            if (nResult != ERR_OK)
                return nResult;
        }
        else if (nState > 0)
        {
            m_bHandshakeDone = true;
            return ERR_OK;
        }
    }
}

int CSSLSocket::HandshakeSeconds() const
{
    // Never longer than the connection's own time-out.
    return std::min(HandshakeWaitSeconds, GetTimeout());
}

ErrorID CSSLSocket::WaitDuringHandshake()
{
    if (m_hWatched == INVALID_SOCKET || !m_fnWatch)
        return wait(HandshakeSeconds(), nullptr);
    const DWORD dwStart = GetTickCount();
    ErrorID nResult = WaitWatching(dwStart);
    if (nResult != ERR_SOCKET_TIMEOUT || m_hWatched != INVALID_SOCKET)
        return nResult;
    // The watch ended: the rest of the time-out is waited for this connection alone.
    const DWORD dwElapsed = GetTickCount() - dwStart;
    const DWORD dwLimit = (DWORD)HandshakeSeconds() * 1000;
    if (dwElapsed >= dwLimit)
        return ERR_SOCKET_TIMEOUT;
    return wait((int)((dwLimit - dwElapsed + 999) / 1000), nullptr);
}

ErrorID CSSLSocket::WaitWatching(DWORD dwStart)
{
    const SOCKET hOwn = GetSocketHandle();
    while (m_hWatched != INVALID_SOCKET)
    {
        // What this connection holds already, or what waits on it, needs no system wait.
        ErrorID nResult = wait(0, nullptr);
        if (nResult != ERR_SOCKET_TIMEOUT)
            return nResult;
        if (GetTickCount() - dwStart >= (DWORD)HandshakeSeconds() * 1000)
            return ERR_SOCKET_TIMEOUT;
        // Both in the read set only, in slices, as in CSyncSocket::wait.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(hOwn, &readable);
        FD_SET(m_hWatched, &readable);
        timeval slice = {(long)(WaitSliceMs / 1000), (long)(WaitSliceMs % 1000) * 1000};
        if (::select(0, &readable, nullptr, nullptr, &slice) == SOCKET_ERROR)
            return LastSocketErrorID();
        u_long nWaiting = 0;
        if (!FD_ISSET(m_hWatched, &readable) && (::ioctlsocket(m_hWatched, FIONREAD, &nWaiting) != 0 || nWaiting == 0))
            continue;
        bool bKeepWatching = true;
        nResult = m_fnWatch(bKeepWatching);
        if (!bKeepWatching)
        {
            m_hWatched = INVALID_SOCKET;
            m_fnWatch = nullptr;
        }
        if (nResult != ERR_OK)
            return nResult;
    }
    return ERR_SOCKET_TIMEOUT;
}

ErrorID CSSLSocket::connect(const sockaddr_in* addr)
{
    TRACED_OPERATION("ErrorID CSSLSocket::connect(const sockaddr_in *addr)");
    ErrorID nResult = CSyncSocket::connect(addr);
    if (nResult == ERR_OK && m_bStartOnConnect)
        nResult = StartSSL();
    return nResult;
}

ErrorID CSSLSocket::accept(CBaseSocket* pSocket)
{
    TRACED_OPERATION("ErrorID CSSLSocket::accept(CBaseSocket* pSocket)");
    ErrorID nResult = CSyncSocket::accept(pSocket);
    if (nResult == ERR_OK && m_bStartOnConnect)
        nResult = pSocket->StartSSL();
    return nResult;
}

ErrorID CSSLSocket::wait(int nSeconds, unsigned* pAvailable)
{
    // Input the engine already holds, or buffered bytes it has not yet looked at, can be read
    // at once. Buffered bytes that it found too few (part of a record) cannot: then the socket
    // itself is waited for, so a peer that stops inside a record meets the caller's time-out.
    std::shared_ptr<CSslEngine> pEngine = GetEngine();
    unsigned nReady = pEngine ? (unsigned)pEngine->Pending() : 0;
    if (nReady == 0 && !m_bShort)
        nReady = m_received.GetLength();
    if (nReady > 0)
    {
        if (pAvailable)
            *pAvailable = nReady;
        return ERR_OK;
    }
    return CSyncSocket::wait(nSeconds, pAvailable);
}

int CSSLSocket::send(const char* pData, int nLength)
{
    std::shared_ptr<CSslEngine> pEngine = GetEngine();
    if (!pEngine && !m_bTls)
        return CSyncSocket::send(pData, nLength);
    if (!pEngine)
    {
        // The TLS session is closing or closed: never a byte in the clear.
        WSASetLastError(WSAECONNABORTED);
        return -1;
    }
    int nResult = -1;
    pEngine->Write(pData, nLength, &nResult);
    if (nResult < 0)
        WSASetLastError(WSAECONNABORTED);
    return nResult;
}

bool CSSLSocket::ReceiveTakesAllWaiting()
{
    // Plain only until TLS starts; the same test as recv's.
    return !GetEngine() && !m_bTls;
}

int CSSLSocket::recv(char* pBuffer, int nSize)
{
    std::shared_ptr<CSslEngine> pEngine = GetEngine();
    if (!pEngine && !m_bTls)
        return CSyncSocket::recv(pBuffer, nSize);
    if (!pEngine)
    {
        // Raw bytes of a closing TLS session are no data for the caller.
        WSASetLastError(WSAECONNABORTED);
        return -1;
    }
    int nResult = -1;
    pEngine->Read(pBuffer, nSize, &nResult);
    // A failing engine leaves no Winsock error behind; the caller reads one.
    if (nResult == -1)
        WSASetLastError(WSAECONNABORTED);
    return nResult;
}

ErrorID CSSLSocket::close()
{
    TRACED_OPERATION("ErrorID CSSLSocket::close()");
    std::shared_ptr<CSslEngine> pEngine;
    {
        std::lock_guard<std::mutex> guard(m_engineLock);
        pEngine.swap(m_pEngine);
    }
    // A peer that stopped taking our data will not take a farewell either.
    if (pEngine && is_valid() && m_bHandshakeDone && !SendFailed())
    {
        pEngine->Close();
        shutdown(GetSocketHandle(), SD_SEND);
        DrainBeforeClose(*pEngine);
    }
    return CSyncSocket::close();
}

bool CSSLSocket::PeerHasClosed()
{
    // Readable with nothing to read is the peer's end of the connection.
    unsigned nAvailable = 0;
    return CSyncSocket::wait(0, &nAvailable) == ERR_PEER_CLOSED;
}

void CSSLSocket::DrainBeforeClose(CSslEngine& engine)
{
    char scratch[0x4000];
    unsigned nTotal = 0;
    DWORD dwEnd = GetTickCount() + CloseDrainSeconds * 1000;
    while (nTotal < CloseDrainBytes)
    {
        int nLeft = (int)(dwEnd - GetTickCount());
        if (nLeft <= 0)
            break;
        unsigned nAvailable = 0;
        ErrorID nResult = m_bShort || m_received.IsEmpty() ? CSyncSocket::wait((nLeft + 999) / 1000, &nAvailable)
                                                           : ERR_OK;
        if (nResult != ERR_OK)
            break;   // the peer closed, the time is up, or the connection broke
        // Through the engine, which keeps the session tickets that may still come.
        int n = -1;
        engine.Read(scratch, (int)sizeof(scratch), &n);
        if (n == 0 || n == -1)
            break;
        if (n > 0)
            nTotal += (unsigned)n;
    }
}

HRESULT __stdcall CSSLSocket::Recv(unsigned char* pDest, int nLength, int* pReceived)
{
    if (nLength < 0)
        nLength = 0;
    while (m_received.GetLength() < (uint32_t)nLength)
    {
        unsigned nAvailable = 0;
        if (get_available(&nAvailable) != ERR_OK)
        {
            *pReceived = -1;
            return S_OK;
        }
        if (nAvailable == 0)
        {
            // Nothing waits: either more is on its way or the peer has gone. The engine must
            // learn of the end, or a cut-off stream would pass for a complete one.
            m_bShort = true;
            *pReceived = PeerHasClosed() ? 0 : -2;
            return S_OK;
        }
        nAvailable = std::min(nAvailable, MaxRawReceive);
        uint32_t nHeld = m_received.GetLength();
        m_received.Resize(nHeld + nAvailable);
        int n = CSyncSocket::recv(m_received.GetWritableData() + nHeld, (int)nAvailable);
        // Only what really came is kept.
        m_received.Resize(nHeld + (n > 0 ? (uint32_t)n : 0));
        if (n <= 0)
        {
            *pReceived = n < 0 ? -1 : 0;
            return S_OK;
        }
    }
    if (pDest && nLength > 0)
        memcpy(pDest, m_received.GetData(), (size_t)nLength);
    if (nLength > 0)
        m_received.RemoveHead((uint32_t)nLength);
    m_bShort = false;
    *pReceived = nLength;
    return S_OK;
}

HRESULT __stdcall CSSLSocket::Send(const unsigned char* pSource, int nLength, int* pSent)
{
    *pSent = CSyncSocket::send(reinterpret_cast<const char*>(pSource), nLength);
    return S_OK;
}

HRESULT __stdcall CSSLSocket::GetPassphrase(const unsigned char** ppszPassPhrase)
{
    TRACED_OPERATION("HRESULT __stdcall CSSLSocket::GetPassphrase( const unsigned char ** ppszPassPhrase)");
    *ppszPassPhrase = nullptr;
    return S_OK;
}
