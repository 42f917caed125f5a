#include "engine/ZipWriter.h"

#include "engine/ZipEntryName.h"
#include "engine/ZipFileIO.h"
#include "foundation/LongPath.h"
#include "foundation/PathUtils.h"

#include <minizip/zip.h>

#include <algorithm>

namespace
{
const uint32_t ZIP_READ_UNIT = 0x10000;
// Deflate may make an entry a little larger than its data; entries this large get Zip64 room
// in their local header up front, since it cannot be added once the data is written.
const uint64_t ZIP64_ENTRY_THRESHOLD = 0xFF000000ull;
const uLong ZIP_NORMAL_FILE_ATTRIBUTES = 0x80;
// Made by Windows NTFS, zip 2.0: unzip reads the names of entries made by MS-DOS as OEM text even
// when they are flagged UTF-8.
const uLong ZIP_VERSION_MADE_BY = (10 << 8) | 20;
// zlib's default, as the zip library's simpler entry calls pass it.
const int ZIP_MEMORY_LEVEL = 8;

zip_fileinfo MakeFileInfo(const FILETIME* pTime)
{
    SYSTEMTIME st;
    if (pTime == nullptr || !::FileTimeToSystemTime(pTime, &st))
        ::GetLocalTime(&st);
    zip_fileinfo info = {};
    info.tmz_date.tm_sec = st.wSecond;
    info.tmz_date.tm_min = st.wMinute;
    info.tmz_date.tm_hour = st.wHour;
    info.tmz_date.tm_mday = st.wDay;
    info.tmz_date.tm_mon = st.wMonth - 1;
    info.tmz_date.tm_year = st.wYear;
    info.internal_fa = 0;
    info.external_fa = ZIP_NORMAL_FILE_ATTRIBUTES;
    return info;
}

// Whether the entry needs Zip64 room: a source of unknown size might.
int NeedsZip64(ISerialStream64In* pSource)
{
    ISerialStream64Size* pSized = dynamic_cast<ISerialStream64Size*>(pSource);
    ISerialStream64Seek* pSeek = dynamic_cast<ISerialStream64Seek*>(pSource);
    Stream64::Size nSize = 0, nPosition = 0;
    if (pSized == nullptr || pSized->GetSize(nSize) != ERR_OK)
        return 1;
    if (pSeek != nullptr && pSeek->GetPosition(nPosition) == ERR_OK && nPosition <= nSize)
        nSize -= nPosition;
    return nSize >= ZIP64_ENTRY_THRESHOLD ? 1 : 0;
}
}

CZipWriter::CZipWriter(IProgressHandler* pProgress)
    : m_hZip(nullptr), m_pProgress(pProgress)
{
}

CZipWriter::~CZipWriter()
{
    Close();
}

ErrorID CZipWriter::Open(const std::string& strPath, bool bAppend)
{
    Close();
    if (strPath.empty())
        return ERR_ZIP_BAD_NAME;
    std::string strFullPath;
    if (!GetFullPathAnyLength(strPath, strFullPath))
        return ERR_ZIP_BAD_NAME;
    const char* szFull = strFullPath.c_str();

    int nMode = APPEND_STATUS_CREATE;
    if (bAppend && GetAttributesAnyLength(strFullPath) != INVALID_FILE_ATTRIBUTES)
        nMode = APPEND_STATUS_CREATEAFTER;
    zlib_filefunc64_def functions;
    FillZipFileFunctions(&functions);
    m_hZip = zipOpen2_64(szFull, nMode, nullptr, &functions);
    return m_hZip != nullptr ? ERR_OK : ERR_ZIP_WRITE;
}

std::string CZipWriter::StoredEntryName(const std::string& strEntryName)
{
    std::string strName = RemovePathSeparator(strEntryName, '\\');
    if (strName.empty() || strName.find("..\\") != std::string::npos || strName.find(':') != std::string::npos)
        return std::string();
    // ".\a.txt" and "\a.txt" both mean a.txt; a name of its own that begins with a dot keeps it.
    if (strName.compare(0, 2, ".\\") == 0)
        strName.erase(0, 1);
    if (strName[0] == '\\')
        strName.erase(0, 1);
    // What is left must be a plain relative name.
    if (strName.empty() || strName[0] == '\\' || strName == "." || strName == ".." ||
        (strName.size() > 2 && strName.compare(strName.size() - 3, 3, "\\..") == 0))
        return std::string();
    // Zip readers everywhere take "/" as the only separator.
    std::replace(strName.begin(), strName.end(), '\\', '/');
    return strName;
}

ErrorID CZipWriter::AddFile(const std::string& strEntryName, ISerialStream64In* pSource, const FILETIME* pTime)
{
    if (m_hZip == nullptr)
        return ERR_ZIP_WRITE;
    const std::string strName = StoredEntryName(strEntryName);
    if (strName.empty())
        return ERR_ZIP_BAD_NAME;
    if (pSource == nullptr)
        return ERR_ZIP_WRITE;

    const zip_fileinfo info = MakeFileInfo(pTime);
    uint32_t nFlags = 0;
    const std::string strStored = EncodeZipEntryName(strName, nFlags);
    if (strStored.empty())
        return ERR_ZIP_BAD_NAME;
    // The entry is opened raw: the writer deflates it itself with a stream that lives as long as
    // the archive, exactly as the zip library would (same level, window and memory level).
    if (zipOpenNewFileInZip4_64(m_hZip, strStored.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, ZIP_MEMORY_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                0, ZIP_VERSION_MADE_BY, (uLong)nFlags, NeedsZip64(pSource)) != ZIP_OK)
    {
        zipCloseFileInZip(m_hZip);
        return ERR_ZIP_WRITE;
    }
    uint64_t nSize = 0;
    unsigned long nCrc = 0;
    ErrorID nResult = CopyIntoEntry(pSource, nSize, nCrc);
    if (zipCloseFileInZipRaw64(m_hZip, nSize, nCrc) != ZIP_OK)
        nResult = ERR_ZIP_WRITE;
    return nResult;
}

ErrorID CZipWriter::CopyIntoEntry(ISerialStream64In* pSource, uint64_t& nSize, unsigned long& nCrc)
{
    // One block for the writer's life: archives of many small files add entries by the thousand.
    m_block.resize(ZIP_READ_UNIT);
    void* pBlock = m_block.data();
    nCrc = crc32(0, nullptr, 0);
    if (!m_deflater.Begin())
        return ERR_ZIP_WRITE;
    for (;;)
    {
        Stream64::Size nRead = 0;
        const ErrorID nError = pSource->Read(pBlock, ZIP_READ_UNIT, &nRead);
        if (nError != ERR_OK && nError != ERR_END_OF_DATA)
            return ERR_ZIP_WRITE;
        const bool bLast = nRead == 0 || nError == ERR_END_OF_DATA;
        nCrc = crc32(nCrc, static_cast<const Bytef*>(pBlock), (uInt)nRead);
        nSize += nRead;
        m_compressed.clear();
        if (!m_deflater.Compress(pBlock, (size_t)nRead, bLast, m_compressed))
            return ERR_ZIP_WRITE;
        if (!m_compressed.empty() &&
            zipWriteInFileInZip(m_hZip, m_compressed.data(), (unsigned)m_compressed.size()) != ZIP_OK)
            return ERR_ZIP_WRITE;
        if (m_pProgress != nullptr && nRead != 0)
            m_pProgress->SetProgress(m_pProgress->GetProgress() + nRead);
        if (bLast)
            return ERR_OK;
    }
}

bool CZipWriter::Close()
{
    if (m_hZip == nullptr)
        return true;
    const int nResult = zipClose(m_hZip, nullptr);
    m_hZip = nullptr;
    return nResult == ZIP_OK;
}
