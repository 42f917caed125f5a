/*
 * Stores a source tree and reads it back. WriteBackupSource and ReadBackupSource call the
 * functions for the item list, the marks and the mask filter, and these go down to single fields.
 * The records written here carry no field names, so each reader must take the fields in exactly
 * the order of its writer. The first result other than ERR_OK ends the chain and is returned. A
 * version of zero or less transfers nothing and still reports ERR_OK.
 */
#include "model/SourceRecords.h"

// The listing fields (bListed, nListedSize, ftListedWrite) are left out along with the owner, so a
// stored item does not bring back what a folder listing said of it.
ErrorID WriteSourceInfo(ISerialStream64Out* pOut, int nVersion, const SourceInfo& info)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = WriteInt(pOut, info.nType);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, info.strName);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, info.strLocalPath);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, info.strPath);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, info.strRelativePath);
    return nResult;
}

ErrorID ReadSourceInfo(ISerialStream64In* pIn, int nVersion, SourceInfo& info)
{
    if (nVersion <= 0)
        return ERR_OK;
    // Starts from the present type, so a read that delivers no number leaves nType as it was.
    int32_t nType = info.nType;
    ErrorID nResult = ReadInt(pIn, nType);
    // The type is also taken over when the data ends with it. ERR_END_OF_DATA is still returned,
    // and the strings after it are not read and keep their values.
    if (nResult == ERR_OK || nResult == ERR_END_OF_DATA)
        info.nType = nType;
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, info.strName);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, info.strLocalPath);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, info.strPath);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, info.strRelativePath);
    return nResult;
}

ErrorID WriteSourceList(ISerialStream64Out* pOut, int nVersion, const SourceList& lstItems)
{
    if (nVersion <= 0)
        return ERR_OK;
    // The callback receives only the stream and the item, so the lambda captures the version to
    // hand it on to each record.
    return WriteList(pOut, lstItems,
                     [nVersion](ISerialStream64Out* p, const SourceInfo& info) { return WriteSourceInfo(p, nVersion, info); });
}

ErrorID ReadSourceList(ISerialStream64In* pIn, int nVersion, SourceList& lstItems)
{
    if (nVersion <= 0)
        return ERR_OK;
    return ReadList(pIn, lstItems,
                    [nVersion](ISerialStream64In* p, SourceInfo& info) { return ReadSourceInfo(p, nVersion, info); });
}

ErrorID WriteIncludeMap(ISerialStream64Out* pOut, int nVersion, const std::map<std::string, bool>& mapMarks)
{
    if (nVersion <= 0)
        return ERR_OK;
    return WriteMap(
        pOut, mapMarks, [](ISerialStream64Out* p, const std::string& strPath) { return WriteString(p, strPath); },
        [](ISerialStream64Out* p, bool bIncluded) { return WriteBool(p, bIncluded); });
}

ErrorID ReadIncludeMap(ISerialStream64In* pIn, int nVersion, std::map<std::string, bool>& mapMarks)
{
    if (nVersion <= 0)
        return ERR_OK;
    // Key and value readers must mirror the pair in WriteIncludeMap: the path as a string, then
    // the flag as a bool.
    return ReadMap(
        pIn, mapMarks, [](ISerialStream64In* p, std::string& strPath) { return ReadString(p, strPath); },
        [](ISerialStream64In* p, bool& bIncluded) { return ReadBool(p, bIncluded); });
}

ErrorID WriteStringList(ISerialStream64Out* pOut, int nVersion, const StringList& lstTexts)
{
    if (nVersion <= 0)
        return ERR_OK;
    return WriteList(pOut, lstTexts, [](ISerialStream64Out* p, const std::string& s) { return WriteString(p, s); });
}

ErrorID ReadStringList(ISerialStream64In* pIn, int nVersion, StringList& lstTexts)
{
    if (nVersion <= 0)
        return ERR_OK;
    return ReadList(pIn, lstTexts, [](ISerialStream64In* p, std::string& s) { return ReadString(p, s); });
}

ErrorID WriteMaskFilter(ISerialStream64Out* pOut, int nVersion, const CMaskFilter& filter)
{
    if (nVersion <= 0)
        return ERR_OK;
    // The mode goes first and the masks follow as a nested string list, under the same version.
    ErrorID nResult = WriteBool(pOut, filter.bIncludeAll);
    if (nResult == ERR_OK)
        nResult = WriteStringList(pOut, nVersion, filter.lstMasks);
    return nResult;
}

ErrorID ReadMaskFilter(ISerialStream64In* pIn, int nVersion, CMaskFilter& filter)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = ReadBool(pIn, filter.bIncludeAll);
    if (nResult == ERR_OK)
        nResult = ReadStringList(pIn, nVersion, filter.lstMasks);
    return nResult;
}

ErrorID WriteBackupSource(ISerialStream64Out* pOut, int nVersion, const CBackupSource& source)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = WriteSourceList(pOut, nVersion, source.m_lstRoots);
    if (nResult == ERR_OK)
        nResult = WriteIncludeMap(pOut, nVersion, source.m_mapMarks);
    if (nResult == ERR_OK)
        nResult = WriteMaskFilter(pOut, nVersion, source.m_filter);
    return nResult;
}

ErrorID ReadBackupSource(ISerialStream64In* pIn, int nVersion, CBackupSource& source)
{
    if (nVersion <= 0)
        return ERR_OK;
    // Runs only for a positive version; otherwise the tree keeps its old roots and marks. The mask
    // filter is not emptied here but left to ReadMaskFilter, so a failure before that step leaves
    // the old filter beside the new roots.
    source.m_lstRoots.clear();
    source.m_mapMarks.clear();
    ErrorID nResult = ReadSourceList(pIn, nVersion, source.m_lstRoots);
    if (nResult == ERR_OK)
        nResult = ReadIncludeMap(pIn, nVersion, source.m_mapMarks);
    if (nResult == ERR_OK)
        nResult = ReadMaskFilter(pIn, nVersion, source.m_filter);
    // Items ask their tree whether they are selected; they must ask this one.
    for (SourceInfo& root : source.m_lstRoots)
        root.pOwner = &source;
    return nResult;
}

// A filter is read with the layout of a full source tree; whatever CBackupFilter adds to its base
// is not touched.
ErrorID ReadBackupFilter(ISerialStream64In* pIn, int nVersion, CBackupFilter& filter)
{
    return ReadBackupSource(pIn, nVersion, filter);
}
