#pragma once
// The stored form of what a backup set covers: source items, the source tree with its marks and
// mask filter, and the selection form of a tree that restricts one operation.

#include "foundation/Serialization.h"
#include "model/BackupSource.h"

#include <map>
#include <string>

// Type, then name, local path, path and relative path; the owner is not stored.
ErrorID WriteSourceInfo(ISerialStream64Out* pOut, int nVersion, const SourceInfo& info);
ErrorID ReadSourceInfo(ISerialStream64In* pIn, int nVersion, SourceInfo& info);
ErrorID WriteSourceList(ISerialStream64Out* pOut, int nVersion, const SourceList& lstItems);
ErrorID ReadSourceList(ISerialStream64In* pIn, int nVersion, SourceList& lstItems);

// The marks: lower-cased path and included flag, in path order.
ErrorID WriteIncludeMap(ISerialStream64Out* pOut, int nVersion, const std::map<std::string, bool>& mapMarks);
ErrorID ReadIncludeMap(ISerialStream64In* pIn, int nVersion, std::map<std::string, bool>& mapMarks);
ErrorID WriteStringList(ISerialStream64Out* pOut, int nVersion, const StringList& lstTexts);
ErrorID ReadStringList(ISerialStream64In* pIn, int nVersion, StringList& lstTexts);

// Mode, then the masks in the user's order.
ErrorID WriteMaskFilter(ISerialStream64Out* pOut, int nVersion, const CMaskFilter& filter);
ErrorID ReadMaskFilter(ISerialStream64In* pIn, int nVersion, CMaskFilter& filter);

// Roots, marks, mask filter. The reader empties the tree first and points the roots it read at
// the tree.
ErrorID WriteBackupSource(ISerialStream64Out* pOut, int nVersion, const CBackupSource& source);
ErrorID ReadBackupSource(ISerialStream64In* pIn, int nVersion, CBackupSource& source);
ErrorID ReadBackupFilter(ISerialStream64In* pIn, int nVersion, CBackupFilter& filter);
