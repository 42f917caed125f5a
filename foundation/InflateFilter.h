#pragma once
// Expands what a deflate filter wrote. By default damaged data does not fail the filter: its
// output ends early, and the record reader above it sees a short read. A reader of outside input
// makes it strict (zlib's data and check errors, and a stream that never ends, fail the read)
// and gives it a ceiling, since a few hundred bytes can expand a million-fold through two stages.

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

    // Strict: a zlib data or check error, or input that ends before the stream's end, gives
    // ERR_INVALID_DATA (no input at all is left to the reader above).
    void SetStrict(bool bStrict) { m_bStrict = bStrict; }
    // More output than this in all gives ERR_INVALID_DATA before the excess is written.
    void SetOutputLimit(uint64_t nLimit) { m_nOutputLimit = nLimit; }
    bool StreamEnded() const { return m_bEnded; }

    uint32_t GetChunkSize() override { return CHUNK_SIZE; }
    ErrorID Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                    bool bFinal, ISerialStream64Out* pOut) override;

private:
    z_stream m_stream;
    bool m_bReady;
    bool m_bStrict;
    bool m_bStarted;
    bool m_bEnded;
    uint64_t m_nOutputLimit;
    uint64_t m_nOutput;
    CBuffer m_output;
};
