/*
 * Serves reads from a memory buffer that is refilled by passing source data through Process.
 * ReadBlock repeats TransformNextChunk until enough unread output is there or the source has
 * ended, since one input chunk may yield little or no output. CFilterInStream supplies Process by
 * forwarding to its filter.
 */
#include "foundation/TransformInStream.h"

CTransformInStream::CTransformInStream(ISerialStream64In* pSource, uint32_t nChunkSize)
    : CBufferedInStream(pSource, nChunkSize), m_bSourceEnded(false)
{
    m_raw.Alloc(m_nChunkSize);
}

ErrorID CTransformInStream::TransformNextChunk(Stream64::Size nLength)
{
    // Output already read is dropped, so memory follows the unread output, not the whole data.
    Stream64::Size nPosition = 0;
    m_collected.GetPosition(nPosition);
    if (nPosition != 0)
    {
        m_collected.RemoveHead((uint32_t)nPosition);
        m_collected.Seek(0, 0);
    }

    Stream64::Size nGot = 0;
    ErrorID nResult = m_pSource->Read(m_raw.GetWritableData(), nLength, &nGot);
    // The end-of-data code may come with bytes, which still have to be transformed; only a read of
    // 0 bytes counts as the end.
    if (nResult != ERR_OK && nResult != ERR_END_OF_DATA)
        return nResult;
    if (nGot > nLength)
        nGot = nLength;
    Stream64::Size nConsumed = 0;
    if (nGot == 0)
    {
        m_bSourceEnded = true;
        return Process(nullptr, 0, &nConsumed, true, &m_collected);
    }
    return Process(m_raw.GetData(), nGot, &nConsumed, false, &m_collected);
}

ErrorID CTransformInStream::ReadBlock(void* pBuffer, Stream64::Size nLength, Stream64::Size* pRead)
{
    *pRead = 0;
    // This limit also keeps the raw read within m_raw, which holds one chunk.
    if (nLength > m_nChunkSize)
        nLength = m_nChunkSize;
    for (;;)
    {
        Stream64::Size nSize = 0, nPosition = 0;
        m_collected.GetSize(nSize);
        m_collected.GetPosition(nPosition);
        // After the end, what is left is handed out even if it is short, and the final Process
        // call is not repeated.
        if (nSize - nPosition >= nLength || m_bSourceEnded)
            break;
        const ErrorID nResult = TransformNextChunk(nLength);
        if (nResult != ERR_OK)
            return nResult;
    }
    return m_collected.Read(pBuffer, nLength, pRead);
}

CFilterInStream::CFilterInStream(ISerialStream64In* pSource, IStreamFilter* pFilter)
    : CTransformInStream(pSource, pFilter ? pFilter->GetChunkSize() : 1), m_pFilter(pFilter)
{
}

uint32_t CFilterInStream::GetChunkSize()
{
    return m_pFilter ? m_pFilter->GetChunkSize() : 1;
}

ErrorID CFilterInStream::Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                                 bool bFinal, ISerialStream64Out* pOut)
{
    *pConsumed = 0;
    if (!m_pFilter)
        return ERR_NOT_OPEN;
    return m_pFilter->Process(pInput, nLength, pConsumed, bFinal, pOut);
}
