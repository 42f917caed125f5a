#pragma once
// The memory stream that a request is received into. It tells the record readers how many bytes
// are left, so that a count or length read from another process is checked against the message
// before anything is allocated for it.

#include "foundation/BufferStream.h"
#include "foundation/Serialization.h"

class CKernelRequestStream : public CBufferStream, public ISerialStream64Bounded
{
public:
    Stream64::Size GetRemainingLimit() override
    {
        Stream64::Size nSize = 0, nPosition = 0;
        GetSize(nSize);
        GetPosition(nPosition);
        return nSize > nPosition ? nSize - nPosition : 0;
    }
};
