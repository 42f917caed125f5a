/*
 * Compresses its input through one zlib stream that lasts as long as the filter, passing the
 * result on through a reused output block. A call reports its whole input as consumed, or nothing
 * when it fails.
 */
#include "foundation/DeflateFilter.h"
#include "foundation/Serialization.h"

#include <cstring>

CDeflateFilter::CDeflateFilter()
{
    // Zeroed allocator fields make zlib use its own memory functions.
    memset(&m_stream, 0, sizeof(m_stream));
    m_bReady = deflateInit_(&m_stream, Z_DEFAULT_COMPRESSION, ZLIB_VERSION, (int)sizeof(z_stream)) == Z_OK;
    m_output.Alloc(OUTPUT_BLOCK);
}

CDeflateFilter::~CDeflateFilter()
{
    if (m_bReady)
        deflateEnd(&m_stream);
}

ErrorID CDeflateFilter::Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                                bool bFinal, ISerialStream64Out* pOut)
{
    *pConsumed = 0;
    // Without a compression state nothing could be compressed: saying success would lose it all.
    if (!m_bReady)
        return ErrorFromWin32(ERROR_OUTOFMEMORY);
    if (nLength > UINT32_MAX)
        return ERR_INVALID_ARG;

    m_stream.next_in = static_cast<Bytef*>(const_cast<void*>(pInput));
    m_stream.avail_in = (uInt)nLength;
    // A sync flush brings out everything given so far but keeps the stream open; finishing also
    // writes the end and the check value.
    const int nFlush = bFinal ? Z_FINISH : Z_SYNC_FLUSH;
    char* pBlock = m_output.GetWritableData();
    do
    {
        m_stream.next_out = reinterpret_cast<Bytef*>(pBlock);
        // A block filled to the end may mean more output is waiting, so the loop runs until some
        // room is left.
        m_stream.avail_out = OUTPUT_BLOCK;
        // Z_BUF_ERROR only says that this call had nothing left to do.
        if (deflate(&m_stream, nFlush) == Z_STREAM_ERROR)
            return ERR_UNEXPECTED;
        const uint32_t nProduced = OUTPUT_BLOCK - m_stream.avail_out;
        if (nProduced != 0)
        {
            const ErrorID nResult = WriteBytes(pOut, pBlock, nProduced);
            if (nResult != ERR_OK)
                return nResult;
        }
    } while (m_stream.avail_out == 0);

    *pConsumed = nLength;
    return ERR_OK;
}
