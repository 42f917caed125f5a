/*
 * Exercises the socket classes over loopback, from reference counting and the handler of a base
 * socket to blocking calls and the trace they leave. Tests that need a connection build one
 * themselves, through SocketPair or by hand in the order create, listen, connect, accept.
 * ASSERT_EQ guards the steps that later lines depend on, while EXPECT_EQ lets a test go on and
 * report more. Winsock is process-wide and is started by a test environment before the first test
 * runs.
 */
#include "SocketPair.h"
#include "foundation/Tracer.h"

#include <chrono>
#include <functional>
#include <thread>

// The initialiser runs before main, so the environment is registered before the tests start.
// googletest takes ownership of the object, so nothing here may delete it.
static ::testing::Environment* const s_winsock = ::testing::AddGlobalTestEnvironment(new WinsockOnce);

namespace {

// Counts destructions so the tests see when the last reference deleted an object.
struct CountedSocket : CSyncSocket
{
    static int s_nDeleted;
    ~CountedSocket() override { ++s_nDeleted; }
};
int CountedSocket::s_nDeleted = 0;

// Uses the steady clock, so a change of the system time during a test cannot distort the result.
long ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - since).count();
}

} // namespace

TEST(RefCounted, CountedPointersShareOneObjectAndTheLastReleaseDeletesIt)
{
    // The counter is static and outlives the test, so it is cleared for runs that repeat the test
    // in one process.
    CountedSocket::s_nDeleted = 0;
    // A raw pointer adds no reference, hence the count of 0. It may be used only while p1 or p2
    // holds the object; after the block only the static counter is read.
    CountedSocket* pRaw = new CountedSocket;
    EXPECT_EQ(0, pRaw->GetRefCount());
    {
        CBaseSocketPtr p1 = pRaw;
        CBaseSocketPtr p2 = p1;
        EXPECT_EQ(2, pRaw->GetRefCount());
        p2 = p2;   // self-assignment keeps the object
        // The count goes 1, 2, stays 2 through the self-assignment, and drops to 1 here. A
        // self-assignment that gained or lost a reference would show in the next check.
        p1 = CBaseSocketPtr();
        EXPECT_EQ(1, pRaw->GetRefCount());
        EXPECT_EQ(0, CountedSocket::s_nDeleted);
    }
    EXPECT_EQ(1, CountedSocket::s_nDeleted);
}

TEST(RefCounted, QueryInterfaceIsNotImplementedAndHandsOutNothing)
{
    CBaseSocketPtr p = new CSyncSocket;
    // Starts as a non-null value, its own address, so the null check proves that QueryInterface
    // wrote to it.
    void* pOut = &pOut;
    EXPECT_EQ(ERR_NOT_IMPLEMENTED, p->QueryInterface(IID_IUnknown, &pOut));
    EXPECT_EQ(nullptr, pOut);
}

TEST(BaseSocket, SetHandlerReturnsThePreviousHandler)
{
    CBaseSocketPtr pOuter = new CBaseSocket;
    CBaseSocketPtr pFirst = new CSyncSocket;
    CBaseSocketPtr pSecond = new CSyncSocket;
    // Nothing was set before, so the returned pointer is empty; the second call hands back pFirst.
    EXPECT_FALSE(pOuter->SetHandler(pFirst));
    EXPECT_EQ(pFirst.get(), pOuter->SetHandler(pSecond).get());
    EXPECT_EQ(pSecond.get(), pOuter->GetHandler().get());
}

TEST(BaseSocket, EveryOperationWithoutHandlerRaisesNotOpen)
{
    CBaseSocketPtr p = new CBaseSocket;
    sockaddr_in addr = {};
    unsigned n = 0;
    char buf[4];
    int nLength = sizeof(addr);
    // Wrapping the calls in lambdas delays them until the loop, where each runs in its own try
    // block and one missing exception does not hide the rest. Even close() and is_valid() must
    // raise here instead of returning a result.
    const std::function<void()> calls[] = {
        [&] { p->create(); },
        [&] { p->close(); },
        [&] { p->connect(&addr); },
        [&] { p->listen(0, 0); },
        [&] { p->wait(0, &n); },
        [&] { p->accept(p.get()); },
        [&] { p->send(buf, 1); },
        [&] { p->recv(buf, 1); },
        [&] { p->attach(INVALID_SOCKET, &addr); },
        [&] { p->is_valid(); },
        [&] { p->get_peer_addr(); },
        [&] { p->get_peer_ip(); },
        [&] { p->get_local_addr((SOCKADDR*)&addr, &nLength); },
        [&] { p->get_available(&n); },
        [&] { p->StartSSL(); },
    };
    // Zero-based position in the table, for the failure message: 0 is create(), 14 is StartSSL().
    int nIndex = 0;
    for (const auto& call : calls)
    {
        try
        {
            call();
            ADD_FAILURE() << "operation " << nIndex << " did not raise";
        }
        catch (const ErrorIDException& e)
        {
            EXPECT_EQ(ERR_NOT_OPEN, e.errorID) << "operation " << nIndex;
        }
        ++nIndex;
    }
}

TEST(BaseSocket, AddressesAreBuiltInNetworkByteOrder)
{
    DWORD dwAddr = 0;
    ASSERT_EQ(ERR_OK, CBaseSocket::GetAddress("127.0.0.1", dwAddr));
    EXPECT_EQ(::htonl(INADDR_LOOPBACK), dwAddr);
    ASSERT_EQ(ERR_OK, CBaseSocket::GetAddress("localhost", dwAddr));
    EXPECT_EQ(::htonl(INADDR_LOOPBACK), dwAddr);

    sockaddr_in addr;
    // Filled with a non-zero pattern so that a field CreateAddress leaves unset shows up, sin_zero
    // in particular.
    memset(&addr, 0xAB, sizeof(addr));
    // The address goes in already in network order, the port in host order: 2121 is 0x0849 and
    // must be stored as the bytes 08 49.
    EXPECT_EQ(ERR_OK, CBaseSocket::CreateAddress(dwAddr, 2121, addr));
    EXPECT_EQ(AF_INET, addr.sin_family);
    EXPECT_EQ(::htons(2121), addr.sin_port);
    EXPECT_EQ(dwAddr, addr.sin_addr.s_addr);
    for (unsigned char c : addr.sin_zero)
        EXPECT_EQ(0, c);
}

TEST(SyncSocket, UnresolvableHostAndRefusedConnectionAreReported)
{
    CBaseSocketPtr p = new CSyncSocket;
    ASSERT_EQ(ERR_OK, p->create());
    // The top-level domain .invalid is reserved and does not resolve. The failed lookup must leave
    // the socket usable, because the same one connects again below.
    EXPECT_EQ(ERR_SOCKET_WAIT_FAILED, p->connect("no-such-host.invalid", 21));

    // A port that was just listened on and closed again refuses connections.
    CBaseSocketPtr pListener = new CSyncSocket;
    ASSERT_EQ(ERR_OK, pListener->create());
    ASSERT_EQ(ERR_OK, pListener->listen(Loopback(), 0));
    // Port 0 let the system choose, so the real port is read back and turned into host order,
    // which the connect() taking a host name expects.
    UINT nPort = ::ntohs(pListener->get_peer_addr()->sin_port);
    pListener->close();
    EXPECT_EQ(ErrorFromWin32(WSAECONNREFUSED), p->connect("127.0.0.1", nPort));
}

TEST(SyncSocket, ListenStoresTheBoundAddressAndAcceptedSocketsHaveNoPeerAddress)
{
    SocketPair pair;
    ASSERT_EQ(ERR_OK, pair.Open());
    const sockaddr_in* pBound = pair.pListener->get_peer_addr();
    EXPECT_EQ(::htonl(INADDR_LOOPBACK), pBound->sin_addr.s_addr);
    EXPECT_NE(0, pair.Port());

    EXPECT_TRUE(pair.pServer->is_valid());
    EXPECT_EQ(0u, pair.pServer->get_peer_ip());
    // For a listener get_peer_addr() gives its own bound address, which is what the client
    // connected to, so both ports agree.
    EXPECT_EQ(pBound->sin_port, pair.pClient->get_peer_addr()->sin_port);

    sockaddr_in local = {};
    int nLength = sizeof(local);
    ASSERT_EQ(ERR_OK, pair.pClient->get_local_addr((SOCKADDR*)&local, &nLength));
    EXPECT_NE(0, local.sin_port);
}

TEST(SyncSocket, CloseWithoutSocketAndSecondCloseSucceed)
{
    CBaseSocketPtr p = new CSyncSocket;
    // Closing is harmless before create() and after an earlier close(), unlike on a base socket
    // without a handler, where it raises.
    EXPECT_EQ(ERR_OK, p->close());
    ASSERT_EQ(ERR_OK, p->create());
    EXPECT_TRUE(p->is_valid());
    EXPECT_EQ(ERR_OK, p->close());
    EXPECT_FALSE(p->is_valid());
    EXPECT_EQ(ERR_OK, p->close());
    EXPECT_EQ(ERR_NOT_IMPLEMENTED, p->StartSSL());
}

TEST(SyncSocket, WaitTellsDataPeerClosedAndTimeOut)
{
    SocketPair pair;
    ASSERT_EQ(ERR_OK, pair.Open());
    unsigned n = 99;
    EXPECT_EQ(ERR_SOCKET_TIMEOUT, pair.pClient->wait(1, &n));

    pair.ServerSend("hello");
    // Loopback delivery is not instant everywhere; the wait covers it.
    ASSERT_EQ(ERR_OK, pair.pClient->wait(5, &n));
    // The count is the number of bytes ready to read, 5 for "hello". They are read before the
    // server closes, so that only the end of the stream is left for the next wait.
    EXPECT_EQ(5u, n);
    char buf[16];
    EXPECT_EQ(5, pair.pClient->recv(buf, sizeof(buf)));

    pair.pServer->close();
    EXPECT_EQ(ERR_PEER_CLOSED, pair.pClient->wait(5, &n));
    EXPECT_EQ(0u, n);
    // The count is optional: a null pointer gives the same result.
    EXPECT_EQ(ERR_PEER_CLOSED, pair.pClient->wait(5, nullptr));
    EXPECT_EQ(0, pair.pClient->recv(buf, sizeof(buf)));
}

TEST(SyncSocket, ListeningSocketWithPendingConnectionReportsPeerClosed)
{
    CBaseSocketPtr pListener = new CSyncSocket;
    ASSERT_EQ(ERR_OK, pListener->create());
    ASSERT_EQ(ERR_OK, pListener->listen(Loopback(), 0));
    CBaseSocketPtr pClient = new CSyncSocket;
    ASSERT_EQ(ERR_OK, pClient->create());
    ASSERT_EQ(ERR_OK, pClient->connect(pListener->get_peer_addr()));
    // The connection is complete before accept() is called, so the listener becomes ready with no
    // bytes to read. Wait reports that just like an ended connection, so on a listener this code
    // means that a client is waiting.
    EXPECT_EQ(ERR_PEER_CLOSED, pListener->wait(5, nullptr));
}

// A time-out is silence: a peer that keeps taking a few hundred bytes at a time keeps one send
// of many times that going, however much longer than the time-out it lasts in all.
TEST(SyncSocket, ASendToAPeerThatKeepsTakingDataSlowlyNeverTimesOut)
{
    CBaseSocketPtr pListener = new CSyncSocket, pClient = new CSyncSocket, pServer = new CSyncSocket;
    // Small buffers on both sides, so that the send must wait for the peer most of the way.
    const int nSmall = 4096;
    ASSERT_EQ(ERR_OK, pListener->create());
    ::setsockopt(static_cast<CSyncSocket*>(pListener.get())->GetSocketHandle(), SOL_SOCKET, SO_RCVBUF,
                 (const char*)&nSmall, sizeof(nSmall));
    // The receive buffer is set before listening because the accepted socket takes it over from
    // the listener.
    ASSERT_EQ(ERR_OK, pListener->listen(Loopback(), 0));
    ASSERT_EQ(ERR_OK, pClient->create());
    ::setsockopt(static_cast<CSyncSocket*>(pClient.get())->GetSocketHandle(), SOL_SOCKET, SO_SNDBUF,
                 (const char*)&nSmall, sizeof(nSmall));
    ASSERT_EQ(ERR_OK, pClient->connect(pListener->get_peer_addr()));
    ASSERT_EQ(ERR_OK, pListener->accept(pServer.get()));
    pClient->SetTimeout(2);

    // 98304 bytes in reads of at most 512 need at least 192 reads; with 20 ms after each, the peer
    // takes about 3.8 seconds or more.
    const std::string strData(96 * 1024, 't');
    size_t nReceived = 0;
    // Reads until the end of the stream or an error. Only this thread changes nReceived, and the
    // test looks at it after the join, so no lock is needed.
    std::thread trickle([&] {
        char buffer[512];
        for (int n; (n = pServer->recv(buffer, sizeof(buffer))) > 0; ::Sleep(20))
            nReceived += (size_t)n;
    });
    const int nSent = pClient->send(strData.data(), (int)strData.size());
    // In order: what was sent still reaches the peer, which then sees the end.
    pClient->close();
    trickle.join();
    EXPECT_EQ((int)strData.size(), nSent);
    EXPECT_EQ(strData.size(), nReceived);
}

// Cancelling a transfer closes its socket from another thread: the blocked call must end
// at once with a failure, never with success or a clean end of data.
TEST(SyncSocket, CloseFromAnotherThreadEndsBlockedCalls)
{
    // block makes the blocking call on the test's thread; target picks the socket that the other
    // thread closes meanwhile.
    struct Case { const char* szName; std::function<ErrorID(SocketPair&)> block; CBaseSocket* (*target)(SocketPair&); };
    // recv returns a length, so its case turns a negative one into the error code, on the thread
    // that made the call since the last error is kept per thread. A return of 0, a clean end,
    // becomes ERR_OK and fails the test.
    const Case cases[] = {
        {"wait", [](SocketPair& p) { unsigned n; return p.pClient->wait(60, &n); },
         [](SocketPair& p) { return p.pClient.get(); }},
        {"recv", [](SocketPair& p) { char b[16]; return p.pClient->recv(b, 16) < 0 ? LastSocketErrorID() : ERR_OK; },
         [](SocketPair& p) { return p.pClient.get(); }},
        {"accept", [](SocketPair& p) { CBaseSocketPtr s = new CSyncSocket; return p.pListener->accept(s.get()); },
         [](SocketPair& p) { return p.pListener.get(); }},
    };
    for (const Case& c : cases)
    {
        // A new pair for each case, as the case closes one of its sockets. The server sends
        // nothing and Open() has already accepted the only connection, so all three calls really
        // block.
        SocketPair pair;
        ASSERT_EQ(ERR_OK, pair.Open());
        CBaseSocket* pTarget = c.target(pair);
        auto start = std::chrono::steady_clock::now();
        // The 200 ms give the test's thread time to enter the call. The raw pointer stays valid
        // because the thread is joined before the pair goes out of scope.
        std::thread closer([pTarget] { ::Sleep(200); pTarget->close(); });
        ErrorID nResult = c.block(pair);
        closer.join();
        EXPECT_NE(ERR_OK, nResult) << c.szName;
        EXPECT_NE(ERR_PEER_CLOSED, nResult) << c.szName;
        EXPECT_LT(ElapsedMs(start), 10000) << c.szName;
        EXPECT_FALSE(pTarget->is_valid()) << c.szName;
    }
}

TEST(SyncSocket, OperationsLeaveBalancedCheckPoints)
{
    RegisterTracedThread();
    CBaseSocketPtr p = new CSyncSocket;
    ASSERT_EQ(ERR_OK, p->create());
    EXPECT_EQ(ERR_SOCKET_WAIT_FAILED, p->connect("no-such-host.invalid", 21));
    ThreadTrace* pTrace = GetCurrentThreadTrace();
    ASSERT_NE(nullptr, pTrace);
    std::vector<std::string> texts;
    // The entries run from newest to oldest; inserting each at the front puts the texts in order
    // of time. They are copies, so the comparison can follow after the thread is unregistered.
    for (const CheckPointEntry& e : pTrace->entries)
        texts.insert(texts.begin(), e.strText);
    UnregisterTracedThread();
    // Each ">" entry must have its "<", also on the path where the lookup fails, and GetAddress
    // must lie nested inside connect.
    const std::vector<std::string> expected = {
        "> ErrorID CSyncSocket::create()",
        "< ErrorID CSyncSocket::create()",
        "> ErrorID CBaseSocket::connect(LPCSTR szHost, UINT nPort)",
        "> ErrorID CBaseSocket::GetAddress(LPCTSTR szAddr, DWORD& dwAddr)",
        "< ErrorID CBaseSocket::GetAddress(LPCTSTR szAddr, DWORD& dwAddr)",
        "< ErrorID CBaseSocket::connect(LPCSTR szHost, UINT nPort)",
    };
    EXPECT_EQ(expected, texts);
}
