#pragma once
// CBuffer: a byte buffer in a page buffer block. Copies share one block until one of them
// writes (copy on write), so messages are handed on without copying.
// When no address space is left, the growing operations throw std::bad_alloc, like the
// standard containers: writing past a failed commit would corrupt memory instead.

#include "foundation/BufferBlock.h"

#include <cstdint>

// The shared part of a buffer: the block and the length of its valid data.
class CBufferData
{
public:
    CBufferData();   // throws std::bad_alloc when no block can be had
    ~CBufferData();

    CBufferData(const CBufferData&) = delete;
    CBufferData& operator=(const CBufferData&) = delete;

    void AddRef();
    // Drops one reference; the last one frees the data and its block.
    void Release();
    bool IsShared() const { return m_nRefs > 1; }

    CBufferBlock* GetBlock() const { return m_pBlock; }
    uint32_t GetLength() const { return m_nLength; }
    void SetLength(uint32_t n) { m_nLength = n; }

private:
    CBufferBlock* m_pBlock;
    volatile long m_nRefs;
    uint32_t m_nLength;
};

class CBuffer
{
public:
    CBuffer() : m_pData(nullptr) {}
    CBuffer(const CBuffer& other);
    CBuffer& operator=(const CBuffer& other);
    virtual ~CBuffer() { Release(); }

    // A fresh private buffer of n bytes; the bytes are not cleared.
    void Alloc(uint32_t n);
    void Release();
    void Append(const void* pBytes, uint32_t n);
    // Makes shared data private and returns it.
    CBufferData* MakeUnique();
    // Like MakeUnique, for data that may or may not be shared.
    void MakeWritable();
    // Exactly n bytes long: existing bytes stay, new ones are undefined.
    void Resize(uint32_t n);

    // The first (last) min(n, length) bytes into out, which loses what it held; with bConsume
    // they are then removed from this buffer. Returns the count copied.
    uint32_t CopyHead(CBuffer& out, uint32_t n, bool bConsume);
    uint32_t CopyTail(CBuffer& out, uint32_t n, bool bConsume);
    void RemoveHead(uint32_t n);

    const char* GetData() const { return m_pData != nullptr ? m_pData->GetBlock()->GetData() : nullptr; }
    // The bytes for writing in place; shared data is made private first.
    char* GetWritableData();
    uint32_t GetLength() const { return m_pData != nullptr ? m_pData->GetLength() : 0; }
    bool IsEmpty() const { return GetLength() == 0; }
    bool IsShared() const { return m_pData != nullptr && m_pData->IsShared(); }

protected:
    CBufferData* m_pData;
};
