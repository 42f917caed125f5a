/*
 * Finds entries in a zip archive through minizip and unpacks them to disk. The minizip handle
 * holds the current entry, which Locate moves and GetEntryInfo, ExtractCurrent and WriteCurrentTo
 * work on, so the order is open, locate, extract; Extract does the last two in one call.
 * ExtractCurrent checks the name and picks the output path, and WriteCurrentTo unpacks into a
 * temporary file that takes the final name only after its length and CRC-32 have been compared
 * with the entry's.
 */
#include "engine/ZipReader.h"

#include "engine/ZipEntryName.h"
#include "engine/ZipFileIO.h"
#include "foundation/Buffer.h"
#include "foundation/FileHandle.h"
#include "foundation/FileUtils.h"
#include "foundation/LongPath.h"
#include "foundation/PathUtils.h"
#include "foundation/TempFile.h"

#include <minizip/unzip.h>

#include <windows.h>

#include <algorithm>

namespace
{
const uint32_t UNZIP_WRITE_UNIT = 0x10000;
// A UTF-8 name takes up to three bytes for each character of a path.
const uint32_t ENTRY_NAME_ROOM = 3 * MAX_PATH;
const uint32_t ENTRY_COMMENT_ROOM = 255;
const uint32_t FOLDER_ATTRIBUTE = 0x10;

std::string WithBackslashes(std::string strName)
{
    std::replace(strName.begin(), strName.end(), '/', '\\');
    return strName;
}

// Splits at backslashes only, so names must have been through WithBackslashes first.
std::string BaseName(const std::string& strName)
{
    const size_t nSeparator = strName.find_last_of('\\');
    return nSeparator == std::string::npos ? strName : strName.substr(nSeparator + 1);
}

bool EnsureFolder(const std::string& strPath)
{
    return !strPath.empty() && CreateFolderPath(strPath) == ERR_OK && IsFolder(strPath);
}

bool EnsureParentFolder(const std::string& strPath)
{
    const size_t nSeparator = strPath.find_last_of('\\');
    return nSeparator != std::string::npos && EnsureFolder(strPath.substr(0, nSeparator));
}

// The creation and last-write times from the entry's DOS date and time, read as local time.
bool SetFileTimeFromDos(const std::string& strPath, uint32_t nDosDate)
{
    // Opened without sharing, so this fails while another handle to the file is open.
    CFileHandle file;
    if (file.Create(strPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr) != ERR_OK)
        return false;
    FILETIME local, utc;
    // The high 16 bits are the date and the low 16 the time, as zip stores them. A value that is
    // no valid date gives false and leaves the file's times alone.
    if (!::DosDateTimeToFileTime((WORD)(nDosDate >> 16), (WORD)(nDosDate & 0xFFFF), &local) ||
        !::LocalFileTimeToFileTime(&local, &utc))
        return false;
    return ::SetFileTime(file, &utc, nullptr, &utc) != FALSE;
}
}

CZipReader::CZipReader(IProgressHandler* pProgress, const char* pszPath)
    : m_hZip(nullptr), m_pProgress(pProgress)
{
    if (pszPath != nullptr)
        Open(pszPath);
}

CZipReader::~CZipReader()
{
    Close();
}

ErrorID CZipReader::Open(const std::string& strPath)
{
    // An archive held before is closed even if the new path turns out bad, so after a failure no
    // archive is open.
    Close();
    if (strPath.empty())
        return ERR_UNZIP_BAD_PATH;
    std::string strFullPath;
    if (!GetFullPathAnyLength(strPath, strFullPath))
        return ERR_UNZIP_BAD_PATH;
    const char* szFull = strFullPath.c_str();
    zlib_filefunc64_def functions;
    FillZipFileFunctions(&functions);
    m_hZip = unzOpen2_64(szFull, &functions);
    if (m_hZip == nullptr)
        return ERR_UNZIP_READ;
    std::string strFull = szFull;
    const size_t nDot = strFull.find_last_of('.');
    const size_t nSeparator = strFull.find_last_of("\\/");
    // The dot counts only after the last separator: "C:\set.1\data.zip" gives "C:\set.1\data",
    // while "C:\set.1\data" stays whole instead of being cut to "C:\set".
    if (nDot != std::string::npos && (nSeparator == std::string::npos || nDot > nSeparator))
        strFull.erase(nDot);
    m_strDefaultFolder = strFull;
    return ERR_OK;
}

bool CZipReader::Close()
{
    if (m_hZip == nullptr)
        return true;
    // Closes an entry still open for reading; with none open it returns an error, which does not
    // matter here.
    unzCloseCurrentFile(m_hZip);
    const int nResult = unzClose(m_hZip);
    m_hZip = nullptr;
    return nResult == UNZ_OK;
}

uint32_t CZipReader::GetEntryCount()
{
    unz_global_info64 info;
    if (m_hZip == nullptr || unzGetGlobalInfo64(m_hZip, &info) != UNZ_OK)
        return 0;
    // minizip counts in 64 bits, so a larger count is capped instead of wrapping round to a small
    // number or 0.
    return (uint32_t)std::min<ZPOS64_T>(info.number_entry, UINT32_MAX);
}

bool CZipReader::GetEntryInfo(ZipEntryInfo& info)
{
    // Reset first, so a failed call leaves blank fields and not those of the entry before.
    info = ZipEntryInfo();
    if (m_hZip == nullptr)
        return false;
    // minizip adds no terminator when a name fills the room it is given. The extra zeroed byte,
    // not counted in the size passed, keeps the text terminated.
    char szName[ENTRY_NAME_ROOM + 1] = {};
    char szComment[ENTRY_COMMENT_ROOM + 1] = {};
    unz_file_info64 raw;
    if (unzGetCurrentFileInfo64(m_hZip, &raw, szName, ENTRY_NAME_ROOM, nullptr, 0, szComment,
                                ENTRY_COMMENT_ROOM) != UNZ_OK)
        return false;
    info.strName = WithBackslashes(DecodeZipEntryName(szName, (uint32_t)raw.flag));
    info.strComment = szComment;
    info.nVersionMadeBy = raw.version;
    info.nVersionNeeded = raw.version_needed;
    info.nFlags = raw.flag;
    info.nMethod = raw.compression_method;
    info.nDosDate = raw.dosDate;
    info.nCrc32 = raw.crc;
    info.nCompressedSize = raw.compressed_size;
    info.nUncompressedSize = raw.uncompressed_size;
    info.nInternalAttributes = raw.internal_fa;
    info.nExternalAttributes = raw.external_fa;
    info.bIsFolder = (raw.external_fa & FOLDER_ATTRIBUTE) != 0;
    return true;
}

// Walks the entries from the first and leaves minizip standing on the match. A failed search has
// moved the current entry too, so it must not be extracted afterwards.
bool CZipReader::Locate(const std::string& strName, bool bByBaseName)
{
    if (m_hZip == nullptr || strName.empty())
        return false;
    // One pass for the whole name, and, for a bare file name, one for the base name. Archives
    // of other writers store "/", older ones of ours "\": both count.
    const std::string strWanted = WithBackslashes(strName);
    const bool bBareName = strWanted.find('\\') == std::string::npos;
    // The whole-name pass runs to the end first. For "a.txt" in an archive holding "docs\a.txt"
    // and then "a.txt", the second entry wins; without it, the second pass takes "docs\a.txt".
    for (int nPass = 0; nPass < (bByBaseName && bBareName ? 2 : 1); ++nPass)
    {
        for (int nResult = unzGoToFirstFile(m_hZip); nResult == UNZ_OK; nResult = unzGoToNextFile(m_hZip))
        {
            ZipEntryInfo info;
            if (!GetEntryInfo(info))
                return false;
            const std::string strCandidate = nPass == 0 ? info.strName : BaseName(info.strName);
            if (::lstrcmpiA(strCandidate.c_str(), strWanted.c_str()) == 0)
                return true;
        }
    }
    return false;
}

// Compares whole steps between backslashes: "a\..\b" is refused, while "a..b\c" passes. A slash is
// not seen as a separator, so the name must come converted, as GetEntryInfo delivers it. A colon
// is refused anywhere, not just after a drive letter.
bool CZipReader::IsSafeEntryName(const std::string& strName)
{
    if (strName.empty() || strName[0] == '\\' || strName.find(':') != std::string::npos)
        return false;
    size_t nStart = 0;
    for (;;)
    {
        const size_t nEnd = strName.find('\\', nStart);
        if (strName.compare(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart, "..") == 0)
            return false;
        if (nEnd == std::string::npos)
            return true;
        nStart = nEnd + 1;
    }
}

bool CZipReader::ExtractCurrent(const char* pszFolder, bool bFlatten)
{
    if (m_hZip == nullptr)
        return false;
    // Only a null folder selects the default one; an empty string stays empty and fails in
    // EnsureFolder.
    const std::string strFolder = RemovePathSeparator(pszFolder != nullptr ? pszFolder : m_strDefaultFolder, '\\');
    if (!EnsureFolder(strFolder))
        return false;
    ZipEntryInfo info;
    if (!GetEntryInfo(info) || !IsSafeEntryName(info.strName))
        return false;

    const std::string strRelative = RemovePathSeparator(info.strName, '\\');
    // Some archives mark a folder only by the trailing separator, so either sign counts. The test
    // needs info.strName because strRelative has lost that separator. A folder entry keeps its
    // whole path even when flattening.
    if (info.bIsFolder || info.strName.back() == '\\')
        return EnsureFolder(strFolder + "\\" + strRelative);

    // With "D:\out" and "docs\a.txt" this gives "D:\out\a.txt" when flattening, else
    // "D:\out\docs\a.txt". The parent is created next, since an archive need not hold an entry for
    // "docs".
    const std::string strOutput = strFolder + "\\" + (bFlatten ? BaseName(strRelative) : strRelative);
    if (!EnsureParentFolder(strOutput))
        return false;
    return WriteCurrentTo(strOutput, info);
}

// Nothing is done to strPath itself until PutInPlace at the end, so an earlier failure leaves an
// existing file there as it was.
bool CZipReader::WriteCurrentTo(const std::string& strPath, const ZipEntryInfo& info)
{
    CTempFile temp;
    if (temp.CreateIn(GetFolderPart(strPath), "vkz") != ERR_OK)
        return false;
    CFileHandle file;
    if (file.Create(temp.GetPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr) != ERR_OK)
        return false;
    if (unzOpenCurrentFile(m_hZip) != UNZ_OK)
        return false;

    CBuffer block;
    block.Alloc(UNZIP_WRITE_UNIT);
    char* pBlock = block.GetWritableData();
    bool bComplete = false;
    uint64_t nTotal = 0;
    uLong nCrc = crc32(0, nullptr, 0);
    for (;;)
    {
        const int nRead = unzReadCurrentFile(m_hZip, pBlock, UNZIP_WRITE_UNIT);
        // Zero means the end of the data and a negative count an error; only the first sets
        // bComplete.
        if (nRead == 0)
        {
            bComplete = true;
            break;
        }
        DWORD nWritten = 0;
        if (nRead < 0 || !::WriteFile(file, pBlock, (DWORD)nRead, &nWritten, nullptr) || nWritten != (DWORD)nRead)
            break;
        nTotal += nWritten;
        nCrc = crc32(nCrc, reinterpret_cast<const Bytef*>(pBlock), nWritten);
        // Adds to the item's current value, so several entries can share one item. Progress made
        // by an entry that fails later is not taken back.
        if (m_pProgress != nullptr)
            m_pProgress->SetProgress(m_pProgress->GetProgress() + nWritten);
    }
    // Must come before the time is set and the file is moved: this handle shares nothing, so
    // SetFileTimeFromDos could not open the file.
    file.Close();
    // The zip library checks the CRC-32 only when every declared byte came out: a deflate stream
    // that ends early would pass as a short file. Length and CRC are checked here, for all.
    const bool bCloseChecked = unzCloseCurrentFile(m_hZip) == UNZ_OK;
    // If 5,000 bytes are declared and the stream ends after 4,200, bComplete is true but nTotal
    // gives it away. The entry was closed above on failure too, so the reader can go on to
    // another.
    if (!bCloseChecked || !bComplete || nTotal != info.nUncompressedSize || nCrc != info.nCrc32)
        return false;
    // The result is ignored on purpose: good data is kept even when its time cannot be set.
    SetFileTimeFromDos(temp.GetPath(), info.nDosDate);
    return temp.PutInPlace(strPath) == ERR_OK;
}

// Trouble with the target folder up to its creation gives ERR_UNZIP_BAD_PATH; later failures, from
// a missing entry to a CRC mismatch or a full disk, all give ERR_UNZIP_READ.
ErrorID CZipReader::Extract(const std::string& strName, const std::string& strFolder, bool bFlatten)
{
    if (m_hZip == nullptr)
        return ERR_UNZIP_READ;
    if (strFolder.empty())
        return ERR_UNZIP_BAD_PATH;
    if (CreateFolderPath(strFolder) != ERR_OK)
        return ERR_UNZIP_BAD_PATH;
    if (GetEntryCount() == 0)
        return ERR_UNZIP_READ;
    if (!Locate(strName, bFlatten))
        return ERR_UNZIP_READ;
    return ExtractCurrent(strFolder.c_str(), bFlatten) ? ERR_OK : ERR_UNZIP_READ;
}
