/*
 * Climbs from a target folder to its nearest existing ancestor and collects the paths missing on
 * the way, so that those left empty can go once the script has run.
 */
#include "engine/RestoreFolders.h"

#include "foundation/LongPath.h"
#include "foundation/PathUtils.h"

#include <algorithm>
#include <vector>

void CRestoreFolders::NoteMissing(const std::string& strFolder)
{
    std::string strPath = RemovePathSeparator(strFolder, '\\');
    while (!strPath.empty() && !IsFolder(strPath))
    {
        m_missing.insert(strPath);
        const std::string strParent = RemovePathSeparator(GetFolderPart(strPath), '\\');
        // A parent no shorter than its child ends the climb, which could otherwise repeat the same
        // path for ever.
        if (strParent.size() >= strPath.size())
            break;
        strPath = strParent;
    }
}

void CRestoreFolders::RemoveEmpty() const
{
    std::vector<std::string> folders(m_missing.begin(), m_missing.end());
    // A parent's path is shorter than its child's, so noted subfolders are tried first.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    // Only an empty folder can be removed: one that received anything stays as it is.
    for (const std::string& strFolder : folders)
        RemoveFolderAnyLength(strFolder);
}
