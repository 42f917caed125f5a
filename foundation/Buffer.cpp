/*
 * Keeps bytes in reference-counted data that several buffers may point to; a null pointer stands
 * for an empty buffer. Changes go either to fresh data or through MakeWritable, which splits
 * shared data first. Room is reserved in the block before the length is raised, so the length does
 * not count bytes without memory.
 */
#include "foundation/Buffer.h"

#include <windows.h>

#include <cstring>
#include <new>

CBufferData::CBufferData() : m_pBlock(AcquireBufferBlock()), m_nRefs(1), m_nLength(0)
{
    if (m_pBlock == nullptr)
        throw std::bad_alloc();
}

CBufferData::~CBufferData()
{
    ReleaseBufferBlock(m_pBlock);
}

void CBufferData::AddRef()
{
    ::InterlockedIncrement(&m_nRefs);
}

void CBufferData::Release()
{
    if (::InterlockedDecrement(&m_nRefs) <= 0)
        delete this;
}

CBuffer::CBuffer(const CBuffer& other) : m_pData(other.m_pData)
{
    if (m_pData != nullptr)
        m_pData->AddRef();
}

CBuffer& CBuffer::operator=(const CBuffer& other)
{
    // The new reference is taken before the old one is dropped; otherwise assigning a buffer to
    // itself could free the data it is about to keep.
    if (other.m_pData != nullptr)
        other.m_pData->AddRef();
    Release();
    m_pData = other.m_pData;
    return *this;
}

void CBuffer::Release()
{
    if (m_pData != nullptr)
        m_pData->Release();
    m_pData = nullptr;
}

void CBuffer::Alloc(uint32_t n)
{
    // The old bytes go first, so a failed allocation leaves the buffer empty.
    Release();
    CBufferData* pData = new CBufferData;
    if (!pData->GetBlock()->Reserve(n))
    {
        pData->Release();
        throw std::bad_alloc();
    }
    pData->SetLength(n);
    m_pData = pData;
}

CBufferData* CBuffer::MakeUnique()
{
    // Copies even when the data is not shared. The local's reference ends on return, leaving this
    // buffer as sole holder.
    CBuffer copy;
    copy.Alloc(GetLength());
    if (GetLength() != 0)
        std::memcpy(copy.m_pData->GetBlock()->GetData(), GetData(), GetLength());
    *this = copy;
    return m_pData;
}

void CBuffer::MakeWritable()
{
    if (IsShared())
        MakeUnique();
}

char* CBuffer::GetWritableData()
{
    MakeWritable();
    return m_pData != nullptr ? m_pData->GetBlock()->GetData() : nullptr;
}

void CBuffer::Resize(uint32_t n)
{
    if (m_pData == nullptr)
        m_pData = new CBufferData;
    else
        MakeWritable();
    if (!m_pData->GetBlock()->Reserve(n))
        throw std::bad_alloc();
    m_pData->SetLength(n);
}

// pBytes must not point into this buffer, as Resize may move the block before the copy.
void CBuffer::Append(const void* pBytes, uint32_t n)
{
    uint32_t nLength = GetLength();
    if (n > UINT32_MAX - nLength)
        throw std::bad_alloc();   // the length could not count the bytes
    Resize(nLength + n);
    if (n != 0)
        std::memcpy(m_pData->GetBlock()->GetData() + nLength, pBytes, n);
}

uint32_t CBuffer::CopyHead(CBuffer& out, uint32_t n, bool bConsume)
{
    uint32_t nCount = n < GetLength() ? n : GetLength();
    // Built in a local so that out may be this very buffer; it then holds just the head, and
    // nothing is left to remove. With 10 bytes, n = 4 and bConsume, another out gets 4 and 6 stay.
    CBuffer head;
    if (nCount != 0)
        head.Append(GetData(), nCount);
    out = head;
    if (bConsume && nCount != 0 && &out != this)
        RemoveHead(nCount);
    return nCount;
}

uint32_t CBuffer::CopyTail(CBuffer& out, uint32_t n, bool bConsume)
{
    uint32_t nLength = GetLength();
    uint32_t nCount = n < nLength ? n : nLength;
    CBuffer tail;
    if (nCount != 0)
        tail.Append(GetData() + (nLength - nCount), nCount);
    out = tail;
    if (bConsume && nCount != 0 && &out != this)
        Resize(nLength - nCount);
    return nCount;
}

void CBuffer::RemoveHead(uint32_t n)
{
    if (m_pData == nullptr)
        return;
    MakeWritable();
    if (n > m_pData->GetLength())
        n = m_pData->GetLength();
    m_pData->GetBlock()->Consume(n);
    m_pData->SetLength(m_pData->GetLength() - n);
    // With no bytes left, the room before the offset can be used again without moving anything.
    if (m_pData->GetLength() == 0)
        m_pData->GetBlock()->SetOffset(0);
}
