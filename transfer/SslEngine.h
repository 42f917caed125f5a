#pragma once
// The TLS engine behind CSSLSocket: a TLS client over OpenSSL that never touches the network
// itself. Raw bytes go in and out through the socket's ISslEngineCallback, so the socket keeps
// control of waiting, time-outs and closing.

#include <winsock2.h>
#include <windows.h>
#include <memory>
#include <string>

#include "foundation/ErrorID.h"

// What the socket offers the engine. Recv never blocks: it reports -2 when fewer than the asked
// bytes are at hand, 0 when the peer closed and -1 on a socket failure.
struct ISslEngineCallback
{
    virtual HRESULT __stdcall Recv(unsigned char* pDest, int nLength, int* pReceived) = 0;
    virtual HRESULT __stdcall Send(const unsigned char* pSource, int nLength, int* pSent) = 0;
    virtual HRESULT __stdcall GetPassphrase(const unsigned char** ppszPassPhrase) = 0;
};

// The engine operations the socket drives. Results travel in the out-values: Read gives a byte
// count, 0 at the peer's orderly end, -1 on failure, -2 when nothing can be given yet; Write a
// byte count or -1; Handshake -1 on failure, above 0 when complete, 0 while it goes on.
struct ISslEngine
{
    virtual ~ISslEngine() {}
    virtual HRESULT Attach(ISslEngineCallback* pCallback) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT Read(char* pBuffer, int nSize, int* pResult) = 0;
    virtual HRESULT Write(const char* pData, int nLength, int* pResult) = 0;
    virtual HRESULT Handshake(int* pState) = 0;
    virtual HRESULT WantRead(int* pWant) = 0;
};

// One TLS client connection (TLS 1.2 or 1.3). All calls are serialised by the engine's own
// lock, because a cancelling thread may close the connection while the worker reads from it.
//
// Trust in the server: a certificate that chains to a root of the Windows store and names the
// host is trusted, and the server is remembered as one that shows such certificates, so that
// a later certificate that does not verify is refused as a changed one. Any other certificate (a self-signed one, as most FTPS servers have) is
// trusted on first use and its SHA-256 fingerprint remembered for host and port
// (CCertificateTrust); from then on only that certificate is accepted, so a changed one is
// refused. Data connections must present the very certificate of their control connection.
class CSslEngine : public ISslEngine
{
public:
    CSslEngine();
    ~CSslEngine() override;

    HRESULT Attach(ISslEngineCallback* pCallback) override;
    HRESULT Close() override;
    HRESULT Read(char* pBuffer, int nSize, int* pResult) override;
    HRESULT Write(const char* pData, int nLength, int* pResult) override;
    HRESULT Handshake(int* pState) override;
    HRESULT WantRead(int* pWant) override;

    // The name the server is known by (used for SNI, the host-name check and the remembered
    // fingerprint); to be given before the handshake.
    void SetPeer(const std::string& strHost, UINT nPort);
    // A data connection: resume the control connection's session and demand its certificate.
    void ResumeFrom(const CSslEngine& control);

    // Decrypted bytes held inside the engine, readable without further input.
    int Pending() const;
    // Why the handshake failed; 0 while it has not.
    ErrorID GetFailure() const;
    // Hex SHA-256 of the server's certificate, after the handshake.
    std::string GetFingerprint() const;
    // The certificate was unknown and has just been remembered for this server.
    bool IsFirstUse() const;
    // The certificate was accepted as new, but could not be remembered.
    bool IsUnrecorded() const;
    // The handshake resumed an earlier session.
    bool IsResumed() const;

    // Whether TLS can be offered at all (the library is linked in and initialises).
    static bool IsAvailable();

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
};

// The server's certificate changed since it was first trusted, or a data connection showed
// another certificate than its control connection.
const ErrorID ERR_TLS_CERTIFICATE_CHANGED = (ErrorID)0x800B010B; // TRUST_E_FAIL
// The handshake failed for a reason of the protocol (no common version or cipher, bad record).
const ErrorID ERR_TLS_HANDSHAKE = ERR_MISSING;
