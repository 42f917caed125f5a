/*
 * Manages one address range through a byte offset and two page counts, where committed never
 * exceeds reserved. Reserve commits further pages in place while the range lasts and otherwise
 * calls Move, which copies to a larger range. Consume only advances the offset until enough dead
 * space lies in front.
 */
#include "foundation/BufferBlock.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>

CBufferBlock::CBufferBlock()
    : m_pBase(nullptr), m_nRefs(1), m_nOffset(0), m_nCommitted(0), m_nReserved(0)
{
    // Only address space is taken here; the bytes cannot be touched until Reserve commits them. On
    // failure the reserved count stays 0, which AcquireBufferBlock turns into null.
    m_pBase = static_cast<char*>(::VirtualAlloc(nullptr, InitialPages * PageSize, MEM_RESERVE, PAGE_READWRITE));
    if (m_pBase != nullptr)
        m_nReserved = InitialPages;
}

CBufferBlock::~CBufferBlock()
{
    if (m_pBase != nullptr)
        ::VirtualFree(m_pBase, 0, MEM_RELEASE);
}

long CBufferBlock::AddRef()
{
    return ::InterlockedIncrement(&m_nRefs);
}

long CBufferBlock::ReleaseRef()
{
    return ::InterlockedDecrement(&m_nRefs);
}

bool CBufferBlock::Reserve(size_t n)
{
    size_t nNeed = m_nOffset + n;
    if (nNeed < m_nOffset)
        return false;   // wrapped around: no reservation can hold it
    // Past this test nNeed / PageSize is at least m_nCommitted, so the subtraction below cannot
    // wrap.
    if (nNeed <= m_nCommitted * PageSize)
        return true;
    // One page beyond the page that holds byte nNeed is always committed.
    size_t nExtra = nNeed / PageSize - m_nCommitted + 1;
    // On a fresh block 5000 bytes need 5000 / 4096 + 1 = 2 pages, which fit into the 16 reserved.
    if (m_pBase != nullptr && m_nCommitted + nExtra <= m_nReserved)
    {
        if (::VirtualAlloc(m_pBase + m_nCommitted * PageSize, nExtra * PageSize, MEM_COMMIT, PAGE_READWRITE) == nullptr)
            return false;
        m_nCommitted += nExtra;
        return true;
    }
    return Move(nExtra);
}

// Grows by moving: the reservation roughly triples each time, so a growing buffer rarely moves.
bool CBufferBlock::Move(size_t nExtra)
{
    // A small overflow of 16 reserved pages adds 32, giving 48.
    size_t nGrow = std::max(std::max(2 * m_nReserved, nExtra), InitialPages);
    size_t nReserved = m_nReserved + nGrow;
    size_t nCommitted = m_nCommitted + nExtra;
    char* pBase = static_cast<char*>(::VirtualAlloc(nullptr, nReserved * PageSize, MEM_RESERVE, PAGE_READWRITE));
    if (pBase == nullptr)
        return false;
    if (::VirtualAlloc(pBase, nCommitted * PageSize, MEM_COMMIT, PAGE_READWRITE) == nullptr)
    {
        ::VirtualFree(pBase, 0, MEM_RELEASE);
        return false;
    }
    if (m_pBase != nullptr)
    {
        // Consumed bytes are copied too, so m_nOffset stays valid.
        std::memcpy(pBase, m_pBase, m_nCommitted * PageSize);
        ::VirtualFree(m_pBase, 0, MEM_RELEASE);
    }
    m_pBase = pBase;
    m_nReserved = nReserved;
    m_nCommitted = nCommitted;
    return true;
}

void CBufferBlock::Consume(size_t n)
{
    m_nOffset += n;
    size_t nCommittedBytes = m_nCommitted * PageSize;
    // The signed casts matter: an offset within the first page gives -1. With 8 committed pages
    // the data slides once the offset reaches page 6.
    if ((long long)(m_nOffset / PageSize) - 1 <= (long long)(m_nCommitted / 2))
        return;
    // With the offset at or past the committed end there is nothing to move, and the size would
    // wrap.
    if (m_nOffset < nCommittedBytes)
        std::memmove(m_pBase, m_pBase + m_nOffset, nCommittedBytes - m_nOffset);
    m_nOffset = 0;
}

CBufferBlock* AcquireBufferBlock()
{
    CBufferBlock* pBlock = new (std::nothrow) CBufferBlock;
    if (pBlock != nullptr && pBlock->GetReservedPages() == 0)
    {
        delete pBlock;
        pBlock = nullptr;
    }
    return pBlock;
}

void ReleaseBufferBlock(CBufferBlock* pBlock)
{
    if (pBlock != nullptr && pBlock->ReleaseRef() <= 0)
        delete pBlock;
}
