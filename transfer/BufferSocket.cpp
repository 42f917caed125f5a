#include "transfer/BufferSocket.h"
#include "foundation/Tracer.h"

#include <algorithm>

namespace
{
// A connection that ended where the data cannot end (inside a TLS record).
const ErrorID ERR_CONNECTION_CUT = ErrorFromWin32(WSAECONNABORTED);
}

CBufferSocket::CBufferSocket(CBaseSocketPtr pHandler)
    : m_nTimeout(DefaultTimeoutSeconds), m_nReadLimit(MaxBuffered), m_bFilled(false)
{
    SetHandler(pHandler);
}

void CBufferSocket::SetTimeout(int nSeconds)
{
    m_nTimeout = nSeconds;
    CBaseSocket::SetTimeout(nSeconds);
}

ErrorID CBufferSocket::Read(CBuffer& buf)
{
    ErrorID nResult = ReadImpl(buf);
    if (nResult != ERR_OK)
        close();
    return nResult;
}

ErrorID CBufferSocket::Write(const CBuffer& buf, uint32_t n)
{
    ErrorID nResult = WriteImpl(buf, n);
    if (nResult != ERR_OK)
        close();
    return nResult;
}

ErrorID CBufferSocket::Drain()
{
    unsigned nAvailable = 0;
    ErrorID nResult = get_available(&nAvailable);
    if (nResult != ERR_OK || nAvailable == 0)
        return nResult;
    CBuffer scratch;
    return Read(scratch);
}

ErrorID CBufferSocket::ReadImpl(CBuffer& buf)
{
    CBaseSocket* pHandler = Handler();
    // A plain socket is asked to receive at once: its receive waits for the peer itself, and
    // what is there already (bytes, the peer's end, an error) costs one call where a look before
    // it cost up to four more. Each call is a round trip to the system on some systems (wine),
    // and a listing or a small download waits for them at its end, while the server holds its
    // reply until we close. It is asked for MaxChunk, and a shorter receive took all that was
    // waiting; a full one looks for more. Never for all the room below a large read limit:
    // under wine a receive costs with the room it is given, however few bytes come (about 12 ms
    // for a megabyte against 0.1 ms for 64 KB). Only after a Read that filled its buffer, as a
    // large download flows, is more sure to wait: one look then sizes one receive for all of it.
    const bool bTakesAll = pHandler->ReceiveTakesAllWaiting();
    unsigned nAvailable = 0;
    ErrorID nResult = ERR_OK;
    const bool bFlowing = m_bFilled;
    m_bFilled = false;
    if (bTakesAll && bFlowing)
        get_available(&nAvailable);
    else if (!bTakesAll)
    {
        nResult = wait(m_nTimeout, &nAvailable);
        if (nResult != ERR_OK && nResult != ERR_PEER_CLOSED)
            return nResult;
        // Nothing readable means the peer closed: one small receive confirms it.
        if (nAvailable == 0)
            nAvailable = 1024;
    }
    uint32_t nChunk = ChunkFor(buf, bTakesAll ? RoomToAsk(nAvailable) : nAvailable);
    bool bEndSeen = false;
    for (;;)
    {
        if (buf.GetLength() > m_nReadLimit)
            return Filled();
        uint32_t nLength = buf.GetLength();
        buf.Resize(nLength + nChunk);
        int nReceived = pHandler->recv(buf.GetWritableData() + nLength, (int)nChunk);
        buf.Resize(nLength + (nReceived > 0 ? (uint32_t)nReceived : 0));
        if (nReceived == 0)
            return ERR_PEER_CLOSED;
        if (nReceived == -2)
        {
            // The TLS layer took bytes but has no plain text yet. A failing wait keeps its
            // own code: a time-out or a broken connection is not a clean end of data. Nor is
            // the plain connection's end, which only the TLS layer can judge: ended inside a
            // record or without the peer's close_notify, the data was cut short. It is asked
            // once more, and must then give its verdict.
            nResult = wait(m_nTimeout, &nAvailable);
            if (nResult == ERR_PEER_CLOSED && !bEndSeen)
            {
                bEndSeen = true;
                continue;
            }
            if (nResult != ERR_OK)
                return nResult == ERR_PEER_CLOSED ? ERR_CONNECTION_CUT : nResult;
        }
        else if (nReceived < 0)
            return LastSocketErrorID();
        else if (bTakesAll && (uint32_t)nReceived < nChunk)
            return ERR_OK;
        // A full buffer ends the read whatever is waiting; asking costs a system call.
        if (buf.GetLength() > m_nReadLimit)
            return Filled();
        nAvailable = 0;
        get_available(&nAvailable);
        if (nAvailable == 0)
            return ERR_OK;
        nChunk = ChunkFor(buf, bTakesAll ? RoomToAsk(nAvailable) : nAvailable);
    }
}

ErrorID CBufferSocket::Filled()
{
    m_bFilled = true;
    return ERR_OK;
}

uint32_t CBufferSocket::RoomToAsk(unsigned nAvailable)
{
    const uint32_t nLeast = MaxChunk;
    return nAvailable > nLeast ? (uint32_t)nAvailable : nLeast;
}

uint32_t CBufferSocket::ChunkFor(const CBuffer& buf, unsigned nAvailable) const
{
    // Each receive is a round trip to the system's socket layer under some systems (wine's
    // costs as much as copying a megabyte), so what is waiting is taken in one receive, as far
    // as the read limit allows.
    const uint32_t nRoom = m_nReadLimit > buf.GetLength() ? m_nReadLimit - buf.GetLength() : 0;
    return std::min<uint32_t>(nAvailable, std::max<uint32_t>(nRoom, MaxChunk));
}

ErrorID CBufferSocket::WriteImpl(const CBuffer& buf, uint32_t n)
{
    // Never more than the buffer holds, whatever the caller asked.
    uint32_t nTotal = (n == 0 || n > buf.GetLength()) ? buf.GetLength() : n;
    const char* pData = buf.GetData();
    uint32_t nSent = 0;
    while (nSent < nTotal)
    {
        int nCount = Handler()->send(pData + nSent, (int)(nTotal - nSent));
        if (nCount < 0)
            return LastSocketErrorID();
        if (nCount == 0)
            return ERR_PEER_CLOSED;
        nSent += (uint32_t)nCount;
    }
    return ERR_OK;
}

ErrorID CBufferSocket::accept(CBaseSocket* pSocket, int nTimeout)
{
    TRACED_OPERATION("ErrorID CBufferSocket::accept(CBaseSocket* pSocket, int nTimeout)");
    ErrorID nResult = wait(nTimeout, nullptr);
    // A listening socket with a connection waiting is readable without data.
    if (nResult != ERR_OK && nResult != ERR_PEER_CLOSED)
        return nResult;
    return CBaseSocket::accept(pSocket);
}
