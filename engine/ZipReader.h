#pragma once
// CZipReader: opens a zip archive and extracts single entries into a folder. An entry whose name
// is absolute, holds a drive or climbs with ".." is never written: a damaged or hostile archive
// cannot reach outside the target folder. Each file is written under a temporary name beside
// its place and replaces an existing file only when it is complete and its CRC-32 matched.

#include "foundation/ErrorID.h"
#include "foundation/ProgressHandler.h"

#include <cstdint>
#include <string>

struct ZipEntryInfo
{
    std::string strName;      // "/" turned into "\"
    std::string strComment;
    uint32_t nVersionMadeBy = 0;
    uint32_t nVersionNeeded = 0;
    uint32_t nFlags = 0;
    uint32_t nMethod = 0;
    uint32_t nDosDate = 0;    // date in the high half, time in the low half
    uint32_t nCrc32 = 0;
    uint64_t nCompressedSize = 0;
    uint64_t nUncompressedSize = 0;
    uint32_t nInternalAttributes = 0;
    uint32_t nExternalAttributes = 0;
    bool bIsFolder = false;
};

class CZipReader
{
public:
    // Opens the archive when a path is given.
    explicit CZipReader(IProgressHandler* pProgress, const char* pszPath = nullptr);
    virtual ~CZipReader();
    CZipReader(const CZipReader&) = delete;
    CZipReader& operator=(const CZipReader&) = delete;

    // The default folder becomes the archive's full path without its extension.
    ErrorID Open(const std::string& strPath);
    bool Close();

    uint32_t GetEntryCount();
    // The current entry.
    bool GetEntryInfo(ZipEntryInfo& info);
    // Makes the entry of that name current ("\" and "/" alike, case ignored). With bByBaseName
    // a bare file name also finds the first entry of that base name.
    bool Locate(const std::string& strName, bool bByBaseName);
    // Writes the current entry into the folder (the default folder when null); with bFlatten
    // under its base name only, else under its whole relative name.
    bool ExtractCurrent(const char* pszFolder, bool bFlatten);
    // Locate (by base name when flattening) and ExtractCurrent in one, as an ErrorID.
    ErrorID Extract(const std::string& strName, const std::string& strFolder, bool bFlatten);

    const std::string& GetDefaultFolder() const { return m_strDefaultFolder; }

    // Whether an entry name (with "\") is relative and stays inside the folder it goes to.
    static bool IsSafeEntryName(const std::string& strName);

private:
    bool WriteCurrentTo(const std::string& strPath, const ZipEntryInfo& info);

    void* m_hZip;
    std::string m_strDefaultFolder;
    IProgressHandler* m_pProgress;
};
