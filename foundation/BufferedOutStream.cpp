#include "foundation/BufferedOutStream.h"

CBufferedOutStream::CBufferedOutStream(ISerialStream64Out* pTarget, uint32_t nThreshold)
    : m_nThreshold(nThreshold != 0 ? nThreshold : 1), m_pTarget(pTarget),
      m_nFirstError(ERR_OK), m_bFinished(false)
{
}

CBufferedOutStream::~CBufferedOutStream()
{
    // A derived writer that transforms its blocks has finished in its own destructor already.
    if (!m_bFinished)
    {
        m_bFinished = true;
        Stream64::Size nCount = 0;
        try
        {
            if (m_nFirstError == ERR_OK)
                CBufferedOutStream::Flush(&nCount, true);
        }
        catch (...)
        {
            // Unwinding may already be under way; the result of this finish is dropped anyway.
        }
    }
}

ErrorID CBufferedOutStream::Remember(ErrorID nResult)
{
    if (m_nFirstError == ERR_OK)
        m_nFirstError = nResult;
    return nResult;
}

ErrorID CBufferedOutStream::Write(const void* pData, Stream64::Size nSize, Stream64::Size* pWritten)
{
    Stream64::Size nLocal = 0;
    Stream64::Size& nWritten = pWritten ? *pWritten : nLocal;
    nWritten = 0;
    if (!m_pTarget || m_bFinished)
        return ERR_NOT_OPEN;
    // After a failure the blocks behind it would land in the wrong place: stay failed.
    if (m_nFirstError != ERR_OK)
        return m_nFirstError;
    if (nSize > UINT32_MAX - m_pending.GetLength() || (pData == nullptr && nSize != 0))
        return ERR_INVALID_ARG;

    m_pending.Append(pData, (uint32_t)nSize);
    while (m_pending.GetLength() >= m_nThreshold)
    {
        const ErrorID nResult = Flush(&nWritten, false);
        if (nResult != ERR_OK)
            return Remember(nResult);
    }
    nWritten = nSize;
    return ERR_OK;
}

ErrorID CBufferedOutStream::Flush(Stream64::Size* pCount, bool bAll)
{
    Stream64::Size nLocal = 0;
    Stream64::Size& nCount = pCount ? *pCount : nLocal;
    nCount = 0;
    while (m_pending.GetLength() != 0)
    {
        const uint32_t nPending = m_pending.GetLength();
        if (!bAll && nPending < m_nThreshold)
            break;
        const uint32_t nBlock = nPending < m_nThreshold ? nPending : m_nThreshold;
        // Only the very last block of the data is final.
        const bool bFinal = bAll && nBlock == nPending;
        Stream64::Size nBlockCount = 0;
        const ErrorID nResult = WriteBlock(m_pending.GetData(), nBlock, bFinal, &nBlockCount);
        if (nBlockCount > nBlock)
            nBlockCount = nBlock;
        nCount += nBlockCount;
        m_pending.RemoveHead((uint32_t)nBlockCount);
        if (nResult != ERR_OK)
            return Remember(nResult);
        // A target that takes nothing yet says success would be offered the block forever.
        if (nBlockCount == 0)
            return Remember(ERR_SHORT_TRANSFER);
    }
    return ERR_OK;
}

ErrorID CBufferedOutStream::WriteBlock(const void* pBlock, Stream64::Size nLength, bool /*bFinal*/, Stream64::Size* pCount)
{
    *pCount = 0;
    if (!m_pTarget)
        return ERR_NOT_OPEN;
    return m_pTarget->Write(pBlock, nLength, pCount);
}

ErrorID CBufferedOutStream::Finish()
{
    if (m_bFinished)
        return m_nFirstError;
    if (!m_pTarget)
        return ERR_NOT_OPEN;
    if (m_nFirstError == ERR_OK)
    {
        Stream64::Size nCount = 0;
        Remember(Flush(&nCount, true));
    }
    m_bFinished = true;
    return m_nFirstError;
}
