#include "foundation/FileCopy.h"

#include "foundation/FileHandle.h"
#include "foundation/FileUtils.h"
#include "foundation/LongPath.h"

#include <algorithm>

namespace
{
bool IsStopped(const volatile BOOL* pbCancel)
{
    return pbCancel != nullptr && *pbCancel;
}

// A small file is read whole by its first read, which also tells its end by coming back short.
DWORD ChunkFor(uint64_t nFileSize)
{
    return (DWORD)std::min<uint64_t>(nFileSize + 1, CCopyBuffer::ChunkBytes);
}

ErrorID WriteWhole(HANDLE hFile, const char* pData, DWORD nBytes)
{
    while (nBytes > 0)
    {
        DWORD nWritten = 0;
        if (!::WriteFile(hFile, pData, nBytes, &nWritten, nullptr))
            return LastErrorID();
        if (nWritten == 0)
            return ErrorFromWin32(ERROR_WRITE_FAULT);
        pData += nWritten;
        nBytes -= nWritten;
    }
    return ERR_OK;
}

ErrorID CopyContents(HANDLE hSource, HANDLE hDestination, uint64_t nFileSize, const volatile BOOL* pbCancel,
                     CCopyBuffer& buffer)
{
    const DWORD nChunk = ChunkFor(nFileSize);
    char* const pChunk = buffer.Get(nChunk);
    for (;;)
    {
        if (IsStopped(pbCancel))
            return ErrorFromWin32(ERROR_REQUEST_ABORTED);
        DWORD nRead = 0;
        if (!::ReadFile(hSource, pChunk, nChunk, &nRead, nullptr))
            return LastErrorID();
        const ErrorID nResult = WriteWhole(hDestination, pChunk, nRead);
        if (nResult != ERR_OK || nRead < nChunk)
            return nResult;
    }
}
}   // namespace

char* CCopyBuffer::Get(DWORD nBytes)
{
    if (m_nSize < nBytes)
    {
        // Grown by at least half of what it had, so that files of rising sizes cost few
        // allocations. Its bytes are left as they come: every one read is written over.
        const DWORD nSize = std::min<DWORD>(std::max<DWORD>(nBytes, m_nSize + m_nSize / 2), ChunkBytes);
        m_pData.reset(new char[nSize]);
        m_nSize = nSize;
    }
    return m_pData.get();
}

ErrorID CopyFileInChunks(const std::string& strSource, const std::string& strDestination, const volatile BOOL* pbCancel,
                         bool bFailIfExists)
{
    CCopyBuffer buffer;
    return CopyFileInChunks(strSource, strDestination, pbCancel, bFailIfExists, buffer);
}

ErrorID CopyFileInChunks(const std::string& strSource, const std::string& strDestination, const volatile BOOL* pbCancel,
                         bool bFailIfExists, CCopyBuffer& buffer)
{
    return CopyFileInChunks(strSource, strDestination, pbCancel, bFailIfExists, buffer, CopySourceCheck());
}

ErrorID CopyFileInChunks(const std::string& strSource, const std::string& strDestination, const volatile BOOL* pbCancel,
                         bool bFailIfExists, CCopyBuffer& buffer, const CopySourceCheck& checkSource)
{
    if (IsStopped(pbCancel))
        return ErrorFromWin32(ERROR_REQUEST_ABORTED);
    // Others may go on reading and writing the source, as they may during the system's copy.
    CFileHandle source;
    ErrorID nResult = source.Create(strSource.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (nResult != ERR_OK)
        return nResult;
    if (checkSource && (nResult = checkSource(source)) != ERR_OK)
        return nResult;
    // The attributes, times and size alone: each call here is paid once per file of a backup.
    FILE_BASIC_INFO info;
    LARGE_INTEGER size;
    if (!::GetFileInformationByHandleEx(source, FileBasicInfo, &info, sizeof(info)) || !::GetFileSizeEx(source, &size))
        return LastErrorID();
    const DWORD dwAttributes =
        info.FileAttributes & ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED |
                                FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_REPARSE_POINT);
    CFileHandle destination;
    nResult = destination.Create(strDestination.c_str(), GENERIC_WRITE, 0, nullptr,
                                 bFailIfExists ? CREATE_NEW : CREATE_ALWAYS,
                                 dwAttributes != 0 ? dwAttributes : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nResult != ERR_OK)
        return nResult;
    nResult = CopyContents(source, destination, (uint64_t)size.QuadPart, pbCancel, buffer);
    FILETIME ftWritten;
    ftWritten.dwLowDateTime = info.LastWriteTime.LowPart;
    ftWritten.dwHighDateTime = (DWORD)info.LastWriteTime.HighPart;
    if (nResult == ERR_OK && !::SetFileTime(destination, nullptr, nullptr, &ftWritten))
        nResult = LastErrorID();
    destination.Close();
    if (nResult != ERR_OK)
        DeleteFileForce(strDestination);
    return nResult;
}
