#include "SocketPair.h"
#include "tests/support/OperationLimit.h"
#include "transfer/BufferSocket.h"

#include <chrono>
#include <climits>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

static ::testing::Environment* const s_winsock = ::testing::AddGlobalTestEnvironment(new WinsockOnce);

namespace {

std::string Text(const CBuffer& buf) { return std::string(buf.GetData() ? buf.GetData() : "", buf.GetLength()); }

CBuffer Bytes(const std::string& s)
{
    CBuffer buf;
    buf.Append(s.data(), (uint32_t)s.size());
    return buf;
}

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)('a' + (i * 7 + i / 251) % 26);
    return s;
}

// A handler that plays back scripted results, standing in for a TLS socket whose engine
// swallowed a record without producing plain text.
struct ScriptedHandler : CSyncSocket
{
    std::deque<int> recvResults;
    std::deque<ErrorID> waitResults;
    std::deque<unsigned> availableResults;
    std::vector<int> asked;      // the size of every receive
    unsigned nWaiting = 10;      // what a successful wait reports as readable
    int nCloses = 0;

    // A scripted receive result that gives exactly what was asked.
    static constexpr int GiveAll = INT_MAX;

    ErrorID wait(int, unsigned* pAvailable) override
    {
        ErrorID r = waitResults.empty() ? ERR_OK : waitResults.front();
        if (!waitResults.empty()) waitResults.pop_front();
        if (pAvailable) *pAvailable = nWaiting;
        return r;
    }
    int recv(char* pBuffer, int nSize) override
    {
        asked.push_back(nSize);
        if (recvResults.empty())
        {
            ADD_FAILURE() << "receive beyond the script";
            return -1;
        }
        int r = recvResults.front() == GiveAll ? nSize : recvResults.front();
        recvResults.pop_front();
        if (r > 0) memset(pBuffer, 'x', (size_t)std::min(r, nSize));
        return r;
    }
    ErrorID get_available(unsigned* pCount) override
    {
        *pCount = availableResults.empty() ? 0 : availableResults.front();
        if (!availableResults.empty()) availableResults.pop_front();
        return ERR_OK;
    }
    ErrorID close() override { ++nCloses; return ERR_OK; }
    // A TLS layer may hold more than one receive gives; a plain socket gives all that waits.
    bool bTakesAll = false;
    bool ReceiveTakesAllWaiting() override { return bTakesAll; }
};

// A plain socket that counts the looks at what is waiting.
struct LookCountingSocket : CSyncSocket
{
    int nLooks = 0;
    ErrorID get_available(unsigned* pCount) override
    {
        ++nLooks;
        return CSyncSocket::get_available(pCount);
    }
};

// A plain socket that counts what a Read asks of it: every wait and look is a round trip to
// the system under wine, besides the receive.
struct CallCountingSocket : CSyncSocket
{
    int nWaits = 0;
    int nLooks = 0;
    int nReceives = 0;
    ErrorID wait(int nSeconds, unsigned* pAvailable) override
    {
        ++nWaits;
        return CSyncSocket::wait(nSeconds, pAvailable);
    }
    ErrorID get_available(unsigned* pCount) override
    {
        ++nLooks;
        return CSyncSocket::get_available(pCount);
    }
    int recv(char* pBuffer, int nSize) override
    {
        ++nReceives;
        return CSyncSocket::recv(pBuffer, nSize);
    }
};

struct BufferPair : SocketPair
{
    CBufferSocket* pReader = nullptr;
    CBaseSocketPtr pReaderPtr;
    ErrorID Open()
    {
        ErrorID r = SocketPair::Open();
        pReader = new CBufferSocket(pClient);
        pReaderPtr = pReader;
        return r;
    }
};

} // namespace

TEST(BufferSocket, ReadCollectsDataSentInPiecesAndNeverOverfillsOneRead)
{
    BufferPair pair;
    ASSERT_EQ(ERR_OK, pair.Open());
    const std::string data = Pattern(3 * 1024 * 1024 + 17);
    std::thread sender([&] {
        // Uneven pieces with pauses, as a slow server sends them.
        size_t nSent = 0, nPiece = 1;
        while (nSent < data.size())
        {
            size_t n = std::min(nPiece, data.size() - nSent);
            pair.ServerSend(data.substr(nSent, n));
            nSent += n;
            nPiece = nPiece * 3 + 1;
            if (nPiece > 200000) nPiece = 999;
            if (nSent < 100000) ::Sleep(1);
        }
    });
    std::string received;
    while (received.size() < data.size())
    {
        CBuffer buf;
        ErrorID r = pair.pReader->Read(buf);
        ASSERT_EQ(ERR_OK, r);
        ASSERT_LE(buf.GetLength(), CBufferSocket::MaxBuffered + CBufferSocket::MaxChunk);
        received += Text(buf);
    }
    sender.join();
    EXPECT_TRUE(received == data);
    EXPECT_EQ(300, pair.pReader->GetTimeout());
}

TEST(BufferSocket, ReadAppendsAndStopsTakingOnceTheBufferIsFull)
{
    BufferPair pair;
    ASSERT_EQ(ERR_OK, pair.Open());
    pair.ServerSend("tail");
    CBuffer buf = Bytes(Pattern(CBufferSocket::MaxBuffered + 1));
    CBuffer copy = buf;
    ASSERT_EQ(ERR_OK, pair.pReader->Read(buf));
    EXPECT_EQ(CBufferSocket::MaxBuffered + 1, buf.GetLength());
    unsigned n = 0;
    ASSERT_EQ(ERR_OK, pair.pClient->get_available(&n));
    EXPECT_EQ(4u, n);

    CBuffer small = Bytes("head:");
    ASSERT_EQ(ERR_OK, pair.pReader->Read(small));
    EXPECT_EQ("head:tail", Text(small));
    EXPECT_EQ(CBufferSocket::MaxBuffered + 1, copy.GetLength());
}

TEST(BufferSocket, ReadAfterPeerClosedReportsItAndClosesTheSocket)
{
    BufferPair pair;
    ASSERT_EQ(ERR_OK, pair.Open());
    pair.ServerSend("last words");
    pair.pServer->close();
    CBuffer buf;
    ASSERT_EQ(ERR_OK, pair.pReader->Read(buf));
    EXPECT_EQ("last words", Text(buf));
    EXPECT_EQ(ERR_PEER_CLOSED, pair.pReader->Read(buf));
    EXPECT_EQ("last words", Text(buf));
    EXPECT_FALSE(pair.pReader->is_valid());
    EXPECT_FALSE(pair.pClient->is_valid());
}

// A wait that fails after the TLS layer gave nothing must keep its own code: callers take
// 0x80070027 for a clean end of data and would accept a cut-off transfer as complete.
TEST(BufferSocket, FailingWaitAfterPendingTlsDataKeepsItsOwnCode)
{
    const ErrorID failures[] = {ERR_SOCKET_TIMEOUT, ErrorFromWin32(WSAECONNRESET)};
    for (ErrorID nFailure : failures)
    {
        ScriptedHandler* pHandler = new ScriptedHandler;
        CBaseSocketPtr pHandlerPtr = pHandler;
        CBufferSocket* pSocket = new CBufferSocket(pHandlerPtr);
        CBaseSocketPtr pSocketPtr = pSocket;
        pHandler->waitResults = {ERR_OK, nFailure};
        pHandler->recvResults = {-2};
        CBuffer buf;
        EXPECT_EQ(nFailure, pSocket->Read(buf)) << std::hex << nFailure;
        EXPECT_EQ(1, pHandler->nCloses);
    }
}

// The plain connection's end while the TLS layer holds part of a record is for that layer to
// judge: it is asked once more. Its own end (the peer's close_notify) is a clean end; anything
// else is a failure, never 0x80070027, which callers take for a complete transfer.
TEST(BufferSocket, PlainEndAfterPendingTlsDataIsJudgedByTheTlsLayer)
{
    struct Case
    {
        const char* szName;
        std::deque<ErrorID> waits;
        std::deque<int> receives;
        bool bCleanEnd;
    } cases[] = {
        {"the TLS layer ends cleanly", {ERR_OK, ERR_PEER_CLOSED}, {-2, 0}, true},
        {"the TLS layer fails", {ERR_OK, ERR_PEER_CLOSED}, {-2, -1}, false},
        {"the TLS layer still has nothing", {ERR_OK, ERR_PEER_CLOSED, ERR_PEER_CLOSED}, {-2, -2}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        ScriptedHandler* pHandler = new ScriptedHandler;
        CBaseSocketPtr pHandlerPtr = pHandler;
        CBufferSocket* pSocket = new CBufferSocket(pHandlerPtr);
        CBaseSocketPtr pSocketPtr = pSocket;
        pHandler->waitResults = c.waits;
        pHandler->recvResults = c.receives;
        CBuffer buf;
        ErrorID nResult = pSocket->Read(buf);
        if (c.bCleanEnd)
            EXPECT_EQ(ERR_PEER_CLOSED, nResult);
        else
        {
            EXPECT_NE(ERR_OK, nResult);
            EXPECT_NE(ERR_PEER_CLOSED, nResult);
        }
        EXPECT_EQ(1, pHandler->nCloses);
        EXPECT_TRUE(pHandler->recvResults.empty());
    }
}

TEST(BufferSocket, FailingFirstWaitIsReturnedWithoutReceivingAndClosesTheSocket)
{
    for (ErrorID nFailure : {ERR_SOCKET_TIMEOUT, ERR_SOCKET_WAIT_FAILED})
    {
        ScriptedHandler* pHandler = new ScriptedHandler;
        CBaseSocketPtr pHandlerPtr = pHandler;
        CBufferSocket* pSocket = new CBufferSocket(pHandlerPtr);
        CBaseSocketPtr pSocketPtr = pSocket;
        pHandler->waitResults = {nFailure};
        CBuffer buf;
        EXPECT_EQ(nFailure, pSocket->Read(buf));
        EXPECT_EQ(0u, buf.GetLength());
        EXPECT_EQ(1, pHandler->nCloses);
    }
}

TEST(BufferSocket, PendingTlsDataIsFollowedByTheRecordThatCompletesIt)
{
    ScriptedHandler* pHandler = new ScriptedHandler;
    CBaseSocketPtr pHandlerPtr = pHandler;
    CBufferSocket* pSocket = new CBufferSocket(pHandlerPtr);
    CBaseSocketPtr pSocketPtr = pSocket;
    pHandler->waitResults = {ERR_OK, ERR_OK};
    pHandler->recvResults = {-2, 10};
    pHandler->availableResults = {10, 0};
    CBuffer buf;
    EXPECT_EQ(ERR_OK, pSocket->Read(buf));
    EXPECT_EQ("xxxxxxxxxx", Text(buf));
    EXPECT_EQ(0, pHandler->nCloses);
}

// Every receive is a round trip to the socket layer under wine, dearer than copying the bytes:
// what is waiting is taken in one receive as far as the read limit allows, and a Read never
// holds more than its limit and one MaxChunk. A receive is never given much more room than
// what is waiting: under wine its cost grows with the room, however few bytes come.
TEST(BufferSocket, OneReceiveTakesWhatIsWaitingUpToTheReadLimit)
{
    const int Chunk = (int)CBufferSocket::MaxChunk;
    const int Megabyte = 0x100000;
    struct Case
    {
        const char* szName;
        bool bPlain;
        uint32_t nLimit;
        unsigned nWaiting;
        std::deque<unsigned> availableAfter;
        std::vector<int> asked;
        std::deque<int> given;   // what each receive gives; all it was asked for when empty
    } cases[] = {
        {"the default limit", false, CBufferSocket::MaxBuffered, 200000, {200000 - Chunk}, {Chunk, Chunk}, {}},
        {"less than a large limit", false, Megabyte, 900000, {0}, {900000}, {}},
        {"more than a large limit", false, Megabyte, 3 * Megabyte, {2 * Megabyte}, {Megabyte, Chunk}, {}},
        {"a few bytes", false, Megabyte, 10, {0}, {10}, {}},
        {"plain: a few bytes", true, Megabyte, 10, {}, {Chunk}, {10}},
        // A plain socket receives before it looks: one chunk, then the rest that waits in one.
        {"plain: less than a large limit", true, Megabyte, 900000, {900000 - Chunk, 0}, {Chunk, 900000 - Chunk}, {}},
        {"plain: more than a large limit", true, Megabyte, 3 * Megabyte, {3 * Megabyte - Chunk, 2 * Megabyte},
         {Chunk, Megabyte - Chunk, Chunk}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        ScriptedHandler* pHandler = new ScriptedHandler;
        CBaseSocketPtr pHandlerPtr = pHandler;
        CBufferSocket* pSocket = new CBufferSocket(pHandlerPtr);
        CBaseSocketPtr pSocketPtr = pSocket;
        pSocket->SetReadLimit(c.nLimit);
        pHandler->bTakesAll = c.bPlain;
        pHandler->nWaiting = c.nWaiting;
        pHandler->availableResults = c.availableAfter;
        pHandler->recvResults = c.given.empty() ? std::deque<int>(c.asked.size(), ScriptedHandler::GiveAll) : c.given;
        CBuffer buf;
        ASSERT_EQ(ERR_OK, pSocket->Read(buf));
        EXPECT_EQ(c.asked, pHandler->asked);
        EXPECT_LE(buf.GetLength(), c.nLimit + CBufferSocket::MaxChunk);
    }
}

// A large download flows: after a Read that filled its buffer, more is waiting, and one look
// sizes one receive for all of it, where a receive of one chunk first would cost a call more for
// each megabyte. A Read that took all that was waiting receives first again.
TEST(BufferSocket, APlainReadAfterAFullOneLooksOnceAndTakesWhatWaitsInOneReceive)
{
    const int Chunk = (int)CBufferSocket::MaxChunk;
    const int Megabyte = 0x100000;
    ScriptedHandler* pHandler = new ScriptedHandler;
    CBaseSocketPtr pHandlerPtr = pHandler;
    CBufferSocket* pSocket = new CBufferSocket(pHandlerPtr);
    CBaseSocketPtr pSocketPtr = pSocket;
    pSocket->SetReadLimit(Megabyte);
    pHandler->bTakesAll = true;
    // Looks: after the first chunk, after the full buffer, before the second Read, after its
    // receive; the third Read receives first and gets a few bytes.
    pHandler->availableResults = {3 * Megabyte - Chunk, 2 * Megabyte, 900000, 0};
    pHandler->recvResults = {ScriptedHandler::GiveAll, ScriptedHandler::GiveAll, ScriptedHandler::GiveAll,
                             ScriptedHandler::GiveAll, 10};
    CBuffer first, second, third;
    ASSERT_EQ(ERR_OK, pSocket->Read(first));
    ASSERT_EQ(ERR_OK, pSocket->Read(second));
    ASSERT_EQ(ERR_OK, pSocket->Read(third));
    EXPECT_EQ((std::vector<int>{Chunk, Megabyte - Chunk, Chunk, 900000, Chunk}), pHandler->asked);
    EXPECT_EQ(900000u, second.GetLength());
    EXPECT_EQ(10u, third.GetLength());
    EXPECT_TRUE(pHandler->availableResults.empty());
}

// A plain socket is asked for at least what was waiting, so a receive that gives less took all
// that was waiting and ends the Read without another look (a round trip under wine, several per
// reply of a server); only a receive that filled the room looks for more.
TEST(BufferSocket, APlainReadLooksForMoreOnlyAfterAReceiveThatFilledItsRoom)
{
    BufferPair pair;
    LookCountingSocket* pCounting = new LookCountingSocket;
    pair.pClient = pCounting;
    ASSERT_EQ(ERR_OK, pair.Open());
    const std::string reply = "227 Entering Passive Mode (127,0,0,1,4,1).\r\n";
    pair.ServerSend(reply);
    CBuffer buf;
    ASSERT_EQ(ERR_OK, pair.pReader->Read(buf));
    EXPECT_EQ(reply, Text(buf));
    EXPECT_EQ(0, pCounting->nLooks);

    // More than the room: the full receive looks, takes one chunk more and stops.
    const std::string data = Pattern(CBufferSocket::MaxBuffered + 2 * CBufferSocket::MaxChunk);
    std::thread sender([&] { pair.ServerSend(data); });
    // More than the room waits before the Read begins (looked at past the count of the Read's looks).
    const auto isRoomExceeded = [&] {
        unsigned nWaiting = 0;
        return pCounting->CSyncSocket::get_available(&nWaiting) == ERR_OK && nWaiting > CBufferSocket::MaxBuffered;
    };
    for (const DWORD dwStart = ::GetTickCount(); !isRoomExceeded() && ::GetTickCount() - dwStart < OPERATION_LIMIT_MS;)
        ::Sleep(10);
    EXPECT_TRUE(isRoomExceeded()) << "the sender's bytes did not come";
    CBuffer first;
    ASSERT_EQ(ERR_OK, pair.pReader->Read(first));
    const uint32_t nLimit = CBufferSocket::MaxBuffered;
    EXPECT_GT(first.GetLength(), nLimit);
    EXPECT_LE(first.GetLength(), nLimit + CBufferSocket::MaxChunk);
    EXPECT_EQ(1, pCounting->nLooks);
    std::string received = Text(first);
    while (received.size() < data.size())
    {
        CBuffer more;
        ASSERT_EQ(ERR_OK, pair.pReader->Read(more));
        received += Text(more);
    }
    sender.join();
    EXPECT_TRUE(received == data);
}

// What is there when a plain Read begins (a reply, the last bytes of a listing, the peer's end
// after them) is taken by the receive alone, with no wait or look before it: under wine each is
// a round trip to wine's server, and at the end of a listing or a small download the server
// holds its reply until we close (vsftpd closes its side lingering for our acknowledgement).
// A peer that stays silent or breaks the connection still ends the Read with its own failure,
// never as the peer's end, which callers take for complete data.
TEST(BufferSocket, APlainReadAsksTheSocketNothingBeforeItsReceive)
{
    struct Case
    {
        const char* szName;
        std::function<void(BufferPair&)> peer;
        std::vector<ErrorID> results;   // of the Reads in turn
        std::string text;               // all they gathered
    } cases[] = {
        {"a reply", [](BufferPair& p) { p.ServerSend("226 Directory send OK.\r\n"); }, {ERR_OK},
         "226 Directory send OK.\r\n"},
        {"the last bytes, then the end",
         [](BufferPair& p) {
             p.ServerSend("drwxr-xr-x 2 1001 1001 4096 Dec 17 21:40 d000\r\n");
             p.pServer->close();
         },
         {ERR_OK, ERR_PEER_CLOSED}, "drwxr-xr-x 2 1001 1001 4096 Dec 17 21:40 d000\r\n"},
        {"the end alone", [](BufferPair& p) { p.pServer->close(); }, {ERR_PEER_CLOSED}, ""},
        {"a silent peer", [](BufferPair& p) { p.pReader->SetTimeout(1); }, {ERR_SOCKET_TIMEOUT}, ""},
        {"a broken connection",
         [](BufferPair& p) {
             // No lingering: the close resets the connection.
             const linger abort = {1, 0};
             ::setsockopt(static_cast<CSyncSocket*>(p.pServer.get())->GetSocketHandle(), SOL_SOCKET, SO_LINGER,
                          (const char*)&abort, sizeof(abort));
             p.pServer->close();
         },
         {ErrorFromWin32(WSAECONNRESET)}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        BufferPair pair;
        CallCountingSocket* pCounting = new CallCountingSocket;
        pair.pClient = pCounting;
        ASSERT_EQ(ERR_OK, pair.Open());
        c.peer(pair);
        CBuffer buf;
        for (ErrorID nExpected : c.results)
            EXPECT_EQ(nExpected, pair.pReader->Read(buf)) << std::hex << nExpected;
        EXPECT_EQ(c.text, Text(buf));
        EXPECT_EQ(0, pCounting->nWaits);
        EXPECT_EQ(0, pCounting->nLooks);
        EXPECT_EQ((int)c.results.size(), pCounting->nReceives);
        EXPECT_EQ(c.results.back() == ERR_OK, pair.pReader->is_valid());
    }
}

TEST(BufferSocket, WriteSendsTheRequestedHeadOrAllAndNeverPastTheEnd)
{
    BufferPair pair;
    ASSERT_EQ(ERR_OK, pair.Open());
    const std::string big = Pattern(2 * 1024 * 1024);
    std::string received;
    std::thread reader([&] {
        char chunk[65536];
        for (;;)
        {
            int n = pair.pServer->recv(chunk, sizeof(chunk));
            if (n <= 0) break;
            received.append(chunk, (size_t)n);
        }
    });
    EXPECT_EQ(ERR_OK, pair.pReader->Write(Bytes("abcdef"), 3));
    EXPECT_EQ(ERR_OK, pair.pReader->Write(Bytes("XYZ"), 0));
    EXPECT_EQ(ERR_OK, pair.pReader->Write(Bytes("12"), 1000));
    EXPECT_EQ(ERR_OK, pair.pReader->Write(Bytes(big)));
    pair.pReader->close();
    reader.join();
    EXPECT_TRUE(received == "abcXYZ12" + big);
}

TEST(BufferSocket, WriteToAClosedConnectionFailsAndClosesIt)
{
    BufferPair pair;
    ASSERT_EQ(ERR_OK, pair.Open());
    pair.pClient->close();
    EXPECT_NE(ERR_OK, pair.pReader->Write(Bytes("data")));
    EXPECT_FALSE(pair.pReader->is_valid());
}

TEST(BufferSocket, DrainDropsWhatIsReadableAndLeavesAnIdleConnectionAlone)
{
    BufferPair pair;
    ASSERT_EQ(ERR_OK, pair.Open());
    EXPECT_EQ(ERR_OK, pair.pReader->Drain());
    EXPECT_TRUE(pair.pReader->is_valid());
    pair.ServerSend("stale reply");
    unsigned n = 0;
    ASSERT_EQ(ERR_OK, pair.pClient->wait(5, &n));
    EXPECT_EQ(ERR_OK, pair.pReader->Drain());
    ASSERT_EQ(ERR_OK, pair.pClient->get_available(&n));
    EXPECT_EQ(0u, n);
}

TEST(BufferSocket, AcceptWaitsForAConnectionWithTimeOut)
{
    CBaseSocketPtr pListener = new CBufferSocket(new CSyncSocket);
    ASSERT_EQ(ERR_OK, pListener->create());
    ASSERT_EQ(ERR_OK, pListener->listen(Loopback(), 0));
    CBufferSocket* pBuffered = static_cast<CBufferSocket*>(pListener.get());
    CBaseSocketPtr pAccepted = new CBufferSocket(new CSyncSocket);
    EXPECT_EQ(ERR_SOCKET_TIMEOUT, pBuffered->accept(pAccepted.get(), 1));
    EXPECT_FALSE(pAccepted->is_valid());

    CBaseSocketPtr pClient = new CSyncSocket;
    ASSERT_EQ(ERR_OK, pClient->create());
    ASSERT_EQ(ERR_OK, pClient->connect(pListener->get_peer_addr()));
    EXPECT_EQ(ERR_OK, pBuffered->accept(pAccepted.get(), 5));
    EXPECT_TRUE(pAccepted->is_valid());
    EXPECT_EQ(0u, pAccepted->get_peer_ip());
}

TEST(BufferSocket, CloseFromAnotherThreadCancelsABlockedRead)
{
    BufferPair pair;
    ASSERT_EQ(ERR_OK, pair.Open());
    auto start = std::chrono::steady_clock::now();
    std::thread closer([&] { ::Sleep(200); pair.pReader->close(); });
    CBuffer buf;
    ErrorID r = pair.pReader->Read(buf);
    closer.join();
    EXPECT_NE(ERR_OK, r);
    EXPECT_NE(ERR_PEER_CLOSED, r);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(pair.pReader->is_valid());
}
