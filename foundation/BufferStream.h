#pragma once
// A random-access stream in memory. Writing appends to the bytes; reading moves a read position.
// The bytes are a CBuffer, so a message can be handed on without copying.

#include "foundation/Buffer.h"
#include "foundation/Streams.h"

class CBufferStream : public CBuffer, public ISerialStream64
{
public:
    CBufferStream() : m_nPosition(0) {}
    // Reads the bytes of an existing buffer from the start, sharing them.
    explicit CBufferStream(const CBuffer& buffer) : CBuffer(buffer), m_nPosition(0) {}

    ErrorID Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead) override;
    ErrorID Write(const void* pData, Stream64::Size nSize, Stream64::Size* pWritten) override;
    ErrorID GetSize(Stream64::Size& nSize) override;
    ErrorID GetPosition(Stream64::Size& nPosition) override;
    // A target before the start or past the end is refused; the end itself is allowed.
    ErrorID Seek(Stream64::Offset nOffset, uint32_t nOrigin) override;
    ErrorID SetSize(Stream64::Size nSize) override;

private:
    uint32_t m_nPosition;
};
