#include "transfer/SslEngine.h"

#include <wincrypt.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <mutex>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "transfer/CertificateTrust.h"

namespace
{

int g_nPoolIndex = -1;
int NewSession(SSL* ssl, SSL_SESSION* pSession);

// The roots of the Windows store, so that a server with a certificate from a public
// authority is recognised without having been seen before.
void LoadSystemRoots(X509_STORE* pStore)
{
    // The store is closed however the loop ends; the enumeration frees each certificate itself.
    std::unique_ptr<void, void (*)(HCERTSTORE)> store(CertOpenSystemStoreA(0, "ROOT"),
                                                      [](HCERTSTORE h) { CertCloseStore(h, 0); });
    if (!store)
        return;
    HCERTSTORE hStore = store.get();
    for (PCCERT_CONTEXT pCert = CertEnumCertificatesInStore(hStore, NULL); pCert;
         pCert = CertEnumCertificatesInStore(hStore, pCert))
    {
        const unsigned char* p = pCert->pbCertEncoded;
        X509* x = d2i_X509(NULL, &p, (long)pCert->cbCertEncoded);
        if (x)
        {
            X509_STORE_add_cert(pStore, x);
            X509_free(x);
        }
    }
}

// One context for the whole process: building it loads the system roots, which is too slow
// to repeat for every data connection.
SSL_CTX* SharedContext()
{
    static SSL_CTX* s_pContext = nullptr;
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
        if (!ctx)
            return;
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
        // The first hello carries a key share for the first group only. Some servers take
        // P-256 alone (vsftpd), and servers that take more groups commonly take it as well:
        // offered first, it spares the second hello that another share would cost on the
        // control connection and on every data connection, a round trip each.
        SSL_CTX_set1_groups_list(ctx, "P-256:X25519:X448:P-521:P-384:ffdhe2048:ffdhe3072:ffdhe4096:ffdhe6144:"
                                      "ffdhe8192");
        // The verdict on the certificate is taken after the handshake (see CSslEngine), where
        // the remembered fingerprint can be consulted; the chain check still runs and its
        // result is read there.
        SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
        SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
        SSL_CTX_sess_set_new_cb(ctx, NewSession);
        g_nPoolIndex = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
        LoadSystemRoots(SSL_CTX_get_cert_store(ctx));
        s_pContext = ctx;
    });
    return s_pContext;
}

// What the BIO works with: the socket's callback for input, and the output of the TLS call
// under way. Each record the library writes is gathered there and the whole goes to the
// socket in one send when the call is over: a send is a round trip to the socket layer on
// some systems, and a large write makes a record every 16 KB.
struct BioState
{
    ISslEngineCallback* callback = nullptr;
    std::string outgoing;

    // Sends the gathered output; false when the connection failed.
    bool Flush()
    {
        size_t nDone = 0;
        while (nDone < outgoing.size())
        {
            int sent = -1;
            callback->Send(reinterpret_cast<const unsigned char*>(outgoing.data() + nDone),
                           (int)std::min<size_t>(outgoing.size() - nDone, INT_MAX), &sent);
            if (sent <= 0)
                break;
            nDone += (size_t)sent;
        }
        const bool bAll = nDone == outgoing.size();
        outgoing.clear();
        return bAll;
    }
};

int CallbackWrite(BIO* pBio, const char* pData, int nLength)
{
    BIO_clear_retry_flags(pBio);
    if (nLength <= 0)
        return 0;
    static_cast<BioState*>(BIO_get_data(pBio))->outgoing.append(pData, (size_t)nLength);
    return nLength;
}

int CallbackRead(BIO* pBio, char* pBuffer, int nLength)
{
    BIO_clear_retry_flags(pBio);
    auto* pCallback = static_cast<BioState*>(BIO_get_data(pBio))->callback;
    int received = -1;
    pCallback->Recv(reinterpret_cast<unsigned char*>(pBuffer), nLength, &received);
    if (received == -2)
    {
        BIO_set_retry_read(pBio);
        return -1;
    }
    return received;
}

long CallbackCtrl(BIO*, int nCmd, long, void*)
{
    return nCmd == BIO_CTRL_FLUSH ? 1 : 0;
}

int CallbackCreate(BIO* pBio)
{
    BIO_set_init(pBio, 1);
    return 1;
}

BIO_METHOD* CallbackMethod()
{
    static BIO_METHOD* s_pMethod = nullptr;
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "socket callback");
        BIO_meth_set_write(m, CallbackWrite);
        BIO_meth_set_read(m, CallbackRead);
        BIO_meth_set_ctrl(m, CallbackCtrl);
        BIO_meth_set_create(m, CallbackCreate);
        s_pMethod = m;
    });
    return s_pMethod;
}

std::string Fingerprint(const X509* pCert)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!pCert || !X509_digest(pCert, EVP_sha256(), digest, &n))
        return std::string();
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < n; ++i)
    {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

bool IsAddressText(const std::string& strHost)
{
    return strHost.find_first_not_of("0123456789.") == std::string::npos;
}

// The sessions a control connection and its data connections received. A TLS 1.3 server
// may accept each ticket once only, so every data connection takes a fresh one while there is
// one, and the tickets that servers send on data connections are gathered here for the next
// ones. Some servers send no new ticket on some data connections but accept a ticket more than
// once: when no fresh ticket is left, a copy of the last one handed out is offered again, so
// that every data connection can be resumed (servers may refuse a data connection that is not).
struct SessionPool
{
    std::mutex lock;
    std::deque<SSL_SESSION*> sessions;   // fresh, never offered
    SSL_SESSION* last = nullptr;         // a copy of the last one offered, for offering again

    ~SessionPool()
    {
        for (SSL_SESSION* p : sessions)
            SSL_SESSION_free(p);
        if (last)
            SSL_SESSION_free(last);
    }
    void Add(SSL_SESSION* pSession)
    {
        std::lock_guard<std::mutex> guard(lock);
        sessions.push_back(pSession);
        while (sessions.size() > 8)
        {
            SSL_SESSION_free(sessions.front());
            sessions.pop_front();
        }
    }
    // The newest fresh session, else a copy of the last one offered; null when there has
    // never been one. The caller frees the returned reference.
    SSL_SESSION* Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!sessions.empty())
        {
            SSL_SESSION* p = sessions.back();
            sessions.pop_back();
            if (last)
                SSL_SESSION_free(last);
            // A copy is kept: the object handed out now is changed by its handshake.
            last = SSL_SESSION_dup(p);
            return p;
        }
        return last ? SSL_SESSION_dup(last) : nullptr;
    }
};

int NewSession(SSL* ssl, SSL_SESSION* pSession)
{
    auto* pPool = static_cast<std::shared_ptr<SessionPool>*>(SSL_get_ex_data(ssl, g_nPoolIndex));
    if (!pPool || !*pPool)
        return 0;
    (*pPool)->Add(pSession);
    return 1;   // the pool keeps the reference
}

} // namespace

struct CSslEngine::Impl
{
    std::shared_ptr<SessionPool> pool = std::make_shared<SessionPool>();
    BioState bio;
    bool closing = false;
    mutable std::mutex lock;
    SSL* ssl = nullptr;
    std::string host;
    UINT port = 0;
    SSL_SESSION* resume = nullptr;    // a data connection's control session
    std::string expected;             // a data connection's control certificate
    std::string fingerprint;
    bool wantRead = false;
    bool established = false;
    bool firstUse = false;
    bool unrecorded = false;
    ErrorID failure = ERR_OK;

    ~Impl()
    {
        if (ssl)
            SSL_free(ssl);
        if (resume)
            SSL_SESSION_free(resume);
    }

    // Accepts or refuses the server once the handshake is through.
    ErrorID Judge()
    {
        X509* pCert = SSL_get1_peer_certificate(ssl);
        fingerprint = Fingerprint(pCert);
        ErrorID err = ERR_OK;
        if (fingerprint.empty())
            err = ERR_TLS_HANDSHAKE;
        else if (!expected.empty())
            err = fingerprint == expected ? ERR_OK : ERR_TLS_CERTIFICATE_CHANGED;
        else
        {
            const bool bAuthority = SSL_get_verify_result(ssl) == X509_V_OK && NamesHost(pCert);
            CCertificateTrust::Verdict verdict = CCertificateTrust::Check(host, port, fingerprint, bAuthority);
            firstUse = verdict == CCertificateTrust::FirstUse;
            unrecorded = verdict == CCertificateTrust::Unrecorded;
            err = verdict == CCertificateTrust::Changed ? ERR_TLS_CERTIFICATE_CHANGED : ERR_OK;
        }
        X509_free(pCert);
        return err;
    }

    bool NamesHost(X509* pCert) const
    {
        if (host.empty())
            return false;
        if (IsAddressText(host))
            return X509_check_ip_asc(pCert, host.c_str(), 0) == 1;
        return X509_check_host(pCert, host.c_str(), host.size(), 0, nullptr) == 1;
    }
};

CSslEngine::CSslEngine() : m_p(new Impl) {}
CSslEngine::~CSslEngine() {}

bool CSslEngine::IsAvailable()
{
    return SharedContext() != nullptr && CallbackMethod() != nullptr;
}

void CSslEngine::SetPeer(const std::string& strHost, UINT nPort)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    m_p->host = strHost;
    m_p->port = nPort;
}

void CSslEngine::ResumeFrom(const CSslEngine& control)
{
    SSL_SESSION* pSession = nullptr;
    std::string expected, host;
    UINT port = 0;
    {
        std::lock_guard<std::mutex> guard(control.m_p->lock);
        pSession = control.m_p->pool->Take();
        if (!pSession && control.m_p->ssl)
            pSession = SSL_get1_session(control.m_p->ssl);
        m_p->pool = control.m_p->pool;
        expected = control.m_p->fingerprint;
        host = control.m_p->host;
        port = control.m_p->port;
    }
    std::lock_guard<std::mutex> guard(m_p->lock);
    if (m_p->resume)
        SSL_SESSION_free(m_p->resume);
    m_p->resume = pSession;
    m_p->expected = expected;
    m_p->host = host;
    m_p->port = port;
}

HRESULT CSslEngine::Attach(ISslEngineCallback* pCallback)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    SSL_CTX* ctx = SharedContext();
    if (!ctx || !pCallback || m_p->ssl)
        return E_FAIL;
    SSL* ssl = SSL_new(ctx);
    BIO* bio = ssl ? BIO_new(CallbackMethod()) : nullptr;
    if (!bio)
    {
        SSL_free(ssl);
        return E_OUTOFMEMORY;
    }
    m_p->bio.callback = pCallback;
    BIO_set_data(bio, &m_p->bio);
    SSL_set_bio(ssl, bio, bio);
    SSL_set_connect_state(ssl);
    if (!m_p->host.empty() && !IsAddressText(m_p->host))
        SSL_set_tlsext_host_name(ssl, m_p->host.c_str());
    if (m_p->resume)
        SSL_set_session(ssl, m_p->resume);
    SSL_set_ex_data(ssl, g_nPoolIndex, &m_p->pool);
    m_p->ssl = ssl;
    return S_OK;
}

HRESULT CSslEngine::Handshake(int* pState)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    m_p->wantRead = false;
    if (!m_p->ssl || m_p->failure)
    {
        *pState = -1;
        return E_FAIL;
    }
    ERR_clear_error();
    int rc = SSL_do_handshake(m_p->ssl);
    if (!m_p->bio.Flush())
    {
        m_p->failure = ERR_TLS_HANDSHAKE;
        *pState = -1;
        return E_FAIL;
    }
    if (rc == 1)
    {
        m_p->failure = m_p->Judge();
        m_p->established = m_p->failure == ERR_OK;
        *pState = m_p->established ? 1 : -1;
        return S_OK;
    }
    int err = SSL_get_error(m_p->ssl, rc);
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE)
    {
        m_p->wantRead = err == SSL_ERROR_WANT_READ;
        *pState = 0;
        return S_OK;
    }
    m_p->failure = ERR_TLS_HANDSHAKE;
    *pState = -1;
    return E_FAIL;
}

HRESULT CSslEngine::WantRead(int* pWant)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    *pWant = m_p->wantRead ? 1 : 0;
    return S_OK;
}

HRESULT CSslEngine::Read(char* pBuffer, int nSize, int* pResult)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    *pResult = -1;
    if ((!m_p->established && !m_p->closing) || nSize < 0)
        return E_FAIL;
    ERR_clear_error();
    size_t got = 0;
    const int ok = SSL_read_ex(m_p->ssl, pBuffer, (size_t)nSize, &got);
    // Reading may answer the peer (a key update, an alert); a failed answer fails the read.
    if (!m_p->bio.Flush())
        return E_FAIL;
    if (ok)
    {
        *pResult = (int)got;
        return S_OK;
    }
    switch (SSL_get_error(m_p->ssl, 0))
    {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
        *pResult = -2;
        return S_OK;
    case SSL_ERROR_ZERO_RETURN:
        *pResult = 0;
        return S_OK;
    default:
        // Also a connection that ends without the peer's close_notify: the data may have been
        // cut short by someone in the middle, so it is a failure, not an end.
        return E_FAIL;
    }
}

HRESULT CSslEngine::Write(const char* pData, int nLength, int* pResult)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    *pResult = -1;
    if (!m_p->established || nLength < 0)
        return E_FAIL;
    if (nLength == 0)
    {
        *pResult = 0;
        return S_OK;
    }
    ERR_clear_error();
    size_t written = 0;
    const int ok = SSL_write_ex(m_p->ssl, pData, (size_t)nLength, &written);
    if (!m_p->bio.Flush() || !ok)
        return E_FAIL;
    *pResult = (int)written;
    return S_OK;
}

HRESULT CSslEngine::Close()
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    if (m_p->ssl && m_p->established)
    {
        ERR_clear_error();
        // Sends our close_notify; the peer's answer is read by the socket while it drains.
        SSL_shutdown(m_p->ssl);
        m_p->bio.Flush();
        m_p->established = false;
        m_p->closing = true;
    }
    return S_OK;
}

int CSslEngine::Pending() const
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    return m_p->ssl && m_p->established ? SSL_pending(m_p->ssl) : 0;
}

ErrorID CSslEngine::GetFailure() const
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    return m_p->failure;
}

std::string CSslEngine::GetFingerprint() const
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    return m_p->fingerprint;
}

bool CSslEngine::IsFirstUse() const
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    return m_p->firstUse;
}

bool CSslEngine::IsUnrecorded() const
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    return m_p->unrecorded;
}

bool CSslEngine::IsResumed() const
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    return m_p->ssl && SSL_session_reused(m_p->ssl);
}
