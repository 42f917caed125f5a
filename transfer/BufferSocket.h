#pragma once
// CBufferSocket: a connection on a plain or TLS handler socket that reads into and writes
// from CBuffer objects with a time-out. A failed Read or Write closes the connection.

#include "transfer/BaseSocket.h"
#include "foundation/Buffer.h"

#include <cstdint>

class CBufferSocket : public CBaseSocket
{
public:
    explicit CBufferSocket(CBaseSocketPtr pHandler);

    // Appends what arrives (one wait, then what is readable at once) to buf.
    ErrorID Read(CBuffer& buf);
    // The first n bytes of buf, all of it when n is 0.
    ErrorID Write(const CBuffer& buf, uint32_t n = 0);
    // Throws away what is readable now, if anything.
    ErrorID Drain();

    ErrorID ReadImpl(CBuffer& buf);
    ErrorID WriteImpl(const CBuffer& buf, uint32_t n);

    using CBaseSocket::accept;
    // Waits up to nTimeout seconds for a connection, then accepts it into pSocket.
    ErrorID accept(CBaseSocket* pSocket, int nTimeout);

    int GetTimeout() const { return m_nTimeout; }
    // The time-out of every wait of the connection: its reads here and its handler's sends.
    void SetTimeout(int nSeconds) override;
    // How much one Read may gather before it returns (MaxBuffered unless set): a bulk data
    // connection takes more per Read, so fewer waits and file writes go with each megabyte.
    void SetReadLimit(uint32_t nLimit) { m_nReadLimit = nLimit; }

    // Winsock costs tens of microseconds per receive under some systems, so one receive takes
    // what is waiting up to the room below the read limit, or MaxChunk where that is more; a
    // Read stops taking more once the buffer holds over its limit (MaxBuffered by default).
    static const uint32_t MaxChunk = 0x10000;
    static const uint32_t MaxBuffered = 0x10000;

private:
    // The size of the next receive: what is waiting, up to the room left below the read limit
    // (never less than MaxChunk, so a Read holds at most the limit plus MaxChunk).
    uint32_t ChunkFor(const CBuffer& buf, unsigned nAvailable) const;
    // What a receive that takes all that is waiting is asked for: what is waiting, and no less
    // than MaxChunk, so that a shorter receive proves that it took everything.
    static uint32_t RoomToAsk(unsigned nAvailable);

    // A Read that ends with its buffer full: the next one finds more waiting.
    ErrorID Filled();

    int m_nTimeout;
    uint32_t m_nReadLimit;
    // The last Read ended because its buffer was full, not because nothing more was waiting.
    bool m_bFilled;
};
