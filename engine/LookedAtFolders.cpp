/*
 * Keeps a lock-guarded set of folder keys matched by exact string, so Add and Contains need keys
 * in the form that ForgetFolderOf builds.
 */
#include "engine/LookedAtFolders.h"

#include "foundation/PathUtils.h"
#include "model/SourceInfo.h"

void CLookedAtFolders::Add(const std::string& strFolderKey)
{
    CCritSecLock lock(m_lock);
    m_folders.insert(strFolderKey);
}

void CLookedAtFolders::ForgetFolderOf(const std::string& strLocalFile)
{
    const std::string strFolder = AppendPathSeparator(LowerPath(GetFolderPart(strLocalFile)), '\\');
    CCritSecLock lock(m_lock);
    m_folders.erase(strFolder);
}

bool CLookedAtFolders::Contains(const std::string& strFolderKey) const
{
    CCritSecLock lock(m_lock);
    return m_folders.count(strFolderKey) != 0;
}

void CLookedAtFolders::Clear()
{
    CCritSecLock lock(m_lock);
    m_folders.clear();
}
