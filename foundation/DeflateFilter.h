#pragma once
// Compression filters over zlib's deflate and inflate. Every non-final block is sync-flushed,
// so each block's compressed form can be expanded without waiting for the next one.

#include "foundation/Buffer.h"
#include "foundation/StreamFilter.h"

#include <zlib.h>

class CDeflateFilter : public IStreamFilter
{
public:
    // Sized so that an ordinary configuration passes in a single final call.
    static const uint32_t CHUNK_SIZE = 9 * 65536 - 12;
    static const uint32_t OUTPUT_BLOCK = 65536;

    CDeflateFilter();
    ~CDeflateFilter() override;

    CDeflateFilter(const CDeflateFilter&) = delete;
    CDeflateFilter& operator=(const CDeflateFilter&) = delete;

    uint32_t GetChunkSize() override { return CHUNK_SIZE; }
    ErrorID Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                    bool bFinal, ISerialStream64Out* pOut) override;

private:
    z_stream m_stream;
    bool m_bReady;
    CBuffer m_output;
};
