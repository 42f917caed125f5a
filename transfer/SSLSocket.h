#pragma once
// CSSLSocket: a CSyncSocket whose traffic passes through the TLS engine once TLS is started.
// Before that it is exactly the plain socket, so explicit FTPS can start TLS on an open
// connection. The socket feeds the engine the raw bytes that arrive and sends what it produces.

#include "transfer/SyncSocket.h"
#include "transfer/SslEngine.h"
#include "foundation/Buffer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CSSLSocket : public CSyncSocket, public ISslEngineCallback
{
public:
    explicit CSSLSocket(bool bStartOnConnect);
    ~CSSLSocket() override;

    // Whether the TLS engine is built in and works; the FTPS protocols are offered only then.
    static bool IsSupported();

    using CSyncSocket::connect;
    ErrorID close() override;
    ErrorID connect(const sockaddr_in* addr) override;
    ErrorID wait(int nSeconds, unsigned* pAvailable) override;
    ErrorID accept(CBaseSocket* pSocket) override;
    int send(const char* pData, int nLength) override;
    int recv(char* pBuffer, int nSize) override;
    ErrorID StartSSL() override;
    bool ReceiveTakesAllWaiting() override;

    // The server's name and port, which its certificate is judged by; given before StartSSL.
    void SetPeerName(const std::string& strHost, UINT nPort);
    // A data connection resumes the session of its control connection and must show the same
    // certificate (servers may demand the reuse; it also proves the same server answers).
    void SetSessionSource(const CSSLSocket* pControl);
    // Called when the watched connection has input while the handshake waits for the peer: a
    // result other than ERR_OK ends the handshake with it; bKeepWatching false ends the watch.
    typedef std::function<ErrorID(bool& bKeepWatching)> HandshakeWatch;
    // An FTP server answers a refused transfer on the control connection and never takes part
    // in the data connection's handshake, which would otherwise wait out its whole time-out.
    void SetHandshakeWatch(SOCKET hWatched, HandshakeWatch fnInput);
    // The engine of the running TLS session, if any (for its certificate details).
    std::shared_ptr<CSslEngine> GetEngine() const;

    // Raw input for the engine, never blocking.
    HRESULT __stdcall Recv(unsigned char* pDest, int nLength, int* pReceived) override;
    HRESULT __stdcall Send(const unsigned char* pSource, int nLength, int* pSent) override;
    HRESULT __stdcall GetPassphrase(const unsigned char** ppszPassPhrase) override;

    // How long closing waits for the peer's last bytes after our close_notify.
    static const int CloseDrainSeconds = 3;

private:
    // Reads what the peer still sends after our close_notify, so that it ends cleanly
    // instead of seeing a reset; bounded in time and bytes.
    void DrainBeforeClose(CSslEngine& engine);
    bool PeerHasClosed();
    // Waits for the peer's next handshake bytes, handing input on the watched connection over
    // as it comes.
    ErrorID WaitDuringHandshake();
    int HandshakeSeconds() const;
    ErrorID WaitWatching(DWORD dwStart);

    mutable std::mutex m_engineLock;
    std::shared_ptr<CSslEngine> m_pEngine;
    std::shared_ptr<CSslEngine> m_pSessionSource;
    SOCKET m_hWatched;
    HandshakeWatch m_fnWatch;
    std::string m_strPeerHost;
    UINT m_nPeerPort;
    CBuffer m_received;          // raw bytes read for the engine, not yet taken by it
    bool m_bShort;               // the engine asked for more than m_received holds
    // TLS was started on this connection: from then on nothing passes in the clear, also while
    // the engine sends its close_notify and drains, when it is no longer held.
    std::atomic<bool> m_bTls;
    // The handshake completed: only then is there a session to close with close_notify, and a
    // peer that answers it (one that never took part would be waited for in vain).
    std::atomic<bool> m_bHandshakeDone;
    const bool m_bStartOnConnect;
};
