#pragma once
// The record of one backed-up file, folder or registry item, its lists, and the keyed map that
// the engine keeps of them.

#include "foundation/Serialization.h"
#include "foundation/WinFileTime.h"

#include <list>
#include <map>
#include <string>
#include <vector>

enum FileBackupState
{
    FILE_STATE_UNKNOWN = 0,
    FILE_STATE_MISSING_IN_BACKUP = 1,
    FILE_STATE_MODIFIED = 2,
    FILE_STATE_BACKED_UP = 3,
    FILE_STATE_ERROR = 4,
    FILE_STATE_MISSING_LOCALLY = 5,
    FILE_STATE_PARTIALLY_BACKED_UP = 6,
    FILE_STATE_EMPTY = 7,
    FILE_STATE_REFRESHING = 8,
};

// The name the GUI shows; empty for a value that is not a state.
std::string GetFileBackupStateName(int nState);

class CFileInfo
{
public:
    CFileInfo() : nLocalSize(0), nRemoteSize(0), nState(FILE_STATE_MISSING_IN_BACKUP), nType(0), nBackupCount(0) {}

    bool operator==(const CFileInfo& other) const;
    bool operator!=(const CFileInfo& other) const { return !(*this == other); }

    std::string strLocalPath;     // in its own letter case; a registry item's is its ".reg" file
    std::string strRemotePath;    // relative to the set's remote folder
    std::string strName;
    std::string strDisplayName;   // a registry item's key path; empty for files and folders
    WinFileTime ftFile;           // last write of the local item
    WinFileTime ftLastOperation;  // end of the item's last transfer
    uint64_t nLocalSize;
    uint64_t nRemoteSize;
    int32_t nState;               // FileBackupState
    int32_t nType;                // the source item type: 0 folder, 1 file, 2 registry
    int32_t nBackupCount;
};

typedef std::list<CFileInfo> FileInfoList;
typedef std::vector<CFileInfo> FileInfoVector;
// Keyed by the lower-cased local path, in byte order of the keys.
typedef std::map<std::string, CFileInfo> FileInfoMap;

ErrorID WriteFileInfo(ISerialStream64Out* pOut, int nVersion, const CFileInfo& info);
ErrorID ReadFileInfo(ISerialStream64In* pIn, int nVersion, CFileInfo& info);

// A count, then the records, each in the version of the enclosing message.
ErrorID WriteFileInfoVector(ISerialStream64Out* pOut, int nVersion, const FileInfoVector& lstInfo);
ErrorID ReadFileInfoVector(ISerialStream64In* pIn, int nVersion, FileInfoVector& lstInfo);
ErrorID WriteFileInfoList(ISerialStream64Out* pOut, int nVersion, const FileInfoList& lstInfo);
ErrorID ReadFileInfoList(ISerialStream64In* pIn, int nVersion, FileInfoList& lstInfo);

// The content of the engine's record of backed-up files: the entries in key order and, from
// version 3 on, the name of the last time-stamp folder. Keys are taken exactly as read.
ErrorID WriteFileInfoMap(ISerialStream64Out* pOut, int nVersion, const FileInfoMap& mapInfo,
                         const std::string& strLastTimeStamp);
ErrorID ReadFileInfoMap(ISerialStream64In* pIn, int nVersion, FileInfoMap& mapInfo, std::string& strLastTimeStamp);
