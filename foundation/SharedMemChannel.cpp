#include "foundation/SharedMemChannel.h"

#include "foundation/SecurityAttributes.h"

#include <cstdio>
#include <cstring>

namespace
{

const char* const NAME_MAPPING = "shared_mem";
const char* const NAME_CLIENT_EVENT = "client_event";
const char* const NAME_SERVER_EVENT = "server_event";
const char* const NAME_CLIENT_LOCK = "client_lock";
const char* const LARGE_NAME_HEAD = "shared_mem_";
const size_t LARGE_NAME_LENGTH = 19;
// A payload whose total would not fit the signed 32-bit word of the block.
const uint32_t MAX_LARGE_PAYLOAD = 0x7FFFFFFB;
// Names already taken (the peer may still hold one made in the same millisecond) are skipped;
// this many tries is far beyond what two processes can hold at once.
const DWORD LARGE_NAME_TRIES = 4096;

// Holds the clients' lock for one step. A lock that cannot be made (or waited on) is done without,
// as a lone client does. A lock that another client keeps past the wait is not had: the step then
// leaves the block and the signals alone, as that client's exchange goes on.
class CClientLockHold
{
public:
    CClientLockHold(CMutex* pLock, DWORD dwTimeout)
        : m_pLock(pLock != nullptr && pLock->IsValid() ? pLock : nullptr), m_bHeld(true)
    {
        if (m_pLock == nullptr)
            return;
        const DWORD dwWait = m_pLock->Wait(dwTimeout);
        // Abandoned: a client ended during its exchange; the lock is ours now.
        if (dwWait != WAIT_OBJECT_0 && dwWait != WAIT_ABANDONED)
        {
            m_pLock = nullptr;
            m_bHeld = dwWait != WAIT_TIMEOUT;
        }
    }
    ~CClientLockHold()
    {
        if (m_pLock != nullptr)
            m_pLock->Release();
    }
    CClientLockHold(const CClientLockHold&) = delete;
    CClientLockHold& operator=(const CClientLockHold&) = delete;

    // False when another client's exchange kept the lock for the whole wait.
    bool Held() const { return m_bHeld; }

private:
    CMutex* m_pLock;
    bool m_bHeld;
};

int32_t ReadWord(const uint8_t* pView, size_t nOffset)
{
    int32_t nValue;
    memcpy(&nValue, pView + nOffset, sizeof(nValue));
    return nValue;
}

void WriteWord(uint8_t* pView, size_t nOffset, int32_t nValue)
{
    memcpy(pView + nOffset, &nValue, sizeof(nValue));
}

// Reads exactly nSize bytes of the message; a stream that delivers fewer fails the send.
ErrorID ReadMessage(ISerialStream64RandomIn& message, uint8_t* pTarget, uint32_t nSize)
{
    Stream64::Size nRead = 0;
    ErrorID nResult = message.Read(pTarget, nSize, &nRead);
    if (nResult != 0 && !(nResult == ERR_END_OF_DATA && nRead == nSize))
        return nResult;
    return nRead == nSize ? 0 : ERR_SHORT_TRANSFER;
}

// FNV-1a over a block of the mapping; a total outside the mapping has no block to hash.
uint64_t BlockHash(const uint8_t* pView, uint32_t nTotal)
{
    if (nTotal > CHANNEL_MAPPING_SIZE)
        return 0;
    uint64_t nHash = 0xcbf29ce484222325ull;
    for (uint32_t i = 0; i < nTotal; ++i)
        nHash = (nHash ^ pView[i]) * 0x100000001b3ull;
    return nHash;
}

ErrorID WritePayload(ISerialStream64RandomOut& out, const uint8_t* pData, uint32_t nSize)
{
    Stream64::Size nWritten = 0;
    ErrorID nResult = out.Write(pData, nSize, &nWritten);
    if (nResult != 0)
        return nResult;
    return nWritten == nSize ? 0 : ERR_SHORT_TRANSFER;
}

// The 8-byte payload of a control block. Close sends one, so it must not allocate or throw.
class CControlPayload : public ISerialStream64RandomIn
{
public:
    explicit CControlPayload(int32_t nCode) : m_nPosition(0)
    {
        WriteWord(m_bytes, 0, CHANNEL_CONTROL_BLOCK);
        WriteWord(m_bytes, 4, nCode);
    }
    ErrorID Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead) override
    {
        Stream64::Size nCount = sizeof(m_bytes) - m_nPosition;
        if (nWanted < nCount)
            nCount = nWanted;
        memcpy(pBuffer, m_bytes + m_nPosition, (size_t)nCount);
        m_nPosition += (uint32_t)nCount;
        *pRead = nCount;
        return nCount == nWanted ? 0 : ERR_END_OF_DATA;
    }
    ErrorID GetSize(Stream64::Size& nSize) override
    {
        nSize = sizeof(m_bytes);
        return 0;
    }
    ErrorID GetPosition(Stream64::Size& nPosition) override
    {
        nPosition = m_nPosition;
        return 0;
    }
    ErrorID Seek(Stream64::Offset, uint32_t) override { return ERR_NOT_SUPPORTED; }

private:
    uint8_t m_bytes[8];
    uint32_t m_nPosition;
};

} // namespace

std::string MakeLargeMessageName(DWORD dwTick)
{
    char szName[32];
    snprintf(szName, sizeof(szName), "shared_mem_%08lx", (unsigned long)dwTick);
    return szName;
}

bool IsLargeMessageName(const std::string& strName)
{
    if (strName.size() != LARGE_NAME_LENGTH || strName.compare(0, strlen(LARGE_NAME_HEAD), LARGE_NAME_HEAD) != 0)
        return false;
    for (size_t i = strlen(LARGE_NAME_HEAD); i < strName.size(); ++i)
    {
        char c = strName[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

CSharedMemChannel::CSharedMemChannel()
    : m_bClient(false), m_pObserver(nullptr), m_bClosed(false), m_dwReplyTimeout(CHANNEL_REPLY_TIMEOUT_MS),
      m_dwReplyLimit(CHANNEL_REPLY_LIMIT_MS), m_dwLockTimeout(CHANNEL_CLIENT_LOCK_TIMEOUT_MS), m_nSentTotal(0),
      m_nSentHash(0), m_bSignalWithoutReply(false), m_nRequestNumber(0), m_bAwaitingReply(false), m_nServedNumber(0)
{
}

CSharedMemChannel::~CSharedMemChannel()
{
    Close();
}

ErrorID CSharedMemChannel::Open(bool bClient)
{
    // An open resets both events: not while another client waits for its reply.
    if (bClient)
        OpenClientLock();
    CClientLockHold hold(bClient ? &m_clientLock : nullptr, m_dwLockTimeout);
    CCritSecLock lock(m_lock);
    UnmapMain();
    m_bClosed = false;
    ErrorID nResult = m_abortEvent.Create(true, false);
    if (nResult != 0)
        return nResult;
    m_bClient = bClient;

    nResult = bClient ? OpenClientObjects() : CreateServerObjects();
    if (nResult != 0)
        return nResult;
    // A signal left from an earlier conversation must not pass for the answer to this one. While
    // another client's exchange goes on, the signals are that client's: the numbers of the requests
    // keep an earlier answer from passing for this client's.
    if (bClient && hold.Held())
    {
        m_clientEvent.Reset();
        m_serverEvent.Reset();
    }
    if (bClient)
    {
        m_bSignalWithoutReply = false;
        m_bAwaitingReply = false;
    }

    nResult = MapMain();
    if (nResult != 0)
    {
        Close();
        return nResult;
    }
    // Mappings outlive a server while a client holds them: the last answer in the block is not a
    // request, one that came after it is.
    if (!bClient && IsNumbered())
        m_nServedNumber = *NumberWord(CHANNEL_ANSWERED_NUMBER_OFFSET);
    return 0;
}

ErrorID CSharedMemChannel::MapMain()
{
    ErrorID nResult = m_view.Map(m_mapping);
    // A mapping made by someone else under the name may be smaller than the largest block or
    // have no committed pages; writing a block into it would run past its end.
    if (nResult == 0 && m_view.GetSize() < CHANNEL_MAPPING_SIZE)
    {
        m_view.Unmap();
        nResult = ERR_INVALID_DATA;
    }
    return nResult;
}

ErrorID CSharedMemChannel::OpenClientObjects()
{
    ErrorID nResult = m_clientEvent.Open(ObjectName(NAME_CLIENT_EVENT).c_str());
    if (nResult == 0)
        nResult = m_serverEvent.Open(ObjectName(NAME_SERVER_EVENT).c_str());
    if (nResult == 0)
        nResult = m_mapping.Open(ObjectName(NAME_MAPPING).c_str());
    return nResult;
}

// A failure leaves the client without the lock, as a lone client needs none.
ErrorID CSharedMemChannel::OpenClientLock()
{
    const std::string strName = ObjectName(NAME_CLIENT_LOCK);
    if (m_clientLock.IsValid() && strName == m_strClientLockName)
        return 0;
    CSecurityAttributes attributes;
    ErrorID nResult = m_clientLock.Create(
        strName.c_str(), false,
        BuildProcessUserAttributes(attributes, MUTEX_ALL_ACCESS) ? attributes.Get() : nullptr);
    m_strClientLockName = nResult == 0 ? strName : std::string();
    return nResult;
}

// Lets go of the named objects and takes them again, leaving the block and the signals as they
// are. The objects outlive this side only while the server (or another client) holds them, so a
// failure says that the server has gone.
ErrorID CSharedMemChannel::Reattach()
{
    UnmapMain();
    m_mapping.Close();
    m_clientEvent.Close();
    m_serverEvent.Close();
    ErrorID nResult = OpenClientObjects();
    if (nResult == 0)
        nResult = MapMain();
    return nResult;
}

ErrorID CSharedMemChannel::CreateServerObjects()
{
    CSecurityAttributes eventAttributes;
    CSecurityAttributes mappingAttributes;
    SECURITY_ATTRIBUTES* pEventAttributes =
        BuildProcessUserAttributes(eventAttributes, EVENT_ALL_ACCESS) ? eventAttributes.Get() : nullptr;
    SECURITY_ATTRIBUTES* pMappingAttributes =
        BuildProcessUserAttributes(mappingAttributes, FILE_MAP_ALL_ACCESS) ? mappingAttributes.Get() : nullptr;

    // A server without its events would fail every receive at once: refuse to open instead.
    ErrorID nResult = m_clientEvent.Create(false, false, ObjectName(NAME_CLIENT_EVENT).c_str(), pEventAttributes);
    if (nResult == 0)
        nResult = m_serverEvent.Create(false, false, ObjectName(NAME_SERVER_EVENT).c_str(), pEventAttributes);
    if (nResult == 0)
        nResult = m_mapping.Create(CHANNEL_NUMBERED_MAPPING_SIZE, ObjectName(NAME_MAPPING).c_str(), pMappingAttributes);
    if (nResult != 0)
    {
        m_clientEvent.Close();
        m_serverEvent.Close();
        m_mapping.Close();
    }
    return nResult;
}

ErrorID CSharedMemChannel::Close()
{
    // A Receive that waits on another thread ends first: its exchange may hold the clients' lock.
    bool bClientOpen = false;
    {
        CCritSecLock lock(m_lock);
        m_bClosed = true;
        if (m_abortEvent.IsValid())
            m_abortEvent.Set();
        bClientOpen = m_bClient && m_view.IsMapped();
    }
    // The closing block goes over the block: not while another client waits for its reply.
    CClientLockHold hold(bClientOpen ? &m_clientLock : nullptr, m_dwLockTimeout);
    CCritSecLock lock(m_lock);
    if (m_view.IsMapped() && hold.Held())
        SendControl(CHANNEL_CODE_CLOSING);
    UnmapMain();
    m_mapping.Close();
    m_clientEvent.Close();
    m_serverEvent.Close();
    m_largeSent.Release();
    return 0;
}

void CSharedMemChannel::UnmapMain()
{
    m_view.Unmap();
}

ErrorID CSharedMemChannel::SendControl(int32_t nCode)
{
    CControlPayload payload(nCode);
    return Send(payload);
}

ErrorID CSharedMemChannel::Send(ISerialStream64RandomIn& message)
{
    bool bRequest = false;
    {
        CCritSecLock lock(m_lock);
        bRequest = m_bClient && !m_bClosed;
    }
    if (bRequest)
    {
        ErrorID nResult = AwaitTurn();
        if (nResult != 0)
            return nResult;
    }
    CCritSecLock lock(m_lock);
    if (!m_view.IsMapped())
        return ERR_NOT_OPEN;
    if (m_bClient && !m_bClosed && PeerClosed())
    {
        NotifyClosed(true);
        return 1;
    }
    // A client wrote a request after the one this answers (it stopped waiting for its turn): the
    // answer would go over that request, and nobody waits for it any more.
    if (!m_bClient && !m_bClosed && IsNumbered() && *NumberWord(CHANNEL_REQUEST_NUMBER_OFFSET) != m_nServedNumber)
        return 0;

    Stream64::Size nSize = 0;
    ErrorID nResult = message.GetSize(nSize);
    if (nResult != 0)
        return nResult;
    if (nSize > MAX_LARGE_PAYLOAD)
        return ERR_INVALID_ARG;

    if (nSize <= CHANNEL_MAX_INLINE_PAYLOAD)
        nResult = WriteInline(message, (uint32_t)nSize);
    else
    {
        nResult = WriteLarge(message, (uint32_t)nSize);
        if (nResult == 0)
        {
            const std::string& strName = m_largeSent.GetName();
            WriteWord(View(), 0, (int32_t)(strName.size() + 12));
            WriteWord(View(), 4, CHANNEL_LARGE_BLOCK);
            WriteWord(View(), 8, (int32_t)strName.size());
            memcpy(View() + 12, strName.data(), strName.size());
        }
    }
    if (nResult != 0)
        return nResult;

    if (m_bClient && !m_bClosed)
    {
        RememberSentBlock();
        if (IsNumbered())
        {
            m_nRequestNumber = ::InterlockedIncrement(NumberWord(CHANNEL_REQUEST_NUMBER_OFFSET));
            m_bAwaitingReply = true;
        }
    }
    else if (!m_bClient && IsNumbered())
        *NumberWord(CHANNEL_ANSWERED_NUMBER_OFFSET) = m_nServedNumber;
    (m_bClient ? m_clientEvent : m_serverEvent).Set();
    return 0;
}

// The server answers one request at a time, in the block that holds it. A request written while
// it still works on an earlier one (of a client that ended during its exchange, or that stopped
// waiting for the clients' lock) would go under that answer, and the answer would be read as its
// own. So a client writes only once the last request written is answered; the answer, which is
// not its own, is thrown away. A request that no server will answer (its client ended before it
// signalled) holds the next client up no longer than the clients' lock would.
ErrorID CSharedMemChannel::AwaitTurn()
{
    const DWORD dwStart = ::GetTickCount();
    for (;;)
    {
        HANDLE handles[2];
        {
            CCritSecLock lock(m_lock);
            if (!m_view.IsMapped())
                return ERR_NOT_OPEN;
            if (!IsNumbered() ||
                *NumberWord(CHANNEL_REQUEST_NUMBER_OFFSET) == *NumberWord(CHANNEL_ANSWERED_NUMBER_OFFSET) ||
                ::GetTickCount() - dwStart >= m_dwLockTimeout)
                return 0;
            handles[0] = m_abortEvent;
            handles[1] = m_serverEvent;
        }
        const DWORD dwWait = ::WaitForMultipleObjects(2, handles, FALSE, m_dwReplyTimeout);
        CCritSecLock lock(m_lock);
        if (!m_view.IsMapped())
            return ERR_NOT_OPEN;
        if (dwWait == WAIT_OBJECT_0 + 1)
        {
            ::ResetEvent(handles[1]);
            if (HoldsClosingBlock())
            {
                Close();
                NotifyClosed(true);
                return 1;
            }
        }
        else if (dwWait == WAIT_TIMEOUT)
        {
            // The server may have gone without its closing block.
            ErrorID nResult = Reattach();
            if (nResult != 0)
            {
                Close();
                NotifyClosed(false);
                return nResult;
            }
        }
        else
            return ERR_NOT_OPEN;
    }
}

// A block that answers another client's request: its client has gone (or stopped waiting); the
// answer to this client's request comes later.
bool CSharedMemChannel::IsForeignAnswer() const
{
    return m_bAwaitingReply && IsNumbered() && *NumberWord(CHANNEL_ANSWERED_NUMBER_OFFSET) != m_nRequestNumber &&
           !HoldsClosingBlock();
}

// Server: a client's signal can outlast its block. A client that closes signals its closing block;
// when the server takes the signal up only after the next client's request went over that block,
// it serves the request, and the request's own signal then finds the server's answer in the block.
// Served as a request, an answer would run as whatever command its first word names. The closing
// block carries no number, and reading it twice does nothing.
bool CSharedMemChannel::HoldsNewRequest() const
{
    return !IsNumbered() || *NumberWord(CHANNEL_REQUEST_NUMBER_OFFSET) != m_nServedNumber || HoldsClosingBlock();
}

void CSharedMemChannel::RememberSentBlock()
{
    m_nSentTotal = ReadWord(View(), 0);
    m_nSentHash = BlockHash(View(), (uint32_t)m_nSentTotal);
}

// The server writes its block before it signals. When the client's request is still there, the
// server echoed it, or it wrote its block before the request went over it: its closing block,
// when it closed between the client's look for that block and the request.
bool CSharedMemChannel::HoldsSentBlock() const
{
    return ReadWord(View(), 0) == m_nSentTotal && BlockHash(View(), (uint32_t)m_nSentTotal) == m_nSentHash;
}

ErrorID CSharedMemChannel::WriteInline(ISerialStream64RandomIn& message, uint32_t nSize)
{
    WriteWord(View(), 0, (int32_t)(nSize + 4));
    return ReadMessage(message, View() + 4, nSize);
}

// The mapping of the previous large message is written again when the new one fits: the peer
// has read and released it before it answered, and fresh pages cost far more than the copy.
ErrorID CSharedMemChannel::WriteLarge(ISerialStream64RandomIn& message, uint32_t nSize)
{
    if (!m_largeSent.IsOpen() || m_largeSent.GetViewSize() < (size_t)nSize + 4)
    {
        m_largeSent.Release();
        ErrorID nResult = CreateLargeMapping(nSize + 4);
        if (nResult != 0)
            return nResult;
    }
    WriteWord(m_largeSent.GetView(), 0, (int32_t)(nSize + 4));
    ErrorID nResult = ReadMessage(message, m_largeSent.GetView() + 4, nSize);
    if (nResult != 0)
        m_largeSent.Release();
    return nResult;
}

// A name formed from the tick count may still be held by the peer (a message of the same
// millisecond); opening that older, smaller mapping would let the write run past its end.
ErrorID CSharedMemChannel::CreateLargeMapping(uint32_t nSize)
{
    DWORD dwTick = ::GetTickCount();
    for (DWORD i = 0; i < LARGE_NAME_TRIES; ++i)
    {
        ErrorID nResult = m_largeSent.Open(nSize, MakeLargeMessageName(dwTick + i), false);
        if (nResult != ErrorFromWin32(ERROR_ALREADY_EXISTS))
            return nResult;
    }
    return ErrorFromWin32(ERROR_ALREADY_EXISTS);
}

ErrorID CLargeMessageMapping::Open(uint32_t nSize, const std::string& strName, bool bOpen)
{
    Release();
    ErrorID nResult;
    if (bOpen)
        nResult = m_mapping.Open(strName.c_str());
    else
    {
        // The same one-account access list as the main mapping, and never inherited.
        CSecurityAttributes attributes;
        SECURITY_ATTRIBUTES* pAttributes =
            BuildProcessUserAttributes(attributes, FILE_MAP_ALL_ACCESS) ? attributes.Get() : nullptr;
        nResult = m_mapping.Create(nSize, strName.c_str(), pAttributes);
        if (nResult == 0 && m_mapping.AlreadyExisted())
        {
            m_mapping.Close();
            return ErrorFromWin32(ERROR_ALREADY_EXISTS);
        }
    }
    if (nResult == 0)
        nResult = m_view.Map(m_mapping);
    if (nResult != 0)
    {
        m_mapping.Close();
        return nResult;
    }
    m_strName = strName;
    return 0;
}

void CLargeMessageMapping::Release()
{
    m_view.Unmap();
    m_mapping.Close();
    m_strName.clear();
}

ErrorID CSharedMemChannel::ReadLarge(ISerialStream64RandomOut& out, const std::string& strName)
{
    CLargeMessageMapping large;
    ErrorID nResult = large.Open(0, strName, true);
    if (nResult != 0)
        return nResult;
    if (large.GetViewSize() < 4)
        return ERR_INVALID_DATA;
    int32_t nTotal = ReadWord(large.GetView(), 0);
    if (nTotal < 4 || (size_t)nTotal > large.GetViewSize())
        return ERR_INVALID_DATA;
    return WritePayload(out, large.GetView() + 4, (uint32_t)nTotal - 4);
}

// A client goes ahead only with the clients' lock: without it, its request would go over another
// client's request or answer, and both would wait on the one signal of the server.
ErrorID CSharedMemChannel::Exchange(ISerialStream64RandomIn& request, ISerialStream64RandomOut& reply)
{
    CClientLockHold hold(m_bClient ? &m_clientLock : nullptr, m_dwLockTimeout);
    if (!hold.Held())
        return ErrorFromWin32(ERROR_TIMEOUT);
    ErrorID nResult = Send(request);
    if (nResult != 0)
        return nResult;
    return Receive(reply);
}

ErrorID CSharedMemChannel::Receive(ISerialStream64RandomOut& out)
{
    const DWORD dwStart = ::GetTickCount();
    for (;;)
    {
        ErrorID nResult = WaitForPeer(dwStart);
        if (nResult != 0)
            return nResult;

        CCritSecLock lock(m_lock);
        if (!m_view.IsMapped())
            return ERR_NOT_OPEN;
        if (!m_bClient)
        {
            if (!HoldsNewRequest())
                continue;
            if (IsNumbered())
                m_nServedNumber = *NumberWord(CHANNEL_REQUEST_NUMBER_OFFSET);
            return ReadBlock(out);
        }
        m_bSignalWithoutReply = HoldsSentBlock();
        // A server that has gone by now gave its closing signal; one still there echoed, or (with
        // another request's number) signalled an earlier answer before this request went over it.
        if (m_bSignalWithoutReply && Reattach() != 0)
        {
            Close();
            NotifyClosed(true);
            return ERR_NOT_OPEN;
        }
        if (IsForeignAnswer())
            continue;
        m_bAwaitingReply = false;
        return ReadBlock(out);
    }
}

// Waits for the peer's signal. A client whose request is still unread looks for the server at
// each short wait; one whose reply is late by the reply time-out checks that the server is still
// there (AfterLateReply) and waits again, up to its limit from dwStart. A reply that has not come
// by then ends the wait with ERROR_TIMEOUT and leaves the block as it is: the server may still be
// at work on the request, and the next request waits for that answer (AwaitTurn).
ErrorID CSharedMemChannel::WaitForPeer(DWORD dwStart)
{
    bool bBlockChangedBefore = false;
    DWORD dwLateSince = dwStart;
    for (;;)
    {
        HANDLE handles[2];
        {
            CCritSecLock lock(m_lock);
            if (!m_view.IsMapped())
                return ERR_NOT_OPEN;
            handles[0] = m_abortEvent;
            handles[1] = m_bClient ? m_serverEvent : m_clientEvent;
        }
        const DWORD dwWait =
            ::WaitForMultipleObjects(2, handles, FALSE, m_bClient ? NextServerCheck(dwStart) : INFINITE);
        if (dwWait == WAIT_OBJECT_0 + 1)
        {
            // Our own events reset themselves; an event of that name that someone made to stay
            // set would make this side read its own block back as the peer's.
            ::ResetEvent(handles[1]);
            return 0;
        }
        if (dwWait != WAIT_TIMEOUT || !m_bClient)
            return ERR_NOT_OPEN;
        if (::GetTickCount() - dwStart >= m_dwReplyLimit)
            return ErrorFromWin32(ERROR_TIMEOUT);
        if (::GetTickCount() - dwLateSince < m_dwReplyTimeout)
        {
            ErrorID nResult = CheckServerWhileUnread();
            if (nResult != 0)
                return nResult;
            continue;
        }
        dwLateSince = ::GetTickCount();
        ErrorID nResult = AfterLateReply(bBlockChangedBefore);
        if (nResult != 0)
            return nResult;
    }
}

// A server killed while the request waits to be read leaves no closing block: the client looks for
// its objects at each short wait and hears of its end at once, not after the reply time-out.
ErrorID CSharedMemChannel::CheckServerWhileUnread()
{
    CCritSecLock lock(m_lock);
    if (!m_view.IsMapped())
        return ERR_NOT_OPEN;
    if (!HoldsSentBlock())
        return 0;
    ErrorID nResult = Reattach();
    if (nResult != 0)
    {
        Close();
        NotifyClosed(m_bSignalWithoutReply);
    }
    return nResult;
}

// One wait of the client: the reply time-out, or what is left of the limit when that is less.
DWORD CSharedMemChannel::NextReplyWait(DWORD dwStart) const
{
    const DWORD dwElapsed = ::GetTickCount() - dwStart;
    const DWORD dwLeft = dwElapsed < m_dwReplyLimit ? m_dwReplyLimit - dwElapsed : 0;
    return dwLeft < m_dwReplyTimeout ? dwLeft : m_dwReplyTimeout;
}

// One wait of the client for its reply, up to its next look for the server.
DWORD CSharedMemChannel::NextServerCheck(DWORD dwStart) const
{
    const DWORD dwWait = NextReplyWait(dwStart);
    return dwWait < CHANNEL_SERVER_CHECK_MS ? dwWait : CHANNEL_SERVER_CHECK_MS;
}

// While the request is still in the block, the server has not answered it; it may not even have
// read it yet (it is busy with the one before). A close would write the closing block over the
// request and lose it, so the block stays: only the named objects are taken again, which fails
// when the server has gone. A block that changed without a signal may be an answer whose signal
// is on its way: it gets one more wait. After that the channel is closed and opened again, which
// tells a server that lost the conversation to answer the closing block.
ErrorID CSharedMemChannel::AfterLateReply(bool& bBlockChangedBefore)
{
    {
        CCritSecLock lock(m_lock);
        if (!m_view.IsMapped())
            return ERR_NOT_OPEN;
        if (HoldsSentBlock())
        {
            bBlockChangedBefore = false;
            ErrorID nResult = Reattach();
            if (nResult != 0)
            {
                Close();
                NotifyClosed(m_bSignalWithoutReply);
            }
            return nResult;
        }
        if (!bBlockChangedBefore)
        {
            bBlockChangedBefore = true;
            return 0;
        }
    }
    const bool bSignalWithoutReply = m_bSignalWithoutReply;
    const bool bAwaitingReply = m_bAwaitingReply;
    Close();
    ErrorID nResult = Open(true);
    if (nResult != 0)
        NotifyClosed(bSignalWithoutReply);
    // The conversation goes on: the answer to the request keeps its number.
    m_bAwaitingReply = bAwaitingReply;
    return nResult;
}

// The peer's lengths are checked before they are followed: a broken or hostile block is
// refused with ERR_INVALID_DATA instead of reading past the mapping.
ErrorID CSharedMemChannel::ReadBlock(ISerialStream64RandomOut& out)
{
    int32_t nTotal = ReadWord(View(), 0);
    if (nTotal < 4 || nTotal > (int32_t)CHANNEL_MAPPING_SIZE)
        return ERR_INVALID_DATA;

    // A payload shorter than 4 bytes leaves stale bytes in the kind word: it is inline.
    int32_t nKind = nTotal >= 8 ? ReadWord(View(), 4) : 0;
    if (nKind == CHANNEL_LARGE_BLOCK)
    {
        int32_t nNameLength = ReadWord(View(), 8);
        if (nNameLength != (int32_t)LARGE_NAME_LENGTH || nTotal != nNameLength + 12)
            return ERR_INVALID_DATA;
        std::string strName(reinterpret_cast<const char*>(View() + 12), (size_t)nNameLength);
        if (!IsLargeMessageName(strName))
            return ERR_INVALID_DATA;
        return ReadLarge(out, strName);
    }
    if (nKind == CHANNEL_CONTROL_BLOCK)
    {
        if (nTotal != 12)
            return ERR_INVALID_DATA;
        return ReadControlBlock(ReadWord(View(), 8));
    }
    return WritePayload(out, View() + 4, (uint32_t)nTotal - 4);
}

ErrorID CSharedMemChannel::ReadControlBlock(int32_t nCode)
{
    if (nCode != CHANNEL_CODE_CLOSING)
        return nCode;
    if (m_bClient)
    {
        Close();
        NotifyClosed(true);
        return ERR_NOT_OPEN;
    }
    // The client has gone; the server reads this as an empty request and waits for the next. A
    // signal of a client that connected since stays set: its request came after the closing block.
    m_serverEvent.Reset();
    return 0;
}

bool CSharedMemChannel::HoldsClosingBlock() const
{
    return ReadWord(View(), 0) == 12 && ReadWord(View(), 4) == CHANNEL_CONTROL_BLOCK &&
           ReadWord(View(), 8) == CHANNEL_CODE_CLOSING;
}

bool CSharedMemChannel::PeerClosed()
{
    CCritSecLock lock(m_lock);
    if (!m_view.IsMapped() || m_serverEvent.Wait(0) != WAIT_OBJECT_0)
        return false;
    if (HoldsClosingBlock())
    {
        Close();
        return true;
    }
    m_serverEvent.Reset();
    return false;
}

void CSharedMemChannel::NotifyClosed(bool bPeerClosed)
{
    if (m_bClient && m_pObserver != nullptr)
        m_pObserver->OnChannelClosed(bPeerClosed);
}
