#pragma once
// A block of reserved address space that commits 4096-byte pages only as data arrives,
// drops bytes from its front cheaply and grows by moving to a larger reservation.
// The block does not know how many of its bytes are valid; its owner does.

#include <cstddef>
#include <cstdint>

class CBufferBlock
{
public:
    static const size_t PageSize = 4096;
    static const size_t InitialPages = 16;   // 0x10000 bytes

    CBufferBlock();
    virtual ~CBufferBlock();
    // Drops n bytes from the front; moves the rest to the start once enough lies before it.
    virtual void Consume(size_t n);

    CBufferBlock(const CBufferBlock&) = delete;
    CBufferBlock& operator=(const CBufferBlock&) = delete;

    // First unconsumed byte.
    char* GetData() const { return m_pBase + m_nOffset; }
    // 0 makes all committed bytes count again.
    void SetOffset(size_t n) { m_nOffset = n; }
    // Makes room for n bytes after the offset. False when the address space is exhausted;
    // the block is then unchanged.
    bool Reserve(size_t n);

    size_t GetOffset() const { return m_nOffset; }
    size_t GetCommittedPages() const { return m_nCommitted; }
    size_t GetReservedPages() const { return m_nReserved; }

    long AddRef();
    long ReleaseRef();

private:
    bool Move(size_t nExtra);

    char* m_pBase;
    volatile long m_nRefs;
    size_t m_nOffset;
    size_t m_nCommitted;
    size_t m_nReserved;
};

// A fresh block with one reference; null when no address space could be reserved.
CBufferBlock* AcquireBufferBlock();
// Drops one reference; the last one frees the block and its reservation.
void ReleaseBufferBlock(CBufferBlock* pBlock);
