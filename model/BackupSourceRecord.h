#pragma once
// The binary form of the source tree, its items and its mask filter (all present from version 1),
// and of the schedule record (present from version 2). Pattern of foundation/Serialization.h:
// nothing is written or read for a version of 0 or less.

#include "foundation/Serialization.h"
#include "model/BackupSource.h"
#include "model/ScheduleInfo.h"

ErrorID WriteSourceInfo(ISerialStream64Out* pOut, int nVersion, const SourceInfo& item);
ErrorID ReadSourceInfo(ISerialStream64In* pIn, int nVersion, SourceInfo& item);
// A list on its own, as a request argument carries it: count, then the items.
ErrorID WriteSourceList(ISerialStream64Out* pOut, int nVersion, const SourceList& lstItems);
ErrorID ReadSourceList(ISerialStream64In* pIn, int nVersion, SourceList& lstItems);

ErrorID WriteMaskFilter(ISerialStream64Out* pOut, int nVersion, const CMaskFilter& filter);
ErrorID ReadMaskFilter(ISerialStream64In* pIn, int nVersion, CMaskFilter& filter);
ErrorID ReadStringList(ISerialStream64In* pIn, int nVersion, StringList& lstTexts);
ErrorID ReadIncludeMap(ISerialStream64In* pIn, int nVersion, std::map<std::string, bool>& mapMarks);

// A filter is written as the tree it is; reading points every root at the tree read into.
ErrorID WriteBackupSource(ISerialStream64Out* pOut, int nVersion, const CBackupSource& source);
ErrorID ReadBackupSource(ISerialStream64In* pIn, int nVersion, CBackupSource& source);
ErrorID ReadBackupFilter(ISerialStream64In* pIn, int nVersion, CBackupFilter& filter);

// The two integers first, then the start: not the order the record keeps in memory.
ErrorID WriteScheduleConfig(ISerialStream64Out* pOut, int nVersion, const CScheduleConfig& config);
ErrorID ReadScheduleConfig(ISerialStream64In* pIn, int nVersion, CScheduleConfig& config);
