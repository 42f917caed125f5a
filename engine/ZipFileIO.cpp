/*
 * Gives minizip a set of file callbacks that work on a Win32 file through one in-memory window.
 * Each opened stream is a CZipFileIO on the heap, made by ZipOpen and deleted by ZipClose. Reads
 * and writes share the window and a logical position, so a read first flushes changed bytes, and a
 * write outside the pending run flushes and starts a new window. Failures are kept in a flag that
 * ZipTestError and ZipClose report.
 */
#include "engine/ZipFileIO.h"

#include "foundation/FileHandle.h"

#include <minizip/ioapi.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
const uint64_t ZIP_WINDOW_SIZE = 0x100000;

class CZipFileIO
{
public:
    CZipFileIO() : m_window(ZIP_WINDOW_SIZE) {}

    bool Open(const char* pszPath, int nMode)
    {
        // Reading lets other readers in; with write access the file is held exclusively.
        // GENERIC_READ stays on for writing too, since the same stream may be read back.
        DWORD dwAccess = GENERIC_READ, dwShare = FILE_SHARE_READ, dwDisposition = OPEN_EXISTING;
        if ((nMode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        {
            dwAccess |= GENERIC_WRITE;
            dwShare = 0;
            dwDisposition = (nMode & ZLIB_FILEFUNC_MODE_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING;
        }
        return m_file.Create(pszPath, dwAccess, dwShare, nullptr, dwDisposition, FILE_ATTRIBUTE_NORMAL, nullptr) == ERR_OK;
    }

    // Returns fewer bytes than asked at the end of the file or on a failure; TestError tells the
    // two apart. With a window over bytes 0 to 0xFFFFF, a read of 32 bytes at 0xFFFF0 copies 16,
    // refills at 0x100000 and copies the other 16.
    uLong Read(void* pBuffer, uLong nSize)
    {
        if (!Flush())
            return 0;
        char* pOut = static_cast<char*>(pBuffer);
        uLong nDone = 0;
        while (nDone < nSize)
        {
            if (m_nPosition >= m_nWindowStart && m_nPosition < m_nWindowStart + m_nWindowLength)
            {
                const uint64_t nOffset = m_nPosition - m_nWindowStart;
                const uLong nPart = (uLong)std::min<uint64_t>(nSize - nDone, m_nWindowLength - nOffset);
                std::memcpy(pOut + nDone, &m_window[nOffset], nPart);
                nDone += nPart;
                m_nPosition += nPart;
                continue;
            }
            // A remainder of a whole window or more goes straight into the caller's buffer, which
            // saves a copy. The window needs no change, as it still matches the file.
            if (nSize - nDone >= ZIP_WINDOW_SIZE)
                return nDone + ReadAt(pOut + nDone, nSize - nDone);
            if (!FillWindow())
                break;
        }
        return nDone;
    }

    uLong Write(const void* pData, uLong nSize)
    {
        // A write joins the window only if it starts within or right at the end of the pending
        // bytes, so no gap of stale bytes can be flushed, and if it ends within the buffer. A
        // clean window is not extended but started anew.
        const bool bInside = m_bDirty && m_nPosition >= m_nWindowStart &&
                             m_nPosition <= m_nWindowStart + m_nWindowLength &&
                             m_nPosition + nSize <= m_nWindowStart + ZIP_WINDOW_SIZE;
        if (!bInside)
        {
            if (!Flush())
                return 0;
            m_nWindowStart = m_nPosition;
            // With the length at 0, a large write that bypasses the window cannot leave old bytes
            // behind for a later Read.
            m_nWindowLength = 0;
            if (nSize >= ZIP_WINDOW_SIZE)
                return WriteAt(pData, nSize);
        }
        const uint64_t nOffset = m_nPosition - m_nWindowStart;
        std::memcpy(&m_window[nOffset], pData, nSize);
        // Patching earlier bytes must not shorten the window: with 300 bytes pending, 4 bytes
        // written at offset 14 leave the length at 300.
        m_nWindowLength = std::max<uint64_t>(m_nWindowLength, nOffset + nSize);
        m_nPosition += nSize;
        m_bDirty = true;
        return nSize;
    }

    ZPOS64_T Tell() const { return m_nPosition; }

    // Only the logical position moves, and pending bytes stay in the window. That is what lets
    // minizip go back and patch a header without a disk write.
    long Seek(ZPOS64_T nOffset, int nOrigin)
    {
        switch (nOrigin)
        {
        case ZLIB_FILEFUNC_SEEK_SET: m_nPosition = nOffset; return 0;
        case ZLIB_FILEFUNC_SEEK_CUR: m_nPosition += nOffset; return 0;
        case ZLIB_FILEFUNC_SEEK_END:
        {
            LARGE_INTEGER size;
            if (!::GetFileSizeEx(m_file, &size))
                return Fail();
            uint64_t nEnd = (uint64_t)size.QuadPart;
            // Pending bytes may lie past the end of the file on disk: with 0 bytes on disk and 300
            // in the window, the end is 300.
            if (m_bDirty)
                nEnd = std::max(nEnd, m_nWindowStart + m_nWindowLength);
            m_nPosition = nEnd + nOffset;
            return 0;
        }
        default: return -1;
        }
    }

    int Close()
    {
        const bool bFlushed = Flush();
        m_file.Close();
        // An error from any earlier call also fails the close, so a lost write is reported even if
        // the last flush succeeds.
        return bFlushed && !m_bError ? 0 : -1;
    }

    int TestError() const { return m_bError ? -1 : 0; }

private:
    long Fail()
    {
        m_bError = true;
        return -1;
    }

    // The reads and writes below go through here first, because the logical position moves without
    // the Win32 file pointer following it.
    bool MoveTo(uint64_t nPosition)
    {
        LARGE_INTEGER at;
        at.QuadPart = (LONGLONG)nPosition;
        if (::SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN))
            return true;
        Fail();
        return false;
    }

    uLong ReadAt(void* pBuffer, uLong nSize)
    {
        DWORD nRead = 0;
        if (!MoveTo(m_nPosition) || !::ReadFile(m_file, pBuffer, nSize, &nRead, nullptr))
        {
            Fail();
            return 0;
        }
        m_nPosition += nRead;
        return nRead;
    }

    uLong WriteAt(const void* pData, uLong nSize)
    {
        DWORD nWritten = 0;
        // A short write, as on a full disk, counts as a failure, and the position then stays where
        // it was.
        if (!MoveTo(m_nPosition) || !::WriteFile(m_file, pData, nSize, &nWritten, nullptr) || nWritten != nSize)
        {
            Fail();
            return 0;
        }
        m_nPosition += nWritten;
        return nWritten;
    }

    // Overwrites the buffer, so it may run only when nothing is pending; Read flushes beforehand.
    // False without an error means the end of the file.
    bool FillWindow()
    {
        DWORD nRead = 0;
        if (!MoveTo(m_nPosition) || !::ReadFile(m_file, &m_window[0], (DWORD)ZIP_WINDOW_SIZE, &nRead, nullptr))
        {
            Fail();
            return false;
        }
        m_nWindowStart = m_nPosition;
        m_nWindowLength = nRead;
        return nRead != 0;
    }

    // Writes the window's changed bytes; the window stays as a clean copy of the file.
    bool Flush()
    {
        if (!m_bDirty)
            return true;
        // Cleared before the write, so a failed flush is not tried again; the error flag keeps the
        // failure.
        m_bDirty = false;
        DWORD nWritten = 0;
        if (MoveTo(m_nWindowStart) &&
            ::WriteFile(m_file, &m_window[0], (DWORD)m_nWindowLength, &nWritten, nullptr) &&
            nWritten == m_nWindowLength)
            return true;
        Fail();
        return false;
    }

    CFileHandle m_file;
    std::vector<char> m_window;
    uint64_t m_nWindowStart = 0;
    uint64_t m_nWindowLength = 0;   // valid bytes of the window
    bool m_bDirty = false;          // the window holds bytes not yet in the file
    uint64_t m_nPosition = 0;
    bool m_bError = false;
};

CZipFileIO* Stream(voidpf pStream)
{
    return static_cast<CZipFileIO*>(pStream);
}

// minizip hands the path through untyped; the archive classes pass a narrow string. Null tells
// minizip that the open failed.
voidpf ZCALLBACK ZipOpen(voidpf, const void* pszPath, int nMode)
{
    CZipFileIO* pFile = new CZipFileIO;
    if (pszPath == nullptr || !pFile->Open(static_cast<const char*>(pszPath), nMode))
    {
        delete pFile;
        return nullptr;
    }
    return pFile;
}

uLong ZCALLBACK ZipRead(voidpf, voidpf pStream, void* pBuffer, uLong nSize)
{
    return Stream(pStream)->Read(pBuffer, nSize);
}

uLong ZCALLBACK ZipWrite(voidpf, voidpf pStream, const void* pData, uLong nSize)
{
    return Stream(pStream)->Write(pData, nSize);
}

ZPOS64_T ZCALLBACK ZipTell(voidpf, voidpf pStream)
{
    return Stream(pStream)->Tell();
}

long ZCALLBACK ZipSeek(voidpf, voidpf pStream, ZPOS64_T nOffset, int nOrigin)
{
    return Stream(pStream)->Seek(nOffset, nOrigin);
}

int ZCALLBACK ZipClose(voidpf, voidpf pStream)
{
    // The stream is deleted even when its last flush failed, so the pointer is dead after this
    // call whatever the result.
    const int nResult = Stream(pStream)->Close();
    delete Stream(pStream);
    return nResult;
}

int ZCALLBACK ZipTestError(voidpf, voidpf pStream)
{
    return Stream(pStream)->TestError();
}
}

void FillZipFileFunctions(zlib_filefunc64_def_s* pFunctions)
{
    pFunctions->zopen64_file = ZipOpen;
    pFunctions->zread_file = ZipRead;
    pFunctions->zwrite_file = ZipWrite;
    pFunctions->ztell64_file = ZipTell;
    pFunctions->zseek64_file = ZipSeek;
    pFunctions->zclose_file = ZipClose;
    pFunctions->zerror_file = ZipTestError;
    // No shared state is needed: each callback finds its file through the stream pointer that
    // ZipOpen returned.
    pFunctions->opaque = nullptr;
}
