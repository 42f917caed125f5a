#pragma once
// IStreamFilter: the block transform that the filter streams apply (compression, encryption).

#include "foundation/ErrorID.h"
#include "foundation/Streams.h"

#include <cstdint>

class IStreamFilter
{
public:
    // Input bytes the filter wants per call.
    virtual uint32_t GetChunkSize() = 0;
    // Transforms the whole input into pOut; the final call also writes what the transform
    // still holds. *pConsumed receives the input bytes used.
    virtual ErrorID Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                            bool bFinal, ISerialStream64Out* pOut) = 0;
    virtual ~IStreamFilter() {}
};
