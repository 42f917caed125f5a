#pragma once
// The stream interfaces: 64-bit sizes, ErrorID results.
// Read returns 0 when all wanted bytes came and ERR_END_OF_DATA with a valid count when fewer
// came; callers always pass the count pointer. Seek origins: 0 start, 1 current, 2 end.

#include "foundation/ErrorID.h"

#include <cstdint>

namespace Stream64
{
typedef uint64_t Size;     // byte count or position
typedef int64_t Offset;    // seek distance
}

class ISerialStream64In
{
public:
    virtual ~ISerialStream64In() {}
    virtual ErrorID Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead) = 0;
};

class ISerialStream64Out
{
public:
    virtual ~ISerialStream64Out() {}
    virtual ErrorID Write(const void* pData, Stream64::Size nSize, Stream64::Size* pWritten) = 0;
};

class ISerialStream64Size
{
public:
    virtual ~ISerialStream64Size() {}
    virtual ErrorID GetSize(Stream64::Size& nSize) = 0;
};

class ISerialStream64Seek
{
public:
    virtual ~ISerialStream64Seek() {}
    virtual ErrorID GetPosition(Stream64::Size& nPosition) = 0;
    virtual ErrorID Seek(Stream64::Offset nOffset, uint32_t nOrigin) = 0;
};

// Shared (virtual) bases, so an object exposes each single interface once however it is reached.
class ISerialStream64RandomIn : public virtual ISerialStream64Seek,
                                public virtual ISerialStream64Size,
                                public virtual ISerialStream64In
{
};

class ISerialStream64Resize : public virtual ISerialStream64Size
{
public:
    // Makes the stream exactly nSize bytes long.
    virtual ErrorID SetSize(Stream64::Size nSize) = 0;
};

class ISerialStream64RandomOut : public virtual ISerialStream64Resize,
                                 public virtual ISerialStream64Seek,
                                 public virtual ISerialStream64Out
{
};

class ISerialStream64InOut : public virtual ISerialStream64In, public virtual ISerialStream64Out
{
};

class ISerialStream64 : public virtual ISerialStream64RandomIn,
                        public virtual ISerialStream64RandomOut,
                        public virtual ISerialStream64InOut
{
};
