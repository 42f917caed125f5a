#pragma once
// Readers that pass every raw chunk of their source through a transform. Each Process call
// sees exactly one chunk of the source as the writing side produced it (one cipher record).
// The transform's output is collected in memory until it is read.

#include "foundation/BufferStream.h"
#include "foundation/BufferedInStream.h"
#include "foundation/StreamFilter.h"

class CTransformInStream : public CBufferedInStream
{
public:
    CTransformInStream(ISerialStream64In* pSource, uint32_t nChunkSize);

    virtual uint32_t GetChunkSize() = 0;
    virtual ErrorID Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                            bool bFinal, ISerialStream64Out* pOut) = 0;

    // Transforms raw chunks until a chunk of output is there or the source has ended; when the
    // source brings nothing more, the transform gets one empty final call.
    ErrorID ReadBlock(void* pBuffer, Stream64::Size nLength, Stream64::Size* pRead) override;

private:
    ErrorID TransformNextChunk(Stream64::Size nLength);

    CBufferStream m_collected;
    CBuffer m_raw;
    bool m_bSourceEnded;
};

class CFilterInStream : public CTransformInStream
{
public:
    CFilterInStream(ISerialStream64In* pSource, IStreamFilter* pFilter);

    uint32_t GetChunkSize() override;
    ErrorID Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                    bool bFinal, ISerialStream64Out* pOut) override;

private:
    IStreamFilter* m_pFilter;
};
