/*
 * Runs input through one zlib stream and appends the compressed bytes to the caller's buffer.
 * Begin must succeed before Compress; an entry is a series of Compress calls, the last with
 * bFinish, and Begin is needed again before the next.
 */
#include "engine/RawDeflater.h"

#include <zlib.h>

namespace
{
// Zip readers expect raw deflate data; the memory level is zlib's default one.
const int RAW_WINDOW_BITS = -MAX_WBITS;
const int DEFAULT_MEMORY_LEVEL = 8;
const size_t OUTPUT_STEP = 0x10000;
}

struct CRawDeflater::Stream
{
    z_stream zs = {};
    bool bReady = false;
};

CRawDeflater::CRawDeflater() : m_pStream(new Stream)
{
}

CRawDeflater::~CRawDeflater()
{
    if (m_pStream->bReady)
        deflateEnd(&m_pStream->zs);
}

bool CRawDeflater::Begin()
{
    // Later entries reuse the allocated state; a failed first set-up leaves bReady false, so the
    // next call tries it again.
    if (m_pStream->bReady)
        return deflateReset(&m_pStream->zs) == Z_OK;
    m_pStream->bReady = deflateInit2(&m_pStream->zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, RAW_WINDOW_BITS,
                                     DEFAULT_MEMORY_LEVEL, Z_DEFAULT_STRATEGY) == Z_OK;
    return m_pStream->bReady;
}

bool CRawDeflater::Compress(const void* pInput, size_t nInput, bool bFinish, std::vector<char>& output)
{
    z_stream& zs = m_pStream->zs;
    if (!m_pStream->bReady)
        return false;
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(pInput));
    zs.avail_in = (uInt)nInput;
    for (;;)
    {
        const size_t nBefore = output.size();
        output.resize(nBefore + OUTPUT_STEP);
        zs.next_out = reinterpret_cast<Bytef*>(&output[nBefore]);
        zs.avail_out = (uInt)OUTPUT_STEP;
        const int nResult = deflate(&zs, bFinish ? Z_FINISH : Z_NO_FLUSH);
        // Cuts off the unused part: with 65536 bytes offered and 60000 left over, 5536 stay.
        output.resize(nBefore + OUTPUT_STEP - zs.avail_out);
        if (nResult == Z_STREAM_END)
            return true;
        // Z_BUF_ERROR only means that this call could make no progress, as with empty input, and
        // does not damage the stream.
        if (nResult != Z_OK && nResult != Z_BUF_ERROR)
            return false;
        // Without finishing, deflate is done with this input once it left room in the output.
        if (!bFinish && zs.avail_in == 0 && zs.avail_out != 0)
            return true;
    }
}
