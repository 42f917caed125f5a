// The request channel between two real processes: this test program plays one side, the test
// server or the test client program the other.

#include "ChannelTestPeer.h"

#include "foundation/Event.h"
#include "foundation/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace ChannelTest;

namespace
{

const DWORD START_TIMEOUT_MS = OPERATION_LIMIT_MS;
const DWORD END_TIMEOUT_MS = OPERATION_LIMIT_MS;

bool WaitFor(const std::function<bool()>& condition, DWORD dwTimeout)
{
    for (const DWORD dwStart = ::GetTickCount();; ::Sleep(10))
    {
        if (condition())
            return true;
        if (::GetTickCount() - dwStart >= dwTimeout)
            return false;
    }
}

class ChannelProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int s_nCounter = 0;
        m_strPrefix = "VaultkeepTest_Channel_" + std::to_string(::GetCurrentProcessId()) + "_" +
                      std::to_string(++s_nCounter) + "_";
        m_hReady = ::CreateEventA(nullptr, TRUE, FALSE, ReadyEventName(m_strPrefix).c_str());
        m_hGo = ::CreateEventA(nullptr, TRUE, FALSE, GoEventName(m_strPrefix).c_str());
        ASSERT_NE(nullptr, m_hReady);
        ASSERT_NE(nullptr, m_hGo);
        m_client.SetObjectNamePrefix(m_strPrefix);
        m_client.SetObserver(&m_observer);
    }

    void TearDown() override
    {
        m_client.Close();
        m_peer.Kill();
        ::CloseHandle(m_hReady);
        ::CloseHandle(m_hGo);
    }

    // Starts the test server and opens this side as its client.
    void StartServer(const char* pszMode)
    {
        ASSERT_TRUE(m_peer.Start(BinFolder() + "ChannelTestServer.exe", m_strPrefix + " " + pszMode));
        HANDLE handles[2] = {m_hReady, m_peer.Process()};
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForMultipleObjects(2, handles, FALSE, START_TIMEOUT_MS))
            << "the server did not open the channel";
        ASSERT_EQ(0, m_client.Open(true));
    }

    // One request and its reply.
    ErrorID Round(const Bytes& request, Bytes& reply)
    {
        ErrorID nResult = SendBytes(m_client, request);
        if (nResult != 0)
            return nResult;
        CBufferStream replyStream;
        nResult = m_client.Receive(replyStream);
        reply = Contents(replyStream);
        return nResult;
    }

    std::string m_strPrefix;
    HANDLE m_hReady = nullptr;
    HANDLE m_hGo = nullptr;
    CChildProcess m_peer;
    CSharedMemChannel m_client;
    CCountingObserver m_observer;
};

} // namespace

TEST_F(ChannelProcess, PayloadsAroundTheInlineLimitAndSeveralMegabytesArriveIntact)
{
    StartServer("echo");
    // Reply sizes: below the 4-byte word, at and beyond the inline limit, and several MB.
    for (uint32_t nSize : {1u, 3u, 4u, 100u, 65531u, 65532u, 65533u, 65536u, 200000u, 8u << 20})
    {
        Bytes reply;
        ASSERT_EQ(0, Round(Request(CMD_REPLY_SIZE, (int32_t)nSize), reply)) << nSize;
        EXPECT_TRUE(reply == Pattern(nSize, nSize)) << nSize;
    }
    // Requests of the same sizes travel the other way.
    for (uint32_t nTotal : {65532u, 65533u, 6u << 20})
    {
        Bytes request = Request(CMD_ECHO, 0, Pattern(nTotal - 8, nTotal));
        Bytes reply;
        ASSERT_EQ(0, Round(request, reply)) << nTotal;
        EXPECT_TRUE(reply == request) << nTotal;
    }
}

TEST_F(ChannelProcess, ControlCodesEndTheReceiveWithTheirCodeAndNothingWritten)
{
    StartServer("echo");
    for (ErrorID nCode : {ERR_NOT_OPEN, ERR_ACCESS_DENIED, ERR_SHORT_TRANSFER, (ErrorID)0x12345678})
    {
        Bytes reply;
        EXPECT_EQ(nCode, Round(Request(CMD_CONTROL, nCode), reply));
        EXPECT_TRUE(reply.empty());
        // The channel goes on after a failed request.
        ASSERT_EQ(0, Round(Request(CMD_REPLY_SIZE, 10), reply));
        EXPECT_TRUE(reply == Pattern(10, 10));
    }
    EXPECT_EQ(0, m_observer.m_nPeerClosed + m_observer.m_nReopenFailed);
}

TEST_F(ChannelProcess, ManyRoundsInARow)
{
    StartServer("echo");
    for (uint32_t i = 0; i < 1000; ++i)
    {
        uint32_t nSize = (i % 250 == 249) ? 100000 + i : 1 + (i * 37) % 2000;
        Bytes reply;
        ASSERT_EQ(0, Round(Request(CMD_REPLY_SIZE, (int32_t)nSize), reply)) << i;
        ASSERT_TRUE(reply == Pattern(nSize, nSize)) << i;
    }
}

TEST_F(ChannelProcess, ClientThatOpensWhileAStaleReplyIsSignalledDoesNotReadIt)
{
    StartServer("stale");
    ::SetEvent(m_hGo);
    CBufferStream reply;
    ASSERT_EQ(0, m_client.Receive(reply));
    EXPECT_TRUE(Contents(reply) == Pattern(64, 2)) << "the stale reply was read";
}

TEST_F(ChannelProcess, ServerClosingWhileClientWaitsEndsTheReceive)
{
    StartServer("echo");
    Bytes reply;
    EXPECT_EQ(ERR_NOT_OPEN, Round(Request(CMD_CLOSE, 0), reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(1, m_observer.m_nPeerClosed);
    EXPECT_EQ(0, m_observer.m_nReopenFailed);
    EXPECT_EQ(ERR_NOT_OPEN, SendBytes(m_client, Request(CMD_ECHO, 0)));
    EXPECT_EQ((DWORD)EXIT_PEER_CLOSED, m_peer.Wait(END_TIMEOUT_MS));
}

TEST_F(ChannelProcess, SendAfterTheServerClosedReturnsOneAndTellsTheObserverOnce)
{
    StartServer("close-on-go");
    ::SetEvent(m_hGo);
    ASSERT_EQ((DWORD)EXIT_PEER_CLOSED, m_peer.Wait(END_TIMEOUT_MS));
    EXPECT_EQ(1, SendBytes(m_client, Request(CMD_ECHO, 0)));
    EXPECT_EQ(ERR_NOT_OPEN, SendBytes(m_client, Request(CMD_ECHO, 0)));
    EXPECT_EQ(1, m_observer.m_nPeerClosed);
    EXPECT_EQ(0, m_observer.m_nReopenFailed);
}

TEST_F(ChannelProcess, ClientClosingWhileServerWaitsGivesTheServerAnEmptyRequest)
{
    StartServer("echo");
    Bytes reply;
    ASSERT_EQ(0, Round(Request(CMD_REPLY_SIZE, 5), reply));
    m_client.Close();
    // The test server ends with this code only when its receive gave an empty request.
    EXPECT_EQ((DWORD)EXIT_PEER_CLOSED, m_peer.Wait(END_TIMEOUT_MS));
}

TEST_F(ChannelProcess, KilledServerMakesTheReopenFailAndTheObserverHearsFalse)
{
    m_client.SetReplyTimeout(300);
    StartServer("echo");
    Bytes reply;
    ASSERT_EQ(0, Round(Request(CMD_REPLY_SIZE, 5), reply));
    m_peer.Kill();
    EXPECT_EQ(0, SendBytes(m_client, Request(CMD_ECHO, 0)));
    CBufferStream lost;
    EXPECT_EQ(ERR_FILE_NOT_FOUND, m_client.Receive(lost));
    EXPECT_EQ(1, m_observer.m_nReopenFailed);
    EXPECT_EQ(0, m_observer.m_nPeerClosed);
    EXPECT_EQ(ERR_NOT_OPEN, SendBytes(m_client, Request(CMD_ECHO, 0)));
}

// A server killed while a request waits to be read: the client hears of it at its next look for
// the server, not at its reply time-out, which lies here beyond the test's own limit.
TEST_F(ChannelProcess, AServerKilledWhileTheRequestWaitsIsHeardOfBeforeTheReplyTimeOut)
{
    const DWORD dwBeyondTheTest = 10 * 60 * 1000;
    m_client.SetReplyTimeout(dwBeyondTheTest);
    m_client.SetReplyLimit(dwBeyondTheTest);
    StartServer("serve-on-go");
    ASSERT_EQ(0, SendBytes(m_client, Request(CMD_ECHO, 0)));
    std::atomic<bool> bEnded(false);
    ErrorID nResult = 0;
    std::thread receive([&] {
        CBufferStream lost;
        nResult = m_client.Receive(lost);
        bEnded = true;
    });
    m_peer.Kill();
    const bool bHeard = WaitFor([&] { return bEnded.load(); }, END_TIMEOUT_MS);
    if (!bHeard)
        m_client.Close();
    receive.join();
    EXPECT_TRUE(bHeard) << "the client still waited for the killed server's reply";
    EXPECT_NE(0, nResult);
    EXPECT_EQ(1, m_observer.m_nReopenFailed);
    EXPECT_EQ(0, m_observer.m_nPeerClosed);
}

TEST_F(ChannelProcess, LateReplyArrivesAfterTheClientReopened)
{
    m_client.SetReplyTimeout(200);
    StartServer("echo");
    Bytes request = Request(CMD_SLOW_ECHO, 700);
    Bytes reply;
    ASSERT_EQ(0, Round(request, reply));
    EXPECT_TRUE(reply == request);
    EXPECT_EQ(0, m_observer.m_nPeerClosed + m_observer.m_nReopenFailed);
    // The reopened channel serves the next request as before.
    ASSERT_EQ(0, Round(Request(CMD_REPLY_SIZE, 70000), reply));
    EXPECT_TRUE(reply == Pattern(70000, 70000));
}

// The server reads the request only after the client's wait ran out several times: the client
// must not write its closing block over a request that is still waiting to be read.
TEST_F(ChannelProcess, RequestThatTheServerReadsLateIsServed)
{
    m_client.SetReplyTimeout(200);
    StartServer("serve-on-go");
    const Bytes request = Request(CMD_ECHO, 0, Pattern(100, 3));
    ASSERT_EQ(0, SendBytes(m_client, request));
    std::thread go([this] {
        ::Sleep(1000);
        ::SetEvent(m_hGo);
    });
    CBufferStream reply;
    const ErrorID nResult = m_client.Receive(reply);
    go.join();
    EXPECT_EQ(0, nResult);
    EXPECT_TRUE(Contents(reply) == request)
        << "the request was lost: " << Contents(reply).size() << " bytes came back";
    EXPECT_EQ(0, m_observer.m_nPeerClosed + m_observer.m_nReopenFailed);
    // The channel serves the next request as before.
    Bytes next;
    ASSERT_EQ(0, Round(Request(CMD_REPLY_SIZE, 10), next));
    EXPECT_TRUE(next == Pattern(10, 10));
}

// The other direction: this program is the server, the test client a process of its own.
TEST_F(ChannelProcess, ServerAnswersAClientProcessUntilItCloses)
{
    CSharedMemChannel server;
    server.SetObjectNamePrefix(m_strPrefix);
    ASSERT_EQ(0, server.Open(false));
    ASSERT_TRUE(m_peer.Start(BinFolder() + "ChannelTestClient.exe", m_strPrefix + " rounds"));

    int nRequests = 0;
    for (;;)
    {
        CBufferStream request;
        ASSERT_EQ(0, server.Receive(request));
        if (request.GetLength() == 0)
            break;
        ++nRequests;
        bool bGoOn = true;
        ASSERT_EQ(0, Serve(server, Contents(request), bGoOn));
    }
    EXPECT_EQ(5, nRequests);
    EXPECT_EQ((DWORD)EXIT_PEER_CLOSED, m_peer.Wait(END_TIMEOUT_MS));
}

// Two programs on the channel at once, as the user's program and a second one that reads the
// engine: each gets the reply to its own request, also while the other closes and opens again.
TEST_F(ChannelProcess, TwoClientsEachGetTheRepliesToTheirOwnRequests)
{
    StartServer("many");
    const int kRounds = 400;
    struct Outcome
    {
        int nDone = 0;
        int nFailed = 0;
        int nWrong = 0;
    };
    Outcome outcomes[2];
    CSharedMemChannel clients[2];
    std::atomic<int> nFinished(0);
    auto run = [&](int nClient) {
        CSharedMemChannel& channel = clients[nClient];
        Outcome& outcome = outcomes[nClient];
        for (int nRound = 0; nRound < kRounds; ++nRound, ++outcome.nDone)
        {
            if (nRound % 10 == 0)
            {
                channel.Close();
                if (channel.Open(true) != 0)
                {
                    ++outcome.nFailed;
                    continue;
                }
            }
            const uint32_t nSeed = (uint32_t)(nClient * 100000 + nRound);
            const Bytes request =
                Request(CMD_ECHO, (int32_t)nSeed, Pattern(nRound % 100 == 50 ? 70000 : 16 + nRound % 300, nSeed));
            CBufferStream requestStream;
            Fill(requestStream, request);
            CBufferStream reply;
            if (channel.Exchange(requestStream, reply) != 0)
                ++outcome.nFailed;
            else if (Contents(reply) != request)
                ++outcome.nWrong;
        }
        ++nFinished;
    };
    for (CSharedMemChannel& channel : clients)
    {
        channel.SetObjectNamePrefix(m_strPrefix);
        channel.SetReplyTimeout(500);
    }
    std::thread first(run, 0);
    std::thread second(run, 1);
    // A client whose request went lost waits for its reply for ever: it is ended from here.
    for (const DWORD dwStart = ::GetTickCount(); nFinished < 2 && ::GetTickCount() - dwStart < OPERATION_LIMIT_MS;)
        ::Sleep(50);
    const bool bEnded = nFinished == 2;
    for (int nTry = 0; nFinished < 2 && nTry < 100; ++nTry, ::Sleep(100))
        for (CSharedMemChannel& channel : clients)
            channel.Close();
    first.join();
    second.join();
    EXPECT_TRUE(bEnded) << "a client waited for a reply that never came";
    for (int nClient = 0; nClient < 2; ++nClient)
    {
        EXPECT_EQ(kRounds, outcomes[nClient].nDone) << nClient;
        EXPECT_EQ(0, outcomes[nClient].nFailed) << nClient;
        EXPECT_EQ(0, outcomes[nClient].nWrong) << nClient;
    }
    // The server served them all and is still there.
    Bytes reply;
    ASSERT_EQ(0, Round(Request(CMD_REPLY_SIZE, 10), reply));
    EXPECT_TRUE(reply == Pattern(10, 10));
}

// A client ended while the server works on its request leaves the answer to come. The next client
// gets the clients' lock at once (it was abandoned) and sends while that answer is still to come:
// it must get the answer to its own request, and the server must serve that request.
TEST_F(ChannelProcess, AClientEndedDuringItsExchangeLeavesTheNextClientItsOwnReply)
{
    CEvent held;
    ASSERT_EQ(0, held.Create(true, false, HeldEventName(m_strPrefix).c_str()));
    StartServer("many");
    CChildProcess ended;
    ASSERT_TRUE(ended.Start(BinFolder() + "ChannelTestClient.exe", m_strPrefix + " held"));
    HANDLE handles[2] = {held, ended.Process()};
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForMultipleObjects(2, handles, FALSE, START_TIMEOUT_MS))
        << "the server did not get the first client's request";
    ended.Kill();
    ASSERT_EQ(99u, ended.Wait(END_TIMEOUT_MS));

    const Bytes request = Request(CMD_ECHO, 0, Pattern(60, 11));
    ErrorID nResult = ERR_UNSPECIFIED;
    Bytes reply;
    std::thread next([&] {
        CBufferStream requestStream;
        Fill(requestStream, request);
        CBufferStream replyStream;
        nResult = m_client.Exchange(requestStream, replyStream);
        reply = Contents(replyStream);
    });
    // The server lets go of the first request only once the next client is inside its exchange:
    // it holds the clients' lock from before its request to its reply.
    CMutex clientLock;
    const bool bOpened = clientLock.Open((m_strPrefix + "client_lock").c_str()) == 0;
    EXPECT_TRUE(bOpened);
    auto heldByAnother = [&] {
        const DWORD dwWait = clientLock.Wait(0);
        if (dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED)
            clientLock.Release();
        return dwWait == WAIT_TIMEOUT;
    };
    const bool bInside = bOpened && WaitFor(heldByAnother, START_TIMEOUT_MS);
    EXPECT_TRUE(bInside) << "the next client never took the clients' lock";
    ::SetEvent(m_hGo);
    next.join();
    EXPECT_EQ(0, nResult);
    EXPECT_TRUE(reply == request) << "the next client got " << reply.size() << " bytes, not the echo of its request";
    // The server is still in step: the following exchange is answered as usual.
    Bytes following;
    ASSERT_EQ(0, Round(Request(CMD_REPLY_SIZE, 10), following));
    EXPECT_TRUE(following == Pattern(10, 10));
}

// A client whose exchange outlasts another client's wait for the clients' lock keeps its own reply,
// and the other client's exchange ends with a time-out without writing into the block.
TEST_F(ChannelProcess, AnExchangeOutlastingAnotherClientsLockWaitKeepsItsReplyAndTheOtherWaitEnds)
{
    CEvent held;
    ASSERT_EQ(0, held.Create(true, false, HeldEventName(m_strPrefix).c_str()));
    StartServer("many");
    CChildProcess slow;
    ASSERT_TRUE(slow.Start(BinFolder() + "ChannelTestClient.exe", m_strPrefix + " held"));
    HANDLE handles[2] = {held, slow.Process()};
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForMultipleObjects(2, handles, FALSE, START_TIMEOUT_MS))
        << "the server did not get the slow client's request";

    // The server holds the slow client's request until "go", which comes only once the other
    // client has ended: its wait for the lock must run out.
    CChildProcess other;
    ASSERT_TRUE(other.Start(BinFolder() + "ChannelTestClient.exe", m_strPrefix + " echo 300"));
    const DWORD dwOther = other.Wait(END_TIMEOUT_MS);
    ::SetEvent(m_hGo);
    const DWORD dwSlow = slow.Wait(END_TIMEOUT_MS);
    EXPECT_EQ((DWORD)EXIT_TIMED_OUT, dwOther) << "the other client (259: still waiting)";
    EXPECT_EQ((DWORD)EXIT_PEER_CLOSED, dwSlow) << "the slow client (259: still waiting, 6: a reply not its own)";
    // The server is still in step.
    Bytes reply;
    ASSERT_EQ(0, Round(Request(CMD_REPLY_SIZE, 10), reply));
    EXPECT_TRUE(reply == Pattern(10, 10));
}

// A reply that does not come within the client's limit ends its wait; when it comes later, the
// client's next exchange does not take it for the reply to the next request.
TEST_F(ChannelProcess, AReplyPastTheLimitEndsTheWaitAndIsNotTakenForTheNextReply)
{
    CEvent held;
    ASSERT_EQ(0, held.Create(true, false, HeldEventName(m_strPrefix).c_str()));
    m_client.SetReplyTimeout(200);
    m_client.SetReplyLimit(1000);
    StartServer("many");
    std::atomic<bool> bFirstEnded(false);
    ErrorID nFirst = ERR_UNSPECIFIED;
    std::thread first([&] {
        CBufferStream request;
        Fill(request, Request(CMD_HELD_ECHO, 0, Pattern(40, 5)));
        CBufferStream reply;
        nFirst = m_client.Exchange(request, reply);
        bFirstEnded = true;
    });
    // The server holds the request until "go", given only once the wait has ended.
    const bool bEnded = WaitFor([&] { return bFirstEnded.load(); }, END_TIMEOUT_MS);
    if (!bEnded)
        m_client.Close();
    first.join();
    ASSERT_TRUE(bEnded) << "the wait for a reply that did not come had no end";
    EXPECT_EQ(ErrorFromWin32(ERROR_TIMEOUT), nFirst);
    // The request stayed in the block for the server, which may come to it only now.
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(held, START_TIMEOUT_MS)) << "the server never got the first request";

    ::SetEvent(m_hGo);
    const Bytes request = Request(CMD_ECHO, 0, Pattern(60, 9));
    CBufferStream requestStream;
    Fill(requestStream, request);
    CBufferStream replyStream;
    ASSERT_EQ(0, m_client.Exchange(requestStream, replyStream));
    EXPECT_TRUE(Contents(replyStream) == request)
        << Contents(replyStream).size() << " bytes came back, not the echo of the request";
    EXPECT_EQ(0, m_observer.m_nPeerClosed + m_observer.m_nReopenFailed);
}
