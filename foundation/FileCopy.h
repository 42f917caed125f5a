#pragma once
// A file copy of our own, made in chunks, that a stop from another thread ends within one chunk.
// The system's copy routine cannot be relied on for that: wine's looks at its cancel flag only
// before the copy begins, so a stop waited for the whole of a large file.

#include "foundation/ErrorID.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

// The room the copies of one caller read into, made at its first copy and kept for the next:
// under wine a block of this size taken anew for each file costs more than copying a small
// file, as its pages are mapped and cleared again each time.
class CCopyBuffer
{
public:
    // Large enough that a copy costs few calls (each one a trip to the wine server), small
    // enough that a stop waits for a fraction of a second on a slow disk or share.
    static const DWORD ChunkBytes = 1024 * 1024;

    // Room for at least nBytes (at most ChunkBytes); what it held before is not kept.
    char* Get(DWORD nBytes);

private:
    std::unique_ptr<char[]> m_pData;
    DWORD m_nSize = 0;
};

// Copies the file as the system's copy routine does without a progress routine: the copy gets
// the source's attributes and last write time, and an existing destination is replaced unless
// bFailIfExists asks to keep it (ERROR_FILE_EXISTS). Setting *pbCancel (may be null) stops the
// copy at the next chunk with ERROR_REQUEST_ABORTED. A copy that fails or stops after it made
// the destination removes it: no partial copy is left under the destination's name.
ErrorID CopyFileInChunks(const std::string& strSource, const std::string& strDestination, const volatile BOOL* pbCancel,
                         bool bFailIfExists);
// The same, reading into the caller's buffer: a caller that copies many files passes one.
ErrorID CopyFileInChunks(const std::string& strSource, const std::string& strDestination, const volatile BOOL* pbCancel,
                         bool bFailIfExists, CCopyBuffer& buffer);

// A look at the source once it is open, before anything is written: a result other than ERR_OK
// ends the copy with it. What it looks at is the very file that is then read.
using CopySourceCheck = std::function<ErrorID(HANDLE hSource)>;
// The same with such a look (may be empty).
ErrorID CopyFileInChunks(const std::string& strSource, const std::string& strDestination, const volatile BOOL* pbCancel,
                         bool bFailIfExists, CCopyBuffer& buffer, const CopySourceCheck& checkSource);
