#pragma once
// The random-access stream over one open Win32 file. The file pointer is the stream position.

#include "foundation/FileHandle.h"
#include "foundation/Streams.h"

class CFileStream : public ISerialStream64, public CFileHandle
{
public:
    // Read and Write also accept a null count pointer.
    ErrorID Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead) override;
    // A short write is not an error by itself: the count tells.
    ErrorID Write(const void* pData, Stream64::Size nSize, Stream64::Size* pWritten) override;
    ErrorID GetSize(Stream64::Size& nSize) override;
    ErrorID GetPosition(Stream64::Size& nPosition) override;
    // The origin is the system's move method; from the end (2) the offset counts forward.
    ErrorID Seek(Stream64::Offset nOffset, uint32_t nOrigin) override;
    // Leaves the position at nSize.
    ErrorID SetSize(Stream64::Size nSize) override;
};
