#pragma once
// What a restore fetches: one entry per stored remote file (so that the files of one archive are
// restored by one action), with the records of the files it holds and the local folder each goes
// back into.

#include "foundation/FileInfo.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>

// A copy of a file's record and the local folder it is restored into.
typedef std::list<std::pair<CFileInfo, std::string>> FileInfoPairList;

struct RestoreTargetEntry
{
    uint64_t nRemoteSize = 0;
    FileInfoPairList lstFiles;
};

// By full remote path, in byte order.
typedef std::map<std::string, RestoreTargetEntry> RestoreTargetList;
