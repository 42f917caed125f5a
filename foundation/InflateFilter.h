#pragma once
// Expands what a deflate filter wrote. Damaged data does not fail the filter: its output ends
// early, and the record reader above it sees a short read.

#include "foundation/Buffer.h"
#include "foundation/StreamFilter.h"

#include <zlib.h>

class CInflateFilter : public IStreamFilter
{
public:
    static const uint32_t CHUNK_SIZE = 65536;
    static const uint32_t OUTPUT_BLOCK = 65536;

    CInflateFilter();
    ~CInflateFilter() override;

    CInflateFilter(const CInflateFilter&) = delete;
    CInflateFilter& operator=(const CInflateFilter&) = delete;

    uint32_t GetChunkSize() override { return CHUNK_SIZE; }
    ErrorID Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                    bool bFinal, ISerialStream64Out* pOut) override;

private:
    z_stream m_stream;
    bool m_bReady;
    CBuffer m_output;
};
