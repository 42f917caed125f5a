#pragma once
// CBufferedInStream: reads its source a whole chunk at a time and serves reads from the bytes
// it holds. The end of the data is a chunk that brings nothing: a short chunk in the middle
// (a transforming stage often gives less than it was asked for) is not the end.

#include "foundation/Buffer.h"
#include "foundation/Streams.h"

class CBufferedInStream : public ISerialStream64In
{
public:
    CBufferedInStream(ISerialStream64In* pSource, uint32_t nChunkSize);

    CBufferedInStream(const CBufferedInStream&) = delete;
    CBufferedInStream& operator=(const CBufferedInStream&) = delete;

    // A null buffer skips the bytes.
    ErrorID Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead) override;
    // Reads up to nLength bytes of the source into pBuffer.
    virtual ErrorID ReadBlock(void* pBuffer, Stream64::Size nLength, Stream64::Size* pRead);

    uint32_t GetChunkSize() const { return m_nChunkSize; }

protected:
    CBuffer m_pending;
    CBuffer m_chunk;
    uint32_t m_nChunkSize;
    ISerialStream64In* m_pSource;
};
