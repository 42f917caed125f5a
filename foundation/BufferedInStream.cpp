/*
 * Gathers chunks in m_pending until a request can be met, then serves it from the front and keeps
 * the rest for the next call. The source is not owned and must outlive this object.
 */
#include "foundation/BufferedInStream.h"

#include <cstring>

// A chunk size of 0 becomes 1, since an empty read would look like the end of the data.
CBufferedInStream::CBufferedInStream(ISerialStream64In* pSource, uint32_t nChunkSize)
    : m_nChunkSize(nChunkSize != 0 ? nChunkSize : 1), m_pSource(pSource)
{
    m_chunk.Alloc(m_nChunkSize);
}

ErrorID CBufferedInStream::Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead)
{
    Stream64::Size nLocal = 0;
    Stream64::Size& nRead = pRead ? *pRead : nLocal;
    nRead = 0;
    if (!m_pSource)
        return ERR_NOT_OPEN;

    ErrorID nFailure = ERR_OK;
    // With 4096-byte chunks a request for 5000 reads two, delivers 5000 and keeps 3192.
    while (m_pending.GetLength() < nWanted)
    {
        Stream64::Size nGot = 0;
        const ErrorID nResult = ReadBlock(m_chunk.GetWritableData(), m_nChunkSize, &nGot);
        // Keeps Append within m_chunk if the reported count is too large.
        if (nGot > m_nChunkSize)
            nGot = m_nChunkSize;
        if (nGot != 0)
            m_pending.Append(m_chunk.GetData(), (uint32_t)nGot);
        if (nResult != ERR_OK && nResult != ERR_END_OF_DATA)
        {
            nFailure = nResult;
            break;
        }
        if (nGot == 0)
            break;
    }

    const uint32_t nPending = m_pending.GetLength();
    const uint32_t nDeliver = nWanted < nPending ? (uint32_t)nWanted : nPending;
    if (pBuffer && nDeliver != 0)
        memcpy(pBuffer, m_pending.GetData(), nDeliver);
    m_pending.RemoveHead(nDeliver);
    nRead = nDeliver;
    // Bytes gathered before the failure have already been delivered and counted in nRead.
    if (nFailure != ERR_OK)
        return nFailure;
    return nDeliver == nWanted ? ERR_OK : ERR_END_OF_DATA;
}

ErrorID CBufferedInStream::ReadBlock(void* pBuffer, Stream64::Size nLength, Stream64::Size* pRead)
{
    *pRead = 0;
    return m_pSource->Read(pBuffer, nLength, pRead);
}
