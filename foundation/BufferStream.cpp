/*
 * Joins a byte buffer to a separate read position. Read and Seek move that position, while Write
 * adds at the end and leaves it alone, so written bytes can be read back without seeking.
 */
#include "foundation/BufferStream.h"

#include <cstring>

ErrorID CBufferStream::Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead)
{
    uint32_t nLength = GetLength();
    uint32_t nCount = 0;
    // SetSize can leave the position past the end; this test then yields no bytes and keeps the
    // subtraction from wrapping.
    if (pBuffer != nullptr && m_nPosition < nLength)
    {
        uint32_t nWanted32 = (uint32_t)nWanted;
        nCount = nLength - m_nPosition < nWanted32 ? nLength - m_nPosition : nWanted32;
        std::memcpy(pBuffer, GetData() + m_nPosition, nCount);
        m_nPosition += nCount;
    }
    if (pRead != nullptr)
        *pRead = nCount;
    // A short read still delivers: 10 wanted with 6 left copies 6 and returns ERR_END_OF_DATA.
    return nCount == nWanted ? ERR_OK : ERR_END_OF_DATA;
}

ErrorID CBufferStream::Write(const void* pData, Stream64::Size nSize, Stream64::Size* pWritten)
{
    if (pWritten != nullptr)
        *pWritten = 0;
    // The length is 32-bit: taking more would report bytes as stored that were not.
    if ((pData == nullptr && nSize != 0) || nSize > UINT32_MAX - GetLength())
        return ERR_INVALID_ARG;
    Append(pData, (uint32_t)nSize);
    // Set only now because Append may throw, and the count must then stay 0.
    if (pWritten != nullptr)
        *pWritten = nSize;
    return ERR_OK;
}

ErrorID CBufferStream::GetSize(Stream64::Size& nSize)
{
    nSize = GetLength();
    return ERR_OK;
}

ErrorID CBufferStream::GetPosition(Stream64::Size& nPosition)
{
    nPosition = m_nPosition;
    return ERR_OK;
}

ErrorID CBufferStream::Seek(Stream64::Offset nOffset, uint32_t nOrigin)
{
    int64_t nDistance = (int32_t)(uint32_t)nOffset;
    int64_t nTarget;
    switch (nOrigin)
    {
    case 0: nTarget = nDistance; break;
    // The sum is 64-bit, so it cannot wrap before the range check.
    case 1: nTarget = (int64_t)m_nPosition + nDistance; break;
    case 2: nTarget = (int64_t)GetLength() + nDistance; break;
    default: return ERR_END_OF_DATA;
    }
    if (nTarget < 0 || nTarget > (int64_t)GetLength())
        return ERR_END_OF_DATA;
    m_nPosition = (uint32_t)nTarget;
    return ERR_OK;
}

ErrorID CBufferStream::SetSize(Stream64::Size nSize)
{
    if (nSize > UINT32_MAX)
        return ERR_INVALID_ARG;
    Resize((uint32_t)nSize);
    return ERR_OK;
}
