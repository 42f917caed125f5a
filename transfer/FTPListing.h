#pragma once
// CFTPListing: the entries of one remote folder, split into files and folders. Filled from
// the free-form text of an FTP LIST reply (Unix long listings in their many variants, and
// the DOS layout of Windows servers), from SFTP listing text, or from a folder search.

#include "foundation/Buffer.h"
#include "foundation/ErrorID.h"

#include <windows.h>

#include <cstdint>
#include <list>
#include <string>

class CFTPListing
{
public:
    enum EntryType { TypeFolder = 1, TypeFile = 2, TypeLink = 3 };

    struct Date
    {
        uint16_t nYear;
        uint8_t nMonth;   // 1 to 12
        uint8_t nDay;
    };
    struct Time
    {
        uint8_t nHour;
        uint8_t nMinute;
        uint8_t nSecond;
        uint8_t nReserved;
    };

    struct FileInfo
    {
        // An entry whose date cannot be read carries the zero FILETIME: 1601-01-01 00:00:00.
        FileInfo();
        // A folder-search entry; its last-write time in local time. A symbolic link or junction
        // is a link (type 3), whatever it leads to.
        explicit FileInfo(const WIN32_FIND_DATAA& data);

        std::string strName;
        int32_t nType;
        uint64_t nSize;
        Date date;
        Time time;
    };

    CFTPListing() {}
    virtual ~CFTPListing();

    // Replaces both lists with the entries of the reply; an empty reply changes nothing.
    // Lines that are no entry are left out. Always 0.
    ErrorID Parse(const CBuffer& reply);
    ErrorID Parse(const char* pText, size_t nLength);
    // By name, bytes compared unsigned, a prefix before the longer name.
    void Sort(bool bAscending);

    std::list<FileInfo> lstFiles;     // type 2
    std::list<FileInfo> lstFolders;   // types 1 and 3
};

// One line of a LIST reply; false when it is no usable entry.
bool ParseListLine(const char* szLine, std::string& strName, int32_t& nType, uint64_t& nSize,
                   CFTPListing::Date& date, CFTPListing::Time& time);
// The same with a given current local time, which dates lines that carry no year.
bool ParseListLine(const char* szLine, const SYSTEMTIME& stNow, std::string& strName, int32_t& nType,
                   uint64_t& nSize, CFTPListing::Date& date, CFTPListing::Time& time);
