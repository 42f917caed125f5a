/*
 * Decompresses a zlib stream fed in pieces and writes the result to another stream, one output
 * block at a time. The z_stream keeps its state between Process calls, so pieces must come in
 * order. In strict mode damaged data is an error, and a stream cut short is caught by a final call
 * without input.
 */
#include "foundation/InflateFilter.h"
#include "foundation/Serialization.h"

#include <cstring>

CInflateFilter::CInflateFilter()
    : m_bReady(false), m_bStrict(false), m_bStarted(false), m_bEnded(false), m_nOutputLimit(UINT64_MAX), m_nOutput(0)
{
    // Zeroed allocator fields make zlib use its own default allocation.
    memset(&m_stream, 0, sizeof(m_stream));
    m_bReady = inflateInit_(&m_stream, ZLIB_VERSION, (int)sizeof(z_stream)) == Z_OK;
    m_output.Alloc(OUTPUT_BLOCK);
}

CInflateFilter::~CInflateFilter()
{
    if (m_bReady)
        inflateEnd(&m_stream);
}

ErrorID CInflateFilter::Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                                bool bFinal, ISerialStream64Out* pOut)
{
    *pConsumed = 0;
    // No input at all is no stream: the reader above sees nothing and says so.
    if (nLength == 0)
        return (m_bStrict && bFinal && m_bStarted && !m_bEnded) ? ERR_INVALID_DATA : ERR_OK;
    if (!m_bReady)
        return ErrorFromWin32(ERROR_OUTOFMEMORY);
    if (nLength > UINT32_MAX)
        return ERR_INVALID_ARG;

    m_bStarted = true;
    m_stream.next_in = static_cast<Bytef*>(const_cast<void*>(pInput));
    m_stream.avail_in = (uInt)nLength;
    char* pBlock = m_output.GetWritableData();
    int nStatus;
    do
    {
        m_stream.next_out = reinterpret_cast<Bytef*>(pBlock);
        m_stream.avail_out = OUTPUT_BLOCK;
        nStatus = inflate(&m_stream, Z_SYNC_FLUSH);
        const uint32_t nProduced = OUTPUT_BLOCK - m_stream.avail_out;
        if (nProduced != 0)
        {
            // Compared by subtraction so that no sum can overflow: with a limit of 100 and 90
            // written, 11 more bytes fail.
            if (nProduced > m_nOutputLimit - m_nOutput)
                return ERR_INVALID_DATA;
            m_nOutput += nProduced;
            const ErrorID nResult = WriteBytes(pOut, pBlock, nProduced);
            if (nResult != ERR_OK)
                return nResult;
        }
        // A full output block may leave output inside zlib although all input is used up:
        // drain it, or the end of the data is lost.
    } while (nStatus == Z_OK && (m_stream.avail_in != 0 || m_stream.avail_out == 0));

    // Z_BUF_ERROR only means no progress was possible, as when the last block was exactly full and
    // nothing was left to drain. Outside strict mode a damaged stream still reports its input as
    // consumed.
    if (nStatus == Z_STREAM_END)
        m_bEnded = true;
    else if (m_bStrict && nStatus != Z_OK && nStatus != Z_BUF_ERROR)
        return nStatus == Z_MEM_ERROR ? ErrorFromWin32(ERROR_OUTOFMEMORY) : ERR_INVALID_DATA;
    *pConsumed = nLength;
    return ERR_OK;
}
