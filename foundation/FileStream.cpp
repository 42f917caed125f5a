#include "foundation/FileStream.h"

// One ReadFile or WriteFile call moves at most this many bytes.
static const Stream64::Size MaxChunk = 0xFFFFFFFFu;

ErrorID CFileStream::Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead)
{
    Stream64::Size nLocal;
    Stream64::Size& nCount = pRead != nullptr ? *pRead : nLocal;
    nCount = 0;
    if (!IsOpen())
        return ERR_NOT_OPEN;
    if (pBuffer == nullptr)
        return ERR_INVALID_ARG;
    char* pNext = static_cast<char*>(pBuffer);
    // Requests beyond one call's reach are read in turn, so a full count always means all came.
    do
    {
        DWORD nChunk = (DWORD)(nWanted - nCount < MaxChunk ? nWanted - nCount : MaxChunk);
        DWORD nDone = 0;
        if (!::ReadFile(GetHandle(), pNext, nChunk, &nDone, nullptr))
            return LastErrorID();
        nCount += nDone;
        pNext += nDone;
        if (nDone < nChunk)
            return ERR_END_OF_DATA;
    } while (nCount < nWanted);
    return ERR_OK;
}

ErrorID CFileStream::Write(const void* pData, Stream64::Size nSize, Stream64::Size* pWritten)
{
    Stream64::Size nLocal;
    Stream64::Size& nCount = pWritten != nullptr ? *pWritten : nLocal;
    nCount = 0;
    if (!IsOpen())
        return ERR_NOT_OPEN;
    if (pData == nullptr)
        return ERR_INVALID_ARG;
    const char* pNext = static_cast<const char*>(pData);
    do
    {
        DWORD nChunk = (DWORD)(nSize - nCount < MaxChunk ? nSize - nCount : MaxChunk);
        DWORD nDone = 0;
        if (!::WriteFile(GetHandle(), pNext, nChunk, &nDone, nullptr))
            return LastErrorID();
        nCount += nDone;
        pNext += nDone;
        if (nDone < nChunk)
            break;
    } while (nCount < nSize);
    return ERR_OK;
}

// The 64-bit calls report failure by their result alone; the 32-bit ones return 0xFFFFFFFF
// both for an error and for a valid low part, which a stale last-error cannot tell apart.
ErrorID CFileStream::GetSize(Stream64::Size& nSize)
{
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(GetHandle(), &size))
        return LastErrorID();
    nSize = (Stream64::Size)size.QuadPart;
    return ERR_OK;
}

ErrorID CFileStream::GetPosition(Stream64::Size& nPosition)
{
    LARGE_INTEGER distance, position;
    distance.QuadPart = 0;
    if (!::SetFilePointerEx(GetHandle(), distance, &position, FILE_CURRENT))
        return LastErrorID();
    nPosition = (Stream64::Size)position.QuadPart;
    return ERR_OK;
}

ErrorID CFileStream::Seek(Stream64::Offset nOffset, uint32_t nOrigin)
{
    LARGE_INTEGER distance;
    distance.QuadPart = nOffset;
    if (!::SetFilePointerEx(GetHandle(), distance, nullptr, nOrigin))
        return LastErrorID();
    return ERR_OK;
}

ErrorID CFileStream::SetSize(Stream64::Size nSize)
{
    LARGE_INTEGER distance;
    distance.QuadPart = (LONGLONG)nSize;
    if (!::SetFilePointerEx(GetHandle(), distance, nullptr, FILE_BEGIN))
        return LastErrorID();
    if (!::SetEndOfFile(GetHandle()))
        return LastErrorID();
    return ERR_OK;
}
