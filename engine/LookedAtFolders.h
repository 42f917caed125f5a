#pragma once
// The folders whose every file a backup's change test opened and compared with its record, and
// of which nothing was transferred since: the refresh that follows the backup compares their
// files with a new folder listing alone (sizes and times), without opening each one again. A
// transfer makes its file's folder count as not looked at, so that it is read as a refresh
// always reads.

#include "foundation/CritSec.h"

#include <set>
#include <string>

class CLookedAtFolders
{
public:
    // The folder's local path key (lower-cased, ending with "\").
    void Add(const std::string& strFolderKey);
    // The folder of a local file (any letter case) stops counting.
    void ForgetFolderOf(const std::string& strLocalFile);
    bool Contains(const std::string& strFolderKey) const;
    void Clear();

private:
    mutable CCritSec m_lock;   // transfers report from the script's thread
    std::set<std::string> m_folders;
};
