#pragma once
// CZipWriter: makes a zip archive whose entries are read from streams (deflate, no encryption).
// Entry names are relative: an empty name, a drive or a ".." step is refused. Zip64 records are
// written only for what needs them (an entry or an offset of 4 GiB or more, more than 65,535
// entries), so ordinary archives stay readable by every zip reader.

#include "engine/RawDeflater.h"
#include "foundation/ErrorID.h"
#include "foundation/ProgressHandler.h"
#include "foundation/Streams.h"

#include <windows.h>

#include <string>
#include <vector>

class CZipWriter
{
public:
    // The progress item, if any, is moved forward by the bytes written into entries.
    explicit CZipWriter(IProgressHandler* pProgress);
    virtual ~CZipWriter();
    CZipWriter(const CZipWriter&) = delete;
    CZipWriter& operator=(const CZipWriter&) = delete;

    // Creates the archive (closing one held before). With bAppend and an existing file the
    // archive is written after the file's own bytes.
    ErrorID Open(const std::string& strPath, bool bAppend);
    // One entry from the source's bytes up to its end. The time is stored by its calendar
    // fields as given (a file's last-write time in UTC); none means the local time now.
    ErrorID AddFile(const std::string& strEntryName, ISerialStream64In* pSource, const FILETIME* pTime);
    // Writes the central directory and closes; true also when nothing was open.
    bool Close();

    // The name under which an entry is stored, or "" when the name is refused.
    static std::string StoredEntryName(const std::string& strEntryName);

private:
    // Deflates the source into the open entry; nSize and nCrc describe the data read.
    ErrorID CopyIntoEntry(ISerialStream64In* pSource, uint64_t& nSize, unsigned long& nCrc);

    void* m_hZip;
    IProgressHandler* m_pProgress;
    CRawDeflater m_deflater;
    std::vector<char> m_block;
    std::vector<char> m_compressed;
};
