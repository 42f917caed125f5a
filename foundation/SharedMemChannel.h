#pragma once
// The request channel between the user's program (client) and the engine (server): one named
// 64 KB mapping and two named auto-reset events, one message in flight at a time. Clients take a
// named lock for each exchange, open and close, so that two programs on the channel never go over
// each other's messages, nor wait on the one signal of the server together. A client that does not
// get the lock in time does not go ahead, and every wait of a client has an end.
//
// Blocks at offset 0 of the mapping, 32-bit little-endian words:
//   inline:  total (payload + 4), payload
//   large:   total (name length + 12), -1, name length, name of a "shared_mem_%08x" mapping
//            that holds: total (payload + 4), payload
//   control: 12, -2, code (1 = the writing side closes; anything else is an ErrorID)
//
// Past the 64 KB of the block, the server's mapping holds two more words that number the
// requests: at 0x10000 the number of the last request a client wrote, at 0x10004 the number of
// the request that the server's last block answers. A client writes a request only once the one
// before it is answered, and takes as its reply only the block that answers its own number: a
// client that ended during its exchange leaves an answer that nobody else reads as theirs, and no
// request goes under an answer to an earlier one. The server reads a block only when it holds a
// request it has not read yet (or a closing block): a signal that outlasted its block never has
// the server serve its own answer. A mapping of the plain 64 KB has no numbers;
// the channel then works as before them.
//
// The names are plain, so anyone may have made objects under them first. A mapping smaller than
// 64 KB (or one whose pages are only reserved) is refused at open; an event that does not reset
// itself is reset by the side that wakes on it, so a signal is read once either way.

#include "foundation/ChannelObserver.h"
#include "foundation/CritSec.h"
#include "foundation/ErrorID.h"
#include "foundation/Event.h"
#include "foundation/FileMapping.h"
#include "foundation/Mutex.h"
#include "foundation/Streams.h"

#include <windows.h>

#include <cstdint>
#include <string>

const uint32_t CHANNEL_MAPPING_SIZE = 0x10000;
const uint32_t CHANNEL_REQUEST_NUMBER_OFFSET = CHANNEL_MAPPING_SIZE;
const uint32_t CHANNEL_ANSWERED_NUMBER_OFFSET = CHANNEL_MAPPING_SIZE + 4;
const uint32_t CHANNEL_NUMBERED_MAPPING_SIZE = CHANNEL_MAPPING_SIZE + 8;
const uint32_t CHANNEL_MAX_INLINE_PAYLOAD = 0xFFFC;
const int32_t CHANNEL_LARGE_BLOCK = -1;
const int32_t CHANNEL_CONTROL_BLOCK = -2;
const int32_t CHANNEL_CODE_CLOSING = 1;
const DWORD CHANNEL_REPLY_TIMEOUT_MS = 5000;
// How often a client whose request is still unread looks whether the server is still there.
const DWORD CHANNEL_SERVER_CHECK_MS = 200;
// How long a client waits for another program's exchange to end; its own exchange then fails with
// ERROR_TIMEOUT, and an open or a close leaves the block and the signals to that exchange.
const DWORD CHANNEL_CLIENT_LOCK_TIMEOUT_MS = 30000;
// How long a client waits for the reply to its request, the server's checks and reopenings
// included, before its receive fails with ERROR_TIMEOUT. Shorter than the lock's wait, so that a
// client waiting for the lock gets it once an exchange has run out.
const DWORD CHANNEL_REPLY_LIMIT_MS = 25000;

// "shared_mem_" followed by the tick count as eight lower-case hexadecimal digits.
std::string MakeLargeMessageName(DWORD dwTick);
// Whether a name read from a peer's block has exactly that form.
bool IsLargeMessageName(const std::string& strName);

// The named mapping of one large message, with its view.
class CLargeMessageMapping
{
public:
    CLargeMessageMapping() {}
    CLargeMessageMapping(const CLargeMessageMapping&) = delete;
    CLargeMessageMapping& operator=(const CLargeMessageMapping&) = delete;

    // bOpen: open the peer's mapping; otherwise create one of nSize bytes, refusing a name that
    // exists already.
    ErrorID Open(uint32_t nSize, const std::string& strName, bool bOpen);
    void Release();

    bool IsOpen() const { return m_view.IsMapped(); }
    uint8_t* GetView() const { return m_view.Bytes(); }
    // The bytes that can be read from the view's start: its committed pages.
    size_t GetViewSize() const { return m_view.GetSize(); }
    const std::string& GetName() const { return m_strName; }

private:
    // Declared first, so the view goes before the mapping.
    CFileMapping m_mapping;
    CMappedView m_view;
    std::string m_strName;
};

class CSharedMemChannel
{
public:
    CSharedMemChannel();
    // Closes the channel, which leaves the closing block for the peer.
    ~CSharedMemChannel();
    CSharedMemChannel(const CSharedMemChannel&) = delete;
    CSharedMemChannel& operator=(const CSharedMemChannel&) = delete;

    ErrorID Open(bool bClient);
    // Always 0. The one call that may come from another thread: it ends a waiting Receive.
    ErrorID Close();
    // 1 (nothing sent) when a client finds that the server has closed.
    ErrorID Send(ISerialStream64RandomIn& message);
    ErrorID SendControl(int32_t nCode);
    ErrorID Receive(ISerialStream64RandomOut& out);
    // Client: Send, then Receive of the reply, while no other client on the channel sends, opens
    // or closes. The block holds one message: a second program's request would go over this one
    // and its reply to the wrong side.
    ErrorID Exchange(ISerialStream64RandomIn& request, ISerialStream64RandomOut& reply);
    // Client, before it sends: true when the server left its closing block (the channel is then
    // closed); a stale reply is thrown away.
    bool PeerClosed();

    void SetObserver(IChannelObserver* pObserver) { m_pObserver = pObserver; }
    IChannelObserver* GetObserver() const { return m_pObserver; }
    // Tests shorten the client's waits and keep parallel channels apart; the engine and the
    // user's program keep the defaults (the constants above, the plain names).
    void SetReplyTimeout(DWORD dwMilliseconds) { m_dwReplyTimeout = dwMilliseconds; }
    void SetReplyLimit(DWORD dwMilliseconds) { m_dwReplyLimit = dwMilliseconds; }
    void SetClientLockTimeout(DWORD dwMilliseconds) { m_dwLockTimeout = dwMilliseconds; }
    void SetObjectNamePrefix(const std::string& strPrefix) { m_strNamePrefix = strPrefix; }

private:
    ErrorID OpenClientObjects();
    ErrorID OpenClientLock();
    ErrorID CreateServerObjects();
    ErrorID MapMain();
    ErrorID Reattach();
    void RememberSentBlock();
    bool HoldsSentBlock() const;
    ErrorID WaitForPeer(DWORD dwStart);
    ErrorID CheckServerWhileUnread();
    DWORD NextReplyWait(DWORD dwStart) const;
    DWORD NextServerCheck(DWORD dwStart) const;
    ErrorID AwaitTurn();
    bool IsNumbered() const { return m_view.GetSize() >= CHANNEL_NUMBERED_MAPPING_SIZE; }
    volatile LONG* NumberWord(uint32_t nOffset) const { return reinterpret_cast<volatile LONG*>(View() + nOffset); }
    bool IsForeignAnswer() const;
    bool HoldsNewRequest() const;
    ErrorID AfterLateReply(bool& bBlockChangedBefore);
    ErrorID ReadBlock(ISerialStream64RandomOut& out);
    ErrorID ReadControlBlock(int32_t nCode);
    bool HoldsClosingBlock() const;
    ErrorID WriteInline(ISerialStream64RandomIn& message, uint32_t nSize);
    ErrorID CreateLargeMapping(uint32_t nSize);
    ErrorID WriteLarge(ISerialStream64RandomIn& message, uint32_t nSize);
    ErrorID ReadLarge(ISerialStream64RandomOut& out, const std::string& strName);
    void UnmapMain();
    void NotifyClosed(bool bPeerClosed);
    std::string ObjectName(const char* pszName) const { return m_strNamePrefix + pszName; }

    uint8_t* View() const { return m_view.Bytes(); }

    bool m_bClient;
    CFileMapping m_mapping;
    CMappedView m_view;
    CEvent m_clientEvent;
    CEvent m_serverEvent;
    // The last large message this side sent; used again for the next one that fits.
    CLargeMessageMapping m_largeSent;
    CEvent m_abortEvent;
    // Client: the named lock all clients of the channel take for an exchange, an open and a
    // close. Kept from the first open to the destruction: a close inside an exchange (a late
    // reply) must still release it.
    CMutex m_clientLock;
    IChannelObserver* m_pObserver;
    bool m_bClosed;
    DWORD m_dwReplyTimeout;
    DWORD m_dwReplyLimit;
    DWORD m_dwLockTimeout;
    std::string m_strNamePrefix;
    std::string m_strClientLockName;
    // Client: the length and hash of the last request's block, and whether the last signal of the
    // server left that block in place.
    int32_t m_nSentTotal;
    uint64_t m_nSentHash;
    bool m_bSignalWithoutReply;
    // Client: the number of its last request, and whether its answer is still to come. Server: the
    // number of the request it read last, which its next block answers.
    LONG m_nRequestNumber;
    bool m_bAwaitingReply;
    LONG m_nServedNumber;
    // Keeps a Close from another thread out of a send or a reading receive.
    CCritSec m_lock;
};
