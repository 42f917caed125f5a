#include "foundation/TransformOutStream.h"

CTransformOutStream::CTransformOutStream(ISerialStream64Out* pTarget, uint32_t nChunkSize)
    : CBufferedOutStream(pTarget, nChunkSize)
{
}

ErrorID CTransformOutStream::PassOn()
{
    const uint32_t nLength = m_scratch.GetLength();
    if (nLength == 0)
        return ERR_OK;
    Stream64::Size nWritten = 0;
    ErrorID nResult = m_pTarget->Write(m_scratch.GetData(), nLength, &nWritten);
    if (nResult == ERR_OK && nWritten < nLength)
        nResult = ERR_SHORT_TRANSFER;
    return nResult;
}

ErrorID CTransformOutStream::WriteBlock(const void* pBlock, Stream64::Size nLength, bool bFinal, Stream64::Size* pCount)
{
    *pCount = 0;
    if (!m_pTarget)
        return ERR_NOT_OPEN;
    m_scratch.Resize(0);
    Stream64::Size nConsumed = 0;
    ErrorID nResult = Process(pBlock, nLength, &nConsumed, bFinal, &m_scratch);
    if (nResult == ERR_OK)
        nResult = PassOn();
    // A failed block stays pending.
    if (nResult == ERR_OK)
        *pCount = nConsumed;
    return nResult;
}

ErrorID CTransformOutStream::Flush(Stream64::Size* pCount, bool bFinal)
{
    if (!bFinal || m_pending.GetLength() != 0)
        return CBufferedOutStream::Flush(pCount, bFinal);

    // Data that ended on a chunk boundary: the transform still has to close its output.
    Stream64::Size nLocal = 0;
    Stream64::Size& nCount = pCount ? *pCount : nLocal;
    nCount = 0;
    if (!m_pTarget)
        return ERR_NOT_OPEN;
    m_scratch.Resize(0);
    Stream64::Size nConsumed = 0;
    const ErrorID nResult = Process(nullptr, 0, &nConsumed, true, &m_scratch);
    return nResult != ERR_OK ? nResult : PassOn();
}

CFilterOutStream::CFilterOutStream(ISerialStream64Out* pTarget, IStreamFilter* pFilter)
    : CTransformOutStream(pTarget, pFilter ? pFilter->GetChunkSize() : 1), m_pFilter(pFilter)
{
}

// A destructor may run while an exception unwinds the chain: what finishing throws now (an
// allocation that fails) can only be dropped, like the result of a finish nobody asked for.
CFilterOutStream::~CFilterOutStream()
{
    try
    {
        Finish();
    }
    catch (...)
    {
    }
}

uint32_t CFilterOutStream::GetChunkSize()
{
    return m_pFilter ? m_pFilter->GetChunkSize() : 1;
}

ErrorID CFilterOutStream::Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                                  bool bFinal, ISerialStream64Out* pOut)
{
    *pConsumed = 0;
    if (!m_pFilter)
        return ERR_NOT_OPEN;
    return m_pFilter->Process(pInput, nLength, pConsumed, bFinal, pOut);
}
