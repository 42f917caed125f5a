#pragma once
// The part of the record of backed-up files that backup planning reads and writes. Records are
// pointers into the record; hold GetLock() while using one.

#include "foundation/CritSec.h"
#include "foundation/FileInfo.h"
#include "model/SourceInfo.h"

#include <string>

class IBackupRecords
{
public:
    virtual ~IBackupRecords() {}

    // Re-entrant; the planner holds it across a look-up and its use of the record.
    virtual CCritSec& GetLock() = 0;
    // The record of a local path, or null.
    virtual CFileInfo* Find(const std::string& strPath) = 0;
    // The item's record, made when absent (then *pbCreated is true). With pbCreated given, an
    // existing registry record exports its key afresh.
    virtual CFileInfo* UpdateLocalFileInfo(const SourceInfo& source, bool* pbCreated) = 0;
};
