/*
 * Compares file records, names their backup states, and stores and loads them singly or as
 * vectors, lists and maps. The container functions hand each element to WriteFileInfo or
 * ReadFileInfo together with the format version, so the layout of a record is set in one place.
 * The stream carries no field names and these functions write no version into it: reader and
 * writer must use the same order and be given the same version. The first failing step ends the
 * work and its code is returned.
 */
#include "foundation/FileInfo.h"

#include <cstring>

std::string GetFileBackupStateName(int nState)
{
    static const char* const s_names[] = {"Unknown", "Missing in Backup", "Modified", "Backed Up", "Error",
                                          "Missing Locally", "Partially Backed Up", "Empty", "Refreshing"};
    // The position in the table is the state number, so a new name belongs at the end. With nine
    // names, 0 to 8 are valid: 3 gives "Backed Up", while -1 or 9 gives an empty string.
    if (nState < 0 || nState >= (int)(sizeof(s_names) / sizeof(s_names[0])))
        return std::string();
    return s_names[nState];
}

namespace {

// Two times with the same ticks still differ when one is marked local and the other is not.
bool SameTime(const WinFileTime& a, const WinFileTime& b)
{
    return a.time.dwLowDateTime == b.time.dwLowDateTime && a.time.dwHighDateTime == b.time.dwHighDateTime &&
           a.bLocal == b.bLocal;
}

} // namespace

// Every part must match, the display name and backup count included, so a record stored with a
// version below 3 and read into a fresh object can differ from its original.
bool CFileInfo::operator==(const CFileInfo& other) const
{
    return strLocalPath == other.strLocalPath && strRemotePath == other.strRemotePath && strName == other.strName &&
           strDisplayName == other.strDisplayName && SameTime(ftFile, other.ftFile) &&
           SameTime(ftLastOperation, other.ftLastOperation) && nLocalSize == other.nLocalSize &&
           nRemoteSize == other.nRemoteSize && nState == other.nState && nType == other.nType &&
           nBackupCount == other.nBackupCount;
}

// Stored order: the texts, the sizes, then the times, unlike the order in memory.
ErrorID WriteFileInfo(ISerialStream64Out* pOut, int nVersion, const CFileInfo& info)
{
    // Version 0 or below stores nothing and still counts as success; the reader has the same test
    // and consumes nothing.
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = WriteString(pOut, info.strLocalPath);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, info.strRemotePath);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, info.strName);
    // The display name sits in the middle of the record from version 3 on. A version 2 record goes
    // from the name straight to the sizes, so reading it as version 3 would take size bytes for a
    // string.
    if (nResult == ERR_OK && nVersion >= 3)
        nResult = WriteString(pOut, info.strDisplayName);
    if (nResult == ERR_OK)
        nResult = WriteUInt64(pOut, info.nLocalSize);
    if (nResult == ERR_OK)
        nResult = WriteUInt64(pOut, info.nRemoteSize);
    if (nResult == ERR_OK)
        nResult = WriteWinFileTime(pOut, info.ftFile);
    if (nResult == ERR_OK)
        nResult = WriteWinFileTime(pOut, info.ftLastOperation);
    if (nResult == ERR_OK)
        nResult = WriteInt(pOut, info.nState);
    if (nResult == ERR_OK)
        nResult = WriteInt(pOut, info.nType);
    if (nResult == ERR_OK && nVersion >= 3)
        nResult = WriteInt(pOut, info.nBackupCount);
    return nResult;
}

// Mirrors WriteFileInfo step by step; a change to one needs the same change in the other. Fields
// are filled in place, so after a failure the record may hold a mix of new and earlier values.
ErrorID ReadFileInfo(ISerialStream64In* pIn, int nVersion, CFileInfo& info)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = ReadString(pIn, info.strLocalPath);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, info.strRemotePath);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, info.strName);
    // Below version 3 the display name, like the backup count further down, is not touched and
    // keeps what the caller's record held.
    if (nResult == ERR_OK && nVersion >= 3)
        nResult = ReadString(pIn, info.strDisplayName);
    if (nResult == ERR_OK)
        nResult = ReadUInt64(pIn, info.nLocalSize);
    if (nResult == ERR_OK)
        nResult = ReadUInt64(pIn, info.nRemoteSize);
    if (nResult == ERR_OK)
        nResult = ReadWinFileTime(pIn, info.ftFile);
    if (nResult == ERR_OK)
        nResult = ReadWinFileTime(pIn, info.ftLastOperation);
    if (nResult == ERR_OK)
        nResult = ReadInt(pIn, info.nState);
    if (nResult == ERR_OK)
        nResult = ReadInt(pIn, info.nType);
    if (nResult == ERR_OK && nVersion >= 3)
        nResult = ReadInt(pIn, info.nBackupCount);
    return nResult;
}

namespace {

template <typename TList>
ErrorID WriteInfoList(ISerialStream64Out* pOut, int nVersion, const TList& lstInfo)
{
    if (nVersion <= 0)
        return ERR_OK;
    // The lambda carries the version to each element, as the list helper passes on only the stream
    // and the record.
    return WriteList(pOut, lstInfo,
                     [nVersion](ISerialStream64Out* p, const CFileInfo& info) { return WriteFileInfo(p, nVersion, info); });
}

template <typename TList>
ErrorID ReadInfoList(ISerialStream64In* pIn, int nVersion, TList& lstInfo)
{
    // The caller's list is left as it was here, not emptied.
    if (nVersion <= 0)
        return ERR_OK;
    return ReadList(pIn, lstInfo,
                    [nVersion](ISerialStream64In* p, CFileInfo& info) { return ReadFileInfo(p, nVersion, info); });
}

} // namespace

ErrorID WriteFileInfoVector(ISerialStream64Out* pOut, int nVersion, const FileInfoVector& lstInfo)
{
    return WriteInfoList(pOut, nVersion, lstInfo);
}

ErrorID ReadFileInfoVector(ISerialStream64In* pIn, int nVersion, FileInfoVector& lstInfo)
{
    return ReadInfoList(pIn, nVersion, lstInfo);
}

ErrorID WriteFileInfoList(ISerialStream64Out* pOut, int nVersion, const FileInfoList& lstInfo)
{
    return WriteInfoList(pOut, nVersion, lstInfo);
}

ErrorID ReadFileInfoList(ISerialStream64In* pIn, int nVersion, FileInfoList& lstInfo)
{
    return ReadInfoList(pIn, nVersion, lstInfo);
}

ErrorID WriteFileInfoMap(ISerialStream64Out* pOut, int nVersion, const FileInfoMap& mapInfo,
                         const std::string& strLastTimeStamp)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = WriteMap(
        pOut, mapInfo, [](ISerialStream64Out* p, const std::string& strKey) { return WriteString(p, strKey); },
        [nVersion](ISerialStream64Out* p, const CFileInfo& info) { return WriteFileInfo(p, nVersion, info); });
    // The time stamp follows the last map entry, so it can be reached only after the whole map has
    // been read.
    if (nResult == ERR_OK && nVersion >= 3)
        nResult = WriteString(pOut, strLastTimeStamp);
    return nResult;
}

ErrorID ReadFileInfoMap(ISerialStream64In* pIn, int nVersion, FileInfoMap& mapInfo, std::string& strLastTimeStamp)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = ReadMap(
        pIn, mapInfo, [](ISerialStream64In* p, std::string& strKey) { return ReadString(p, strKey); },
        [nVersion](ISerialStream64In* p, CFileInfo& info) { return ReadFileInfo(p, nVersion, info); });
    // For versions 1 and 2 the caller's time stamp stays unchanged, so a caller that needs a known
    // value must set it beforehand.
    if (nResult == ERR_OK && nVersion >= 3)
        nResult = ReadString(pIn, strLastTimeStamp);
    return nResult;
}
