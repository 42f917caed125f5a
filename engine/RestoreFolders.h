#pragma once
// The folders that a restore makes for the files it brings back. A file that does not come (a
// wrong password, a failed download or extraction) must not leave its folders behind, empty: the
// folders that did not exist before the restore and hold nothing after it go again. Folders that
// were there before are never touched.

#include <set>
#include <string>

class CRestoreFolders
{
public:
    // Before the restore: the folders of the path that do not exist yet.
    void NoteMissing(const std::string& strFolder);
    // After it: the noted folders that hold nothing, the deepest first; one that holds anything
    // stays, and so do the folders above it.
    void RemoveEmpty() const;

private:
    std::set<std::string> m_missing;
};
