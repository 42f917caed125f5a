/*
 * Turns source items, mask filters, whole source trees and schedule settings into a binary stream
 * and back. The order of the calls is the format, so a reader has to take its fields in the same
 * order as its writer puts them. Small records nest in larger ones: a tree is its root list, then
 * its marks, then its mask filter, with the version handed down to each nested record. A record
 * that the given version does not have yet is passed over with ERR_OK, and a reader then leaves
 * its target as it was.
 */
#include "model/BackupSourceRecord.h"

namespace
{
const int SOURCE_VERSION = 1;
const int SCHEDULE_VERSION = 2;

// Each record stops at its first field that does not succeed, and returns that result.
bool Continue(ErrorID nResult)
{
    // ERR_END_OF_DATA stops a record too: the fields after it keep the values they had, and the
    // caller receives that code.
    return nResult == ERR_OK;
}
}

ErrorID WriteSourceInfo(ISerialStream64Out* pOut, int nVersion, const SourceInfo& item)
{
    if (nVersion < SOURCE_VERSION)
        return ERR_OK;
    ErrorID nResult = WriteInt(pOut, item.nType);
    if (Continue(nResult))
        nResult = WriteString(pOut, item.strName);
    if (Continue(nResult))
        nResult = WriteString(pOut, item.strLocalPath);
    if (Continue(nResult))
        nResult = WriteString(pOut, item.strPath);
    if (Continue(nResult))
        nResult = WriteString(pOut, item.strRelativePath);
    return nResult;
}

ErrorID ReadSourceInfo(ISerialStream64In* pIn, int nVersion, SourceInfo& item)
{
    if (nVersion < SOURCE_VERSION)
        return ERR_OK;
    int32_t nType = 0;
    ErrorID nResult = ReadInt(pIn, nType);
    // The number goes through a local so that a failed read leaves item.nType alone.
    // ERR_END_OF_DATA still stores the number, although Continue then ends the record before the
    // strings.
    if (nResult == ERR_OK || nResult == ERR_END_OF_DATA)
        item.nType = nType;
    if (Continue(nResult))
        nResult = ReadString(pIn, item.strName);
    if (Continue(nResult))
        nResult = ReadString(pIn, item.strLocalPath);
    if (Continue(nResult))
        nResult = ReadString(pIn, item.strPath);
    if (Continue(nResult))
        nResult = ReadString(pIn, item.strRelativePath);
    return nResult;
}

ErrorID WriteSourceList(ISerialStream64Out* pOut, int nVersion, const SourceList& lstItems)
{
    if (nVersion < SOURCE_VERSION)
        return ERR_OK;
    // The list helper hands its callback only the stream and the item, so the version has to be
    // captured.
    return WriteList(pOut, lstItems, [nVersion](ISerialStream64Out* p, const SourceInfo& item) {
        return WriteSourceInfo(p, nVersion, item);
    });
}

ErrorID ReadSourceList(ISerialStream64In* pIn, int nVersion, SourceList& lstItems)
{
    if (nVersion < SOURCE_VERSION)
        return ERR_OK;
    return ReadList(pIn, lstItems, [nVersion](ISerialStream64In* p, SourceInfo& item) {
        return ReadSourceInfo(p, nVersion, item);
    });
}

ErrorID ReadStringList(ISerialStream64In* pIn, int nVersion, StringList& lstTexts)
{
    if (nVersion < SOURCE_VERSION)
        return ERR_OK;
    // A string has no version of its own; nVersion only decides whether the list is there at all.
    return ReadList(pIn, lstTexts, [](ISerialStream64In* p, std::string& strText) { return ReadString(p, strText); });
}

ErrorID ReadIncludeMap(ISerialStream64In* pIn, int nVersion, std::map<std::string, bool>& mapMarks)
{
    if (nVersion < SOURCE_VERSION)
        return ERR_OK;
    return ReadMap(
        pIn, mapMarks, [](ISerialStream64In* p, std::string& strKey) { return ReadString(p, strKey); },
        [](ISerialStream64In* p, bool& bValue) { return ReadBool(p, bValue); });
}

ErrorID WriteMaskFilter(ISerialStream64Out* pOut, int nVersion, const CMaskFilter& filter)
{
    if (nVersion < SOURCE_VERSION)
        return ERR_OK;
    // The flag precedes the masks, and ReadMaskFilter depends on that order.
    ErrorID nResult = WriteBool(pOut, filter.bIncludeAll);
    if (Continue(nResult))
        nResult = WriteList(pOut, filter.lstMasks,
                            [](ISerialStream64Out* p, const std::string& strMask) { return WriteString(p, strMask); });
    return nResult;
}

ErrorID ReadMaskFilter(ISerialStream64In* pIn, int nVersion, CMaskFilter& filter)
{
    if (nVersion < SOURCE_VERSION)
        return ERR_OK;
    ErrorID nResult = ReadBool(pIn, filter.bIncludeAll);
    // ReadStringList tests the version again against the same limit, so the test cannot fail at
    // this point.
    if (Continue(nResult))
        nResult = ReadStringList(pIn, nVersion, filter.lstMasks);
    return nResult;
}

ErrorID WriteBackupSource(ISerialStream64Out* pOut, int nVersion, const CBackupSource& source)
{
    if (nVersion < SOURCE_VERSION)
        return ERR_OK;
    ErrorID nResult = WriteSourceList(pOut, nVersion, source.m_lstRoots);
    if (Continue(nResult))
        nResult = WriteMap(
            pOut, source.m_mapMarks, [](ISerialStream64Out* p, const std::string& strKey) { return WriteString(p, strKey); },
            [](ISerialStream64Out* p, bool bValue) { return WriteBool(p, bValue); });
    if (Continue(nResult))
        nResult = WriteMaskFilter(pOut, nVersion, source.m_filter);
    return nResult;
}

ErrorID ReadBackupSource(ISerialStream64In* pIn, int nVersion, CBackupSource& source)
{
    if (nVersion < SOURCE_VERSION)
        return ERR_OK;
    // Cleared only after the version test, so a version 0 read keeps the old tree. From here on a
    // failed read leaves a partial tree, without old roots or marks mixed in. The mask filter is
    // not cleared and keeps its values when reading stops before it.
    source.m_lstRoots.clear();
    source.m_mapMarks.clear();
    ErrorID nResult = ReadSourceList(pIn, nVersion, source.m_lstRoots);
    if (Continue(nResult))
        nResult = ReadIncludeMap(pIn, nVersion, source.m_mapMarks);
    if (Continue(nResult))
        nResult = ReadMaskFilter(pIn, nVersion, source.m_filter);
    // The owner is not part of the stream, so it is set here. The loop runs whatever the result,
    // which gives roots read before a failure their owner too. The pointer is to this very object
    // and holds only while it stays at its address.
    for (SourceInfo& root : source.m_lstRoots)
        root.pOwner = &source;
    return nResult;
}

ErrorID ReadBackupFilter(ISerialStream64In* pIn, int nVersion, CBackupFilter& filter)
{
    // CBackupFilter adds no data to its base class, so the tree's format serves it unchanged.
    return ReadBackupSource(pIn, nVersion, filter);
}

ErrorID WriteScheduleConfig(ISerialStream64Out* pOut, int nVersion, const CScheduleConfig& config)
{
    // With version 1 the source records are written but this one adds nothing; from version 2 on
    // both are present.
    if (nVersion < SCHEDULE_VERSION)
        return ERR_OK;
    ErrorID nResult = WriteBool(pOut, config.bEnabled);
    if (Continue(nResult))
        nResult = WriteInt(pOut, config.schedule.nType);
    if (Continue(nResult))
        nResult = WriteInt(pOut, config.schedule.nParam);
    if (Continue(nResult))
        nResult = WriteSystemTime(pOut, config.schedule.stStart);
    return nResult;
}

ErrorID ReadScheduleConfig(ISerialStream64In* pIn, int nVersion, CScheduleConfig& config)
{
    // For version 1 the settings already in config stand, so the caller decides what an older
    // stream means.
    if (nVersion < SCHEDULE_VERSION)
        return ERR_OK;
    ErrorID nResult = ReadBool(pIn, config.bEnabled);
    // One local serves both integers, so each is copied to its field before the next read reuses
    // it.
    int32_t nValue = 0;
    if (Continue(nResult))
    {
        nResult = ReadInt(pIn, nValue);
        if (nResult == ERR_OK || nResult == ERR_END_OF_DATA)
            config.schedule.nType = nValue;
    }
    if (Continue(nResult))
    {
        nResult = ReadInt(pIn, nValue);
        if (nResult == ERR_OK || nResult == ERR_END_OF_DATA)
            config.schedule.nParam = nValue;
    }
    if (Continue(nResult))
        nResult = ReadSystemTime(pIn, config.schedule.stStart);
    return nResult;
}
