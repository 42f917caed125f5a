// The trust in TLS servers, and the TLS socket against a TLS server of the test's own.
#include "EndsWithin.h"
#include "transfer/BaseSocket.h"
#include "transfer/BufferSocket.h"
#include "transfer/CertificateTrust.h"
#include "transfer/SSLSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <openssl/ssl.h>

namespace
{
struct Identity
{
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

// A self-signed certificate for an address, as most FTPS servers have.
Identity MakeIdentity(const char* szAddress)
{
    Identity id;
    id.key = EVP_EC_gen("P-256");
    id.cert = X509_new();
    X509_set_version(id.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(id.cert), (long)GetTickCount());
    X509_gmtime_adj(X509_getm_notBefore(id.cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(id.cert), 86400);
    X509_set_pubkey(id.cert, id.key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(id.cert), "CN", MBSTRING_ASC,
                               (const unsigned char*)szAddress, -1, -1, 0);
    X509_set_issuer_name(id.cert, X509_get_subject_name(id.cert));
    X509_sign(id.cert, id.key, EVP_sha256());
    return id;
}

namespace
{
struct Winsock : ::testing::Environment
{
    void SetUp() override { CBaseSocket::WSAStartup(); }
};
const auto* g_winsock = ::testing::AddGlobalTestEnvironment(new Winsock);
}

// Serves one TLS connection per identity, in order, on one port; after the handshake each
// connection runs the given step.
class TlsServer
{
public:
    typedef std::function<void(SSL*, SOCKET)> Step;
    // Settings of the server's own, made on its context before each handshake.
    typedef std::function<void(SSL_CTX*)> Setup;

    TlsServer(std::vector<Identity> identities, Step step, Setup setup = nullptr)
        : m_identities(std::move(identities)), m_step(step), m_setup(setup)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, (sockaddr*)&addr, sizeof(addr));
        ::listen(m_listen, 4);
        int nLen = sizeof(addr);
        ::getsockname(m_listen, (sockaddr*)&addr, &nLen);
        port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~TlsServer()
    {
        ::closesocket(m_listen);
        m_thread.join();
    }

    unsigned port = 0;

private:
    void Run()
    {
        for (const Identity& id : m_identities)
        {
            SOCKET s = ::accept(m_listen, nullptr, nullptr);
            if (s == INVALID_SOCKET)
                return;
            SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate(ctx, id.cert);
            SSL_CTX_use_PrivateKey(ctx, id.key);
            if (m_setup)
                m_setup(ctx);
            SSL* ssl = SSL_new(ctx);
            SSL_set_fd(ssl, (int)s);
            if (SSL_accept(ssl) == 1 && m_step)
                m_step(ssl, s);
            SSL_free(ssl);
            SSL_CTX_free(ctx);
            ::closesocket(s);
        }
    }

    SOCKET m_listen;
    std::vector<Identity> m_identities;
    Step m_step;
    Setup m_setup;
    std::thread m_thread;
};

ErrorID ConnectTls(CBaseSocketPtr& pSocket, unsigned nPort)
{
    CSSLSocket* pSsl = new CSSLSocket(true);
    pSsl->SetPeerName("127.0.0.1", nPort);
    pSocket = pSsl;
    ErrorID nResult = pSocket->create();
    return nResult != ERR_OK ? nResult : pSocket->connect("127.0.0.1", nPort);
}
} // namespace

TEST(TlsTrust, VerdictsByWhatIsRememberedForTheServer)
{
    // A server once shown with a certificate that a system root vouched for keeps needing
    // one: a man in the middle with a certificate of his own is no first use.
    const std::string strHost = "trust-table.invalid";
    const std::string strPinned(64, 'a'), strOther(64, 'b');
    struct Case
    {
        const char* name;
        const char* remembered;   // null: nothing remembered
        const std::string& fingerprint;
        bool authority;
        CCertificateTrust::Verdict verdict;
        const char* rememberedAfter;
    };
    const Case cases[] = {
        {"new, self-signed", nullptr, strPinned, false, CCertificateTrust::FirstUse, strPinned.c_str()},
        {"new, through an authority", nullptr, strPinned, true, CCertificateTrust::Trusted,
         CCertificateTrust::AuthorityRecord},
        {"authority, then own certificate", CCertificateTrust::AuthorityRecord, strOther, false,
         CCertificateTrust::Changed, CCertificateTrust::AuthorityRecord},
        {"authority, renewed", CCertificateTrust::AuthorityRecord, strOther, true, CCertificateTrust::Trusted,
         CCertificateTrust::AuthorityRecord},
        {"pinned, same", strPinned.c_str(), strPinned, false, CCertificateTrust::Trusted, strPinned.c_str()},
        {"pinned, changed", strPinned.c_str(), strOther, false, CCertificateTrust::Changed, strPinned.c_str()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CCertificateTrust::Forget(strHost, 990));
        if (c.remembered)
        {
            ASSERT_TRUE(CCertificateTrust::Set(strHost, 990, c.remembered));
        }
        EXPECT_EQ(c.verdict, CCertificateTrust::Check(strHost, 990, c.fingerprint, c.authority));
        std::string strAfter;
        EXPECT_TRUE(CCertificateTrust::Get(strHost, 990, strAfter));
        EXPECT_EQ(c.rememberedAfter, strAfter);
    }
    CCertificateTrust::Forget(strHost, 990);
}

TEST(TlsTrust, NothingPassesInTheClearWhileTheSessionCloses)
{
    const Identity server = MakeIdentity("127.0.0.1");
    HANDLE hNotified = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE hTried = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::string strAfterClose;
    TlsServer peer({server}, [&](SSL* ssl, SOCKET s) {
        // The client's close_notify arrives; the server says nothing and keeps the connection,
        // so the client is still draining when the other thread sends.
        char buf[256];
        while (SSL_read(ssl, buf, sizeof(buf)) > 0)
        {
        }
        SetEvent(hNotified);
        // Late data keeps coming, as a reply would: none of it may reach the caller undecrypted.
        const std::string strLate(4000, 'r');
        for (int i = 0; i < 200 && WaitForSingleObject(hTried, 5) == WAIT_TIMEOUT; ++i)
        {
            if (SSL_write(ssl, strLate.data(), (int)strLate.size()) <= 0)
                break;
        }
        WaitForSingleObject(hTried, 10000);
        u_long nWaiting = 0;
        ioctlsocket(s, FIONREAD, &nWaiting);
        if (nWaiting > 0)
        {
            int n = ::recv(s, buf, sizeof(buf), 0);
            strAfterClose.assign(buf, n > 0 ? n : 0);
        }
    });
    CCertificateTrust::Forget("127.0.0.1", peer.port);
    CBaseSocketPtr pSocket;
    ASSERT_EQ(ERR_OK, ConnectTls(pSocket, peer.port));
    std::thread closer([&] { pSocket->close(); });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hNotified, 10000));
    char buf[64];
    EXPECT_EQ(-1, pSocket->recv(buf, (int)sizeof(buf)));
    const char szCommand[] = "USER someone\r\n";
    EXPECT_EQ(-1, pSocket->send(szCommand, (int)sizeof(szCommand) - 1));
    SetEvent(hTried);
    closer.join();
    EXPECT_EQ(std::string::npos, strAfterClose.find("USER"));
    CloseHandle(hNotified);
    CloseHandle(hTried);
    CCertificateTrust::Forget("127.0.0.1", peer.port);
}

TEST(TlsTrust, AConnectionCutInsideARecordIsNoCleanEnd)
{
    // Someone in the middle ends the data connection inside a record, without the server's
    // close_notify: the plain connection's end must not pass for the end of the data, or a
    // download cut short would be taken for a complete one.
    const Identity server = MakeIdentity("127.0.0.1");
    TlsServer peer({server}, [](SSL* ssl, SOCKET s) {
        SSL_write(ssl, "whole record", 12);
        // The start of another record: its header announces 64 bytes, eight of which come.
        const unsigned char partial[] = {0x17, 0x03, 0x03, 0x00, 0x40, 1, 2, 3, 4, 5, 6, 7, 8};
        ::send(s, (const char*)partial, (int)sizeof(partial), 0);
        // The client is left waiting for the rest of the record when the connection ends.
        Sleep(300);
    });
    CCertificateTrust::Forget("127.0.0.1", peer.port);
    CBaseSocketPtr pTls;
    ASSERT_EQ(ERR_OK, ConnectTls(pTls, peer.port));
    CBufferSocket* pSocket = new CBufferSocket(pTls);
    CBaseSocketPtr pHolder = pSocket;
    CBuffer data;
    ErrorID nResult = ERR_OK;
    for (int nReads = 0; nReads < 100 && nResult == ERR_OK; ++nReads)
        nResult = pSocket->Read(data);
    EXPECT_EQ("whole record", std::string(data.GetData(), data.GetLength()));
    EXPECT_NE(ERR_OK, nResult);
    EXPECT_NE(ERR_PEER_CLOSED, nResult) << "a cut connection passed for the end of the data";
    CCertificateTrust::Forget("127.0.0.1", peer.port);
}

TEST(TlsTrust, TheRecordsOfOneWriteLeaveInOneSend)
{
    // A send is a round trip to the socket layer under wine, and a large write makes a record
    // every 16 KB: the records of one write leave together, and arrive whole and in order.
    struct CountingSocket : CSSLSocket
    {
        CountingSocket() : CSSLSocket(true) {}
        std::atomic<int> nSends{0};
        HRESULT __stdcall Send(const unsigned char* pSource, int nLength, int* pSent) override
        {
            ++nSends;
            return CSSLSocket::Send(pSource, nLength, pSent);
        }
    };
    std::string strSent;
    for (size_t nSize : {(size_t)1, (size_t)16385, (size_t)1 << 20})
        for (size_t i = 0; i < nSize; ++i)
            strSent += (char)('a' + (strSent.size() * 7 + nSize) % 26);
    const Identity server = MakeIdentity("127.0.0.1");
    std::string strReceived;
    {
        TlsServer peer({server}, [&](SSL* ssl, SOCKET) {
            char buf[0x10000];
            int n;
            while (strReceived.size() < strSent.size() && (n = SSL_read(ssl, buf, sizeof(buf))) > 0)
                strReceived.append(buf, (size_t)n);
        });
        CCertificateTrust::Forget("127.0.0.1", peer.port);
        CountingSocket* pCounting = new CountingSocket;
        pCounting->SetPeerName("127.0.0.1", peer.port);
        CBaseSocketPtr pTls = pCounting;
        ASSERT_EQ(ERR_OK, pTls->create());
        ASSERT_EQ(ERR_OK, pTls->connect("127.0.0.1", peer.port));
        CBufferSocket* pSocket = new CBufferSocket(pTls);
        CBaseSocketPtr pHolder = pSocket;
        size_t nDone = 0;
        for (size_t nSize : {(size_t)1, (size_t)16385, (size_t)1 << 20})
        {
            CBuffer block;
            block.Append(strSent.data() + nDone, (uint32_t)nSize);
            nDone += nSize;
            const int nBefore = pCounting->nSends;
            ASSERT_EQ(ERR_OK, pSocket->Write(block)) << nSize;
            EXPECT_EQ(1, pCounting->nSends - nBefore) << nSize << " bytes";
        }
        // Closing waits for the server's end, so nothing is cut off while it still reads.
        EXPECT_EQ(ERR_OK, pSocket->close());
        CCertificateTrust::Forget("127.0.0.1", peer.port);
    }
    EXPECT_TRUE(strReceived == strSent) << strReceived.size() << " of " << strSent.size() << " bytes arrived";
}

namespace
{
// The server's records for the raw socket: what SSL_write and SSL_shutdown produce is held in
// memory, so the test decides how it is cut into sends.
std::string TakeOutput(BIO* pOutput)
{
    char* p = nullptr;
    long n = BIO_get_mem_data(pOutput, &p);
    std::string strBytes(p, n > 0 ? (size_t)n : 0);
    (void)BIO_reset(pOutput);
    return strBytes;
}
} // namespace

TEST(TlsTrust, ReadsEndWhateverWayTheLastRecordsArrive)
{
    // The end of a TLS download as servers send it. Bytes the TLS layer already holds must be
    // read without waiting on the socket, which the server leaves silent until the client has
    // answered: a wait there would sleep until the read time-out.
    const std::string strData = std::string(3000, 'd') + "end";
    struct Case
    {
        const char* szName;
        // The server's output after the handshake, cut into the pieces it sends one by one.
        std::function<std::vector<std::string>(SSL*, BIO*)> pieces;
        bool bAnswer;   // the server waits for the client's answer before it ends
    } cases[] = {
        {"several records in one send",
         [&](SSL* ssl, BIO* out) {
             for (size_t i = 0; i < strData.size(); i += 1000)
                 SSL_write(ssl, strData.data() + i, (int)std::min<size_t>(1000, strData.size() - i));
             return std::vector<std::string>{TakeOutput(out)};
         },
         true},
        {"a record split across sends",
         [&](SSL* ssl, BIO* out) {
             SSL_write(ssl, strData.data(), (int)strData.size());
             std::string strRecord = TakeOutput(out);
             return std::vector<std::string>{strRecord.substr(0, 3), strRecord.substr(3, 700), strRecord.substr(703)};
         },
         true},
        {"the last data, close_notify and the end in one send",
         [&](SSL* ssl, BIO* out) {
             SSL_write(ssl, strData.data(), (int)strData.size());
             SSL_shutdown(ssl);
             return std::vector<std::string>{TakeOutput(out)};
         },
         false},
    };
    const Identity server = MakeIdentity("127.0.0.1");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        std::string strAnswer;
        TlsServer peer({server}, [&](SSL* ssl, SOCKET s) {
            BIO* pOutput = BIO_new(BIO_s_mem());
            SSL_set0_wbio(ssl, pOutput);
            for (const std::string& strPiece : c.pieces(ssl, pOutput))
            {
                ::send(s, strPiece.data(), (int)strPiece.size(), 0);
                Sleep(20);
            }
            if (!c.bAnswer)
                return;
            // A client that never answers meets the end after a while instead of a hang.
            DWORD dwLimit = 20000;
            setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&dwLimit, sizeof(dwLimit));
            char buf[16];
            int n = SSL_read(ssl, buf, sizeof(buf));
            if (n > 0)
                strAnswer.assign(buf, (size_t)n);
            SSL_shutdown(ssl);
            std::string strEnd = TakeOutput(pOutput);
            ::send(s, strEnd.data(), (int)strEnd.size(), 0);
        });
        CCertificateTrust::Forget("127.0.0.1", peer.port);
        CBaseSocketPtr pTls;
        ASSERT_EQ(ERR_OK, ConnectTls(pTls, peer.port));
        CBufferSocket* pSocket = new CBufferSocket(pTls);
        CBaseSocketPtr pHolder = pSocket;
        CBuffer data;
        ErrorID nResult = ERR_OK;
        while (nResult == ERR_OK && data.GetLength() < strData.size())
            nResult = pSocket->Read(data);
        EXPECT_TRUE(std::string(data.GetData() ? data.GetData() : "", data.GetLength()) == strData)
            << data.GetLength() << " bytes read";
        if (c.bAnswer)
        {
            ASSERT_EQ(ERR_OK, nResult);
            CBuffer answer;
            answer.Append("ok", 2);
            EXPECT_EQ(ERR_OK, pSocket->Write(answer));
            while (nResult == ERR_OK)
                nResult = pSocket->Read(data);
        }
        else if (nResult == ERR_OK)
            nResult = pSocket->Read(data);
        EXPECT_EQ(ERR_PEER_CLOSED, nResult) << "no clean end";
        EXPECT_EQ(strData.size(), data.GetLength());
        pSocket->close();
        if (c.bAnswer)
        {
            EXPECT_EQ("ok", strAnswer);
        }
        CCertificateTrust::Forget("127.0.0.1", peer.port);
    }
}

// Servers that take only the curve P-256 for the key exchange (vsftpd sets it on its context)
// would answer a key share for another group with a request for a second hello: one more round
// trip for the control connection and every data connection. Servers that take more take P-256
// as well, so it is offered first.
TEST(TlsTrust, AServerThatTakesOnlyP256NeedsOneHello)
{
    const Identity server = MakeIdentity("127.0.0.1");
    std::atomic<int> nHellos(0);
    TlsServer peer({server}, nullptr, [&](SSL_CTX* ctx) {
        SSL_CTX_set1_groups_list(ctx, "P-256");
        SSL_CTX_set_msg_callback_arg(ctx, &nHellos);
        SSL_CTX_set_msg_callback(ctx, [](int bWrite, int, int nContent, const void* pMessage, size_t nLength, SSL*,
                                         void* pCount) {
            // A handshake message that the server read, of type 1: a client hello.
            if (!bWrite && nContent == SSL3_RT_HANDSHAKE && nLength > 0 && *(const unsigned char*)pMessage == 1)
                ++*static_cast<std::atomic<int>*>(pCount);
        });
    });
    CCertificateTrust::Forget("127.0.0.1", peer.port);
    CBaseSocketPtr pTls;
    ASSERT_EQ(ERR_OK, ConnectTls(pTls, peer.port));
    pTls->close();
    CCertificateTrust::Forget("127.0.0.1", peer.port);
    EXPECT_EQ(1, nHellos.load());
}

TEST(TlsTrust, AWriteToAPeerThatIsLostEndsWithinTheTimeOut)
{
    // After the handshake the peer stops taking data and keeps the connection, or is killed (its
    // connection reset). Either way the sender's wait ends within the connection's time-out, and
    // closing it afterwards sends no farewell that could wait as well.
    struct Case
    {
        const char* name;
        bool bReset;
    };
    const Case cases[] = {{"the peer stops reading", false}, {"the peer is killed", true}};
    const Identity server = MakeIdentity("127.0.0.1");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HANDLE hWritten = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        TlsServer peer({server}, [&](SSL*, SOCKET s) {
            if (c.bReset)
            {
                linger l = {1, 0};
                ::setsockopt(s, SOL_SOCKET, SO_LINGER, (const char*)&l, sizeof(l));
                return;
            }
            WaitForSingleObject(hWritten, 150000);
        });
        CCertificateTrust::Forget("127.0.0.1", peer.port);
        CBaseSocketPtr pTls;
        ASSERT_EQ(ERR_OK, ConnectTls(pTls, peer.port));
        CBufferSocket* pSocket = new CBufferSocket(pTls);
        CBaseSocketPtr pHolder = pSocket;
        pSocket->SetTimeout(2);
        CBuffer data;
        data.Resize(16 * 1024 * 1024);
        memset(data.GetWritableData(), 'w', data.GetLength());
        ErrorID nResult = ERR_OK;
        RunWithinLimit(
            [&] {
                for (int i = 0; i < 4 && nResult == ERR_OK; ++i)
                    nResult = pSocket->Write(data);
            },
            120000);
        EXPECT_NE(ERR_OK, nResult);
        EXPECT_FALSE(pSocket->is_valid());
        SetEvent(hWritten);
        CloseHandle(hWritten);
        CCertificateTrust::Forget("127.0.0.1", peer.port);
    }
}
