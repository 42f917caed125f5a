#pragma once
// One unit of upload: local files that go to one remote folder, as they are or in one archive.

#include "model/MaskFilter.h"

#include <cstdint>
#include <list>
#include <string>

struct BackupTarget
{
    std::string strRemoteFolder;   // relative to the set's remote folder; empty for that folder
    StringList lstFiles;           // full local paths
    uint64_t nSize = UINT64_MAX;   // of the files together, as listed; UINT64_MAX: not known
};

typedef std::list<BackupTarget> TargetList;
