#pragma once
// Writers that pass every block through a transform before it reaches the target.
// CTransformOutStream hands each chunk to Process; CFilterOutStream binds Process to an
// IStreamFilter. Chains are finished outermost first (Finish, checked), then destroyed
// outermost first; a stream owns neither its target nor its filter.

#include "foundation/BufferStream.h"
#include "foundation/BufferedOutStream.h"
#include "foundation/StreamFilter.h"

class CTransformOutStream : public CBufferedOutStream
{
public:
    CTransformOutStream(ISerialStream64Out* pTarget, uint32_t nChunkSize);

    virtual uint32_t GetChunkSize() = 0;
    virtual ErrorID Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                            bool bFinal, ISerialStream64Out* pOut) = 0;

    ErrorID WriteBlock(const void* pBlock, Stream64::Size nLength, bool bFinal, Stream64::Size* pCount) override;
    // The final flush with nothing pending still lets the transform finish (empty final call).
    ErrorID Flush(Stream64::Size* pCount, bool bFinal) override;

protected:
    // Hands the transform's output to the target in one Write; a target that takes fewer
    // bytes than it was given fails the block.
    ErrorID PassOn();

    CBufferStream m_scratch;   // the transform's output of one block, reused
};

// Derived classes that implement Process must call Finish in their own destructor, while
// Process can still be reached.
class CFilterOutStream : public CTransformOutStream
{
public:
    CFilterOutStream(ISerialStream64Out* pTarget, IStreamFilter* pFilter);
    ~CFilterOutStream() override;

    uint32_t GetChunkSize() override;
    ErrorID Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                    bool bFinal, ISerialStream64Out* pOut) override;

private:
    IStreamFilter* m_pFilter;
};
