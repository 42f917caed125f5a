// The channel's blocks, named objects and refusals, seen from inside one process: both ends (or
// one end and a hand-written hostile peer) work on the same named objects.

#include "ChannelTestPeer.h"
#include "SidTexts.h"
#include "foundation/Event.h"
#include "foundation/FileMapping.h"
#include "foundation/SecurityAttributes.h"
#include "tests/support/EventState.h"

#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>

#include <set>
#include <thread>

using namespace ChannelTest;

namespace
{

// "sid:mask" for every entry of the object's access list.
std::vector<std::string> AccessList(HANDLE hObject)
{
    std::vector<std::string> entries;
    PACL pDacl = nullptr;
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    if (::GetSecurityInfo(hObject, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &pDacl, nullptr,
                          &pDescriptor) != ERROR_SUCCESS)
        return {"<unreadable>"};
    for (DWORD i = 0; pDacl != nullptr && i < pDacl->AceCount; ++i)
    {
        void* pAce = nullptr;
        ::GetAce(pDacl, i, &pAce);
        if (static_cast<ACE_HEADER*>(pAce)->AceType != ACCESS_ALLOWED_ACE_TYPE)
        {
            entries.push_back("<not an allow entry>");
            continue;
        }
        ACCESS_ALLOWED_ACE* pAllow = static_cast<ACCESS_ALLOWED_ACE*>(pAce);
        char szMask[16];
        snprintf(szMask, sizeof(szMask), ":%lX", (unsigned long)pAllow->Mask);
        entries.push_back(SidText(&pAllow->SidStart) + szMask);
    }
    ::LocalFree(pDescriptor);
    return entries;
}

// The handle values of this process that a child would inherit.
std::set<uintptr_t> InheritableHandles()
{
    std::set<uintptr_t> handles;
    for (uintptr_t nValue = 4; nValue < 16384; nValue += 4)
    {
        DWORD dwFlags = 0;
        if (::GetHandleInformation((HANDLE)nValue, &dwFlags) && (dwFlags & HANDLE_FLAG_INHERIT))
            handles.insert(nValue);
    }
    return handles;
}

class SharedMemChannel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int s_nCounter = 0;
        m_strPrefix = "VaultkeepTest_SharedMem_" + std::to_string(::GetCurrentProcessId()) + "_" +
                      std::to_string(++s_nCounter) + "_";
        m_server.SetObjectNamePrefix(m_strPrefix);
        m_client.SetObjectNamePrefix(m_strPrefix);
    }

    void OpenBoth()
    {
        ASSERT_EQ(0, m_server.Open(false));
        ASSERT_EQ(0, m_client.Open(true));
        m_hPeerMapping = ::OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, (m_strPrefix + "shared_mem").c_str());
        ASSERT_NE(nullptr, m_hPeerMapping);
        m_pPeerView = static_cast<uint8_t*>(::MapViewOfFile(m_hPeerMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        ASSERT_NE(nullptr, m_pPeerView);
        m_hClientEvent = ::OpenEventA(EVENT_ALL_ACCESS, FALSE, (m_strPrefix + "client_event").c_str());
        ASSERT_NE(nullptr, m_hClientEvent);
    }

    void TearDown() override
    {
        if (m_pPeerView != nullptr)
            ::UnmapViewOfFile(m_pPeerView);
        if (m_hPeerMapping != nullptr)
            ::CloseHandle(m_hPeerMapping);
        if (m_hClientEvent != nullptr)
            ::CloseHandle(m_hClientEvent);
        m_client.Close();
        m_server.Close();
    }

    int32_t PeerWord(size_t nOffset) const
    {
        int32_t nValue;
        memcpy(&nValue, m_pPeerView + nOffset, 4);
        return nValue;
    }

    // Plays a client that writes whatever block it likes, numbers it as a request and signals the
    // server.
    void WriteRawBlock(const std::vector<int32_t>& words, const std::string& strTail = std::string())
    {
        memcpy(m_pPeerView, words.data(), words.size() * 4);
        memcpy(m_pPeerView + words.size() * 4, strTail.data(), strTail.size());
        ::InterlockedIncrement(reinterpret_cast<volatile LONG*>(m_pPeerView + CHANNEL_REQUEST_NUMBER_OFFSET));
        ::SetEvent(m_hClientEvent);
    }

    std::string m_strPrefix;
    CSharedMemChannel m_server;
    CSharedMemChannel m_client;
    HANDLE m_hPeerMapping = nullptr;
    uint8_t* m_pPeerView = nullptr;
    HANDLE m_hClientEvent = nullptr;
};

} // namespace

TEST(SharedMemChannelNames, LargeMessageNamesHaveOneForm)
{
    EXPECT_EQ("shared_mem_0000abcd", MakeLargeMessageName(0xABCD));
    EXPECT_EQ("shared_mem_ffffffff", MakeLargeMessageName(0xFFFFFFFF));
    struct Case { const char* pszName; bool bValid; };
    const Case cases[] = {
        {"shared_mem_0123abcd", true}, {"shared_mem_0123ABCD", true}, {"shared_mem_0123abc", false},
        {"shared_mem_0123abcde", false}, {"shared_mem_0123abcg", false}, {"shared_mem", false},
        {"Global\\shared_mem_1", false}, {"shared_mem_../../x", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bValid, IsLargeMessageName(c.pszName)) << c.pszName;
}

TEST_F(SharedMemChannel, LargestInlinePayloadAndSmallestLargeOneHaveTheirBlocks)
{
    OpenBoth();
    Bytes inlinePayload = Pattern(65532, 7);
    ASSERT_EQ(0, SendBytes(m_client, inlinePayload));
    EXPECT_EQ(65536, PeerWord(0));
    CBufferStream received;
    ASSERT_EQ(0, m_server.Receive(received));
    EXPECT_TRUE(Contents(received) == inlinePayload);

    Bytes largePayload = Pattern(65533, 8);
    ASSERT_EQ(0, SendBytes(m_server, largePayload));
    EXPECT_EQ(31, PeerWord(0));
    EXPECT_EQ(-1, PeerWord(4));
    EXPECT_EQ(19, PeerWord(8));
    std::string strName(reinterpret_cast<const char*>(m_pPeerView + 12), 19);
    EXPECT_TRUE(IsLargeMessageName(strName)) << strName;

    // The sender keeps its large mapping until the receiver has read it.
    HANDLE hLarge = ::OpenFileMappingA(FILE_MAP_READ | READ_CONTROL, FALSE, strName.c_str());
    ASSERT_NE(nullptr, hLarge);
    std::vector<std::string> accessList = AccessList(hLarge);
    uint8_t* pLarge = static_cast<uint8_t*>(::MapViewOfFile(hLarge, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(nullptr, pLarge);
    int32_t nLargeTotal;
    memcpy(&nLargeTotal, pLarge, 4);
    EXPECT_EQ(65537, nLargeTotal);
    ::UnmapViewOfFile(pLarge);
    ::CloseHandle(hLarge);
    EXPECT_EQ(std::vector<std::string>{ProcessUserSidText() + ":F001F"}, accessList);

    CBufferStream reply;
    ASSERT_EQ(0, m_client.Receive(reply));
    EXPECT_TRUE(Contents(reply) == largePayload);
}

TEST_F(SharedMemChannel, ServerObjectsGrantFullAccessToTheRunningAccountOnly)
{
    OpenBoth();
    const std::string strUser = ProcessUserSidText();
    ASSERT_FALSE(strUser.empty());
    for (const char* pszEvent : {"client_event", "server_event"})
    {
        HANDLE hEvent = ::OpenEventA(READ_CONTROL, FALSE, (m_strPrefix + pszEvent).c_str());
        ASSERT_NE(nullptr, hEvent) << pszEvent;
        EXPECT_EQ(std::vector<std::string>{strUser + ":1F0003"}, AccessList(hEvent)) << pszEvent;
        ::CloseHandle(hEvent);
    }
    EXPECT_EQ(std::vector<std::string>{strUser + ":F001F"}, AccessList(m_hPeerMapping));
}

TEST_F(SharedMemChannel, ChannelHandlesAreNeverInheritedByChildProcesses)
{
    std::set<uintptr_t> before = InheritableHandles();
    OpenBoth();
    ASSERT_EQ(0, SendBytes(m_client, Pattern(100000, 3)));
    CBufferStream received;
    ASSERT_EQ(0, m_server.Receive(received));
    ASSERT_EQ(0, SendBytes(m_server, Pattern(100000, 4)));
    EXPECT_EQ(before, InheritableHandles());
}

TEST_F(SharedMemChannel, ServerOpenFailsWhenAnEventCannotBeCreated)
{
    // An object of another kind under the event's name makes the creation fail.
    HANDLE hSquatter = ::CreateMutexA(nullptr, FALSE, (m_strPrefix + "server_event").c_str());
    ASSERT_NE(nullptr, hSquatter);
    EXPECT_NE(0, m_server.Open(false));
    EXPECT_EQ(ERR_NOT_OPEN, SendBytes(m_server, Pattern(10, 1)));
    CBufferStream received;
    EXPECT_EQ(ERR_NOT_OPEN, m_server.Receive(received));
    ::CloseHandle(hSquatter);
    EXPECT_EQ(ERR_FILE_NOT_FOUND, m_client.Open(true)) << "no half-made channel may be left behind";
}

// Someone may have made a mapping under the channel's name first; a block of 64 KB written into a
// smaller one would run past its end.
TEST_F(SharedMemChannel, MappingThatCannotHoldTheLargestBlockIsRefusedByBothSides)
{
    struct Case { const char* pszWhat; DWORD dwProtect; uint64_t nSize; bool bClient; };
    const Case cases[] = {
        {"server, small mapping", PAGE_READWRITE, 4096, false},
        {"server, reserved pages", PAGE_READWRITE | SEC_RESERVE, 0x10000, false},
        {"client, small mapping", PAGE_READWRITE, 4096, true},
        {"client, reserved pages", PAGE_READWRITE | SEC_RESERVE, 0x10000, true},
    };
    for (const Case& c : cases)
    {
        SetUp();
        CFileMapping squatter;
        ASSERT_EQ(0, squatter.Create(c.nSize, (m_strPrefix + "shared_mem").c_str(), nullptr, c.dwProtect));
        CEvent clientEvent, serverEvent;
        if (c.bClient)
        {
            ASSERT_EQ(0, clientEvent.Create(false, false, (m_strPrefix + "client_event").c_str()));
            ASSERT_EQ(0, serverEvent.Create(false, false, (m_strPrefix + "server_event").c_str()));
        }
        CSharedMemChannel& channel = c.bClient ? m_client : m_server;
        ASSERT_EQ(ERR_INVALID_DATA, channel.Open(c.bClient)) << c.pszWhat;
        EXPECT_EQ(ERR_NOT_OPEN, SendBytes(channel, Pattern(CHANNEL_MAX_INLINE_PAYLOAD, 1))) << c.pszWhat;
    }
}

// An event of the channel's name that stays set would make each side read its own block back
// as the peer's, over and over.
TEST_F(SharedMemChannel, EventsThatStaySetAreReadOnlyOnce)
{
    for (const char* pszEvent : {"client_event", "server_event"})
    {
        SetUp();
        CEvent squatter;
        ASSERT_EQ(0, squatter.Create(true, false, (m_strPrefix + pszEvent).c_str()));
        ASSERT_EQ(0, m_server.Open(false)) << pszEvent;
        ASSERT_EQ(0, m_client.Open(true)) << pszEvent;
        ASSERT_EQ(0, SendBytes(m_client, Pattern(40, 1)));
        CBufferStream request;
        ASSERT_EQ(0, m_server.Receive(request));
        EXPECT_TRUE(Contents(request) == Pattern(40, 1));
        ASSERT_EQ(0, SendBytes(m_server, Pattern(50, 2)));
        CBufferStream reply;
        ASSERT_EQ(0, m_client.Receive(reply));
        EXPECT_TRUE(Contents(reply) == Pattern(50, 2));
        EXPECT_EQ((DWORD)WAIT_TIMEOUT, squatter.Wait(0)) << pszEvent << " still set after its block was read";
        m_client.Close();
        m_server.Close();
    }
}

TEST_F(SharedMemChannel, ClientOpenWithoutServerGivesTheWindowsError)
{
    EXPECT_EQ(ERR_FILE_NOT_FOUND, m_client.Open(true));
    EXPECT_EQ(ERR_NOT_OPEN, SendBytes(m_client, Pattern(10, 1)));
}

TEST_F(SharedMemChannel, ServerReadsTheClientsClosingBlockAsAnEmptyRequest)
{
    OpenBoth();
    m_client.Close();
    CBufferStream request;
    EXPECT_EQ(0, m_server.Receive(request));
    EXPECT_EQ(0u, request.GetLength());
    // The next client is served as usual.
    ASSERT_EQ(0, m_client.Open(true));
    ASSERT_EQ(0, SendBytes(m_client, Pattern(20, 5)));
    ASSERT_EQ(0, m_server.Receive(request));
    EXPECT_TRUE(Contents(request) == Pattern(20, 5));
}

// The server closes just after the client looked for its closing block and before the client's
// request goes over that block: the server's closing signal then finds the request in place. The
// client ends as at any announced end, at once when the server has gone, at its next request
// when the server still held the channel; it never waits for an engine that said it was leaving.
TEST_F(SharedMemChannel, AClosingThatTheRequestWroteOverStillEndsTheClientAsAnnounced)
{
    for (bool bGoneBeforeTheClientWakes : {true, false})
    {
        SetUp();
        SCOPED_TRACE(bGoneBeforeTheClientWakes ? "server gone before the client woke" : "server still there");
        CCountingObserver observer;
        m_client.SetObserver(&observer);
        m_client.SetReplyTimeout(200);
        CEvent clientEvent;
        CEvent serverEvent;
        CFileMapping mapping;
        ASSERT_EQ(0, clientEvent.Create(false, false, (m_strPrefix + "client_event").c_str()));
        ASSERT_EQ(0, serverEvent.Create(false, false, (m_strPrefix + "server_event").c_str()));
        ASSERT_EQ(0, mapping.Create(CHANNEL_MAPPING_SIZE, (m_strPrefix + "shared_mem").c_str()));
        CMappedView view;
        ASSERT_EQ(0, view.Map(mapping));
        ASSERT_EQ(0, m_client.Open(true));

        const int32_t closing[] = {12, CHANNEL_CONTROL_BLOCK, CHANNEL_CODE_CLOSING};
        memcpy(view.Bytes(), closing, sizeof(closing));
        const Bytes request = Request(CMD_REPLY_SIZE, 10);
        ASSERT_EQ(0, SendBytes(m_client, request));
        serverEvent.Set();
        if (bGoneBeforeTheClientWakes)
        {
            view.Unmap();
            mapping.Close();
            clientEvent.Close();
            serverEvent.Close();
        }

        CBufferStream reply;
        ErrorID nResult = m_client.Receive(reply);
        if (bGoneBeforeTheClientWakes)
        {
            EXPECT_EQ(ERR_NOT_OPEN, nResult);
            EXPECT_TRUE(Contents(reply).empty()) << "the client read its own request as the reply";
        }
        else
        {
            view.Unmap();
            mapping.Close();
            clientEvent.Close();
            serverEvent.Close();
            EXPECT_EQ(0, SendBytes(m_client, request));
            EXPECT_NE(0, m_client.Receive(reply));
        }
        EXPECT_EQ(1, observer.m_nPeerClosed);
        EXPECT_EQ(0, observer.m_nReopenFailed) << "the server's announced end was taken for a lost server";
        EXPECT_EQ(ERR_NOT_OPEN, SendBytes(m_client, request));
        m_client.SetObserver(nullptr);
        m_client.Close();
    }
}

TEST_F(SharedMemChannel, PayloadShorterThanAWordAfterALargeBlockIsReadInline)
{
    OpenBoth();
    ASSERT_EQ(0, SendBytes(m_client, Pattern(70000, 9)));
    CBufferStream request;
    ASSERT_EQ(0, m_server.Receive(request));
    ASSERT_EQ(-1, PeerWord(4));
    // One byte 0xFF: the word at offset 4 now reads -1 again, completed by the old block.
    ASSERT_EQ(0, SendBytes(m_server, Bytes{0xFF}));
    ASSERT_EQ(-1, PeerWord(4));
    CBufferStream reply;
    ASSERT_EQ(0, m_client.Receive(reply));
    EXPECT_TRUE(Contents(reply) == Bytes{0xFF});
}

TEST_F(SharedMemChannel, BlocksWithLengthsThatDoNotFitAreRefused)
{
    OpenBoth();
    // A real mapping with a proper name but a total far beyond its size.
    const std::string strSmall = MakeLargeMessageName(0x0BAD0000 + ::GetCurrentProcessId() % 0x10000);
    HANDLE hSmall = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, strSmall.c_str());
    ASSERT_NE(nullptr, hSmall);
    void* pSmall = ::MapViewOfFile(hSmall, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    int32_t nHugeTotal = 1 << 24;
    memcpy(pSmall, &nHugeTotal, 4);
    ::UnmapViewOfFile(pSmall);
    // One whose pages are only reserved: even its first word cannot be read.
    const std::string strReserved = MakeLargeMessageName(0x0BAE0000 + ::GetCurrentProcessId() % 0x10000);
    HANDLE hReserved = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_RESERVE, 0, 65536,
                                            strReserved.c_str());
    ASSERT_NE(nullptr, hReserved);

    struct Case { const char* pszWhat; std::vector<int32_t> words; std::string strTail; };
    const Case cases[] = {
        {"total below 4", {3, 0x11}, ""},
        {"negative total", {-8, 0x11}, ""},
        {"total above 65536", {65537, 0x11}, ""},
        {"name length beyond the mapping", {31, -1, 70000}, "shared_mem_00000000"},
        {"negative name length", {31, -1, -5}, "shared_mem_00000000"},
        {"name length not matching the total", {40, -1, 19}, "shared_mem_00000000"},
        {"name of another form", {31, -1, 19}, "Global\\other_object"},
        {"name without hexadecimal digits", {31, -1, 19}, "shared_mem_0000zzzz"},
        {"large total beyond the mapped view", {31, -1, 19}, strSmall},
        {"large mapping without committed pages", {31, -1, 19}, strReserved},
        {"control block of the wrong total", {16, -2, 1, 0}, ""},
    };
    for (const Case& c : cases)
    {
        WriteRawBlock(c.words, c.strTail);
        CBufferStream request;
        EXPECT_EQ(ERR_INVALID_DATA, m_server.Receive(request)) << c.pszWhat;
        EXPECT_EQ(0u, request.GetLength()) << c.pszWhat;
    }
    ::CloseHandle(hSmall);
    ::CloseHandle(hReserved);

    // After all that the channel still carries a proper request.
    ASSERT_EQ(0, SendBytes(m_client, Pattern(30, 6)));
    CBufferStream request;
    ASSERT_EQ(0, m_server.Receive(request));
    EXPECT_TRUE(Contents(request) == Pattern(30, 6));
}

TEST_F(SharedMemChannel, LargeMessageSkipsNamesThatAreAlreadyTaken)
{
    OpenBoth();
    // Hold small mappings under the names of the coming milliseconds, as a peer still holding
    // its own large message of the same tick would. The held names run ahead of the clock by a
    // margin, so that the send falls among them even on a busy machine.
    const DWORD MARGIN_MS = 300;
    std::vector<HANDLE> taken;
    std::set<std::string> takenNames;
    DWORD dwNext = ::GetTickCount();
    DWORD dwSend = 0;
    for (int nAttempt = 0; nAttempt < 5; ++nAttempt)
    {
        while ((int32_t)(dwNext - ::GetTickCount()) < (int32_t)MARGIN_MS && taken.size() < 4000)
        {
            std::string strName = MakeLargeMessageName(dwNext++);
            HANDLE h = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, strName.c_str());
            if (h != nullptr && ::GetLastError() != ERROR_ALREADY_EXISTS)
            {
                taken.push_back(h);
                takenNames.insert(strName);
            }
            else if (h != nullptr)
                ::CloseHandle(h);
        }
        dwSend = ::GetTickCount();
        if ((int32_t)(dwNext - dwSend) > 0)
            break;
    }
    ASSERT_TRUE(takenNames.count(MakeLargeMessageName(dwSend)) == 1) << "the taken names must cover the send";

    Bytes payload = Pattern(1 << 20, 11);
    ASSERT_EQ(0, SendBytes(m_client, payload));
    std::string strName(reinterpret_cast<const char*>(m_pPeerView + 12), 19);
    EXPECT_EQ(0u, takenNames.count(strName)) << strName;
    CBufferStream request;
    ASSERT_EQ(0, m_server.Receive(request));
    EXPECT_TRUE(Contents(request) == payload);
    for (HANDLE h : taken)
        ::CloseHandle(h);
}

// A client that closes signals its closing block. When the server takes that signal up only after
// the next client's request went over the block, it serves the request, and the request's own
// signal is still set once the answer is in the block: it must not make the server read its
// answer back as a request (the first word of an answer names some command).
TEST_F(SharedMemChannel, ASignalThatOutlastedItsBlockDoesNotServeTheServersOwnAnswer)
{
    OpenBoth();
    ASSERT_EQ(0, SendBytes(m_client, Pattern(20, 1)));
    CBufferStream request;
    ASSERT_EQ(0, m_server.Receive(request));
    ::SetEvent(m_hClientEvent);   // the request's signal; the server took up the closing one
    ASSERT_EQ(0, SendBytes(m_server, Pattern(30, 2)));
    CBufferStream reply;
    ASSERT_EQ(0, m_client.Receive(reply));
    ASSERT_TRUE(Contents(reply) == Pattern(30, 2));

    ErrorID nResult = ERR_NOT_OPEN;
    CBufferStream next;
    std::thread server([&] { nResult = m_server.Receive(next); });
    EXPECT_TRUE(WaitForEventTakenUp(m_hClientEvent)) << "the server did not wait for the client";
    ASSERT_EQ(0, SendBytes(m_client, Pattern(40, 3)));
    server.join();
    EXPECT_EQ(0, nResult);
    EXPECT_TRUE(Contents(next) == Pattern(40, 3)) << "the server read back its own answer as a request";
}

TEST_F(SharedMemChannel, CloseFromAnotherThreadEndsAWaitingReceive)
{
    OpenBoth();
    ErrorID nResult = 0;
    std::thread waiter([&] {
        CBufferStream request;
        nResult = m_server.Receive(request);
    });
    ::Sleep(100);
    m_server.Close();
    waiter.join();
    EXPECT_EQ(ERR_NOT_OPEN, nResult);
}

// A client's exchange holds the clients' lock while it waits for its reply; a close from another
// thread still ends the wait at once instead of waiting for the lock.
TEST_F(SharedMemChannel, CloseFromAnotherThreadEndsAClientsWaitingExchange)
{
    OpenBoth();
    ErrorID nResult = 0;
    std::thread waiter([&] {
        CBufferStream request;
        Fill(request, Pattern(10, 3));
        CBufferStream reply;
        nResult = m_client.Exchange(request, reply);
    });
    // The request has arrived: the exchange holds the lock and waits for its reply, which never
    // comes from here.
    CBufferStream request;
    EXPECT_EQ(0, m_server.Receive(request));
    CEvent closed;
    ASSERT_EQ(0, closed.Create(true, false));
    std::thread closer([&] {
        m_client.Close();
        closed.Set();
    });
    const bool bClosed = closed.Wait(30000) == WAIT_OBJECT_0;
    // A close that waits for the exchange's lock is let go by the reply, so the test still ends.
    if (!bClosed)
        SendBytes(m_server, Pattern(10, 4));
    closer.join();
    waiter.join();
    EXPECT_TRUE(bClosed) << "the close waited for the exchange's lock";
    EXPECT_EQ(ERR_NOT_OPEN, nResult);
}

TEST_F(SharedMemChannel, NothingMovesOnAChannelThatIsNotOpen)
{
    CBufferStream stream;
    EXPECT_EQ(ERR_NOT_OPEN, SendBytes(m_client, Pattern(10, 1)));
    EXPECT_EQ(ERR_NOT_OPEN, m_client.Receive(stream));
    EXPECT_EQ(ERR_NOT_OPEN, m_client.SendControl(5));
    EXPECT_EQ(0, m_client.Close());
}
