#pragma once
// One unit of upload: local files that go to one remote folder, as they are or in one archive.
//
// A first backup plans one target per file before the first upload, so the list is kept compact:
// targets lie in blocks rather than in a node each, and a target's files in one array.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct BackupTarget
{
    std::string strRemoteFolder;         // relative to the set's remote folder; empty for that folder
    std::vector<std::string> lstFiles;   // full local paths
    uint64_t nSize = UINT64_MAX;         // of the files together, as listed; UINT64_MAX: not known
};

// Appending keeps references to the targets already in it valid.
typedef std::deque<BackupTarget> TargetList;
