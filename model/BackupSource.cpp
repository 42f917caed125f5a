/*
 * Decides which paths belong to a backup set, from a sorted list of roots and a map of include and
 * exclude marks. A path is included when a root contains it and the nearest mark at or above it
 * says yes, so a mark is needed only where the choice changes. AddRoot, Include and RemoveRoot
 * change roots and marks together, using CleanupDescendants to clear the marks of a subtree. Keys
 * are compared as plain text, so queries must use the same normalised form as the stored paths.
 */
#include "model/BackupSource.h"

#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"

#include <algorithm>

namespace
{
bool IsSeparator(char ch)
{
    return ch == '\\' || ch == '/';
}

bool HasTextPrefix(const std::string& strPrefix, const std::string& strPath)
{
    // A path shorter than the prefix compares unequal, so no length check is needed.
    return strPath.compare(0, strPrefix.size(), strPrefix) == 0;
}
}

CBackupSource::CBackupSource(const CBackupSource& other)
    : m_lstRoots(other.m_lstRoots), m_mapMarks(other.m_mapMarks), m_filter(other.m_filter)
{
    // The copied roots must name this object as their owner, not the one they were copied from.
    PointRootsAtThis();
}

CBackupSource& CBackupSource::operator=(const CBackupSource& other)
{
    if (this != &other)
    {
        m_lstRoots = other.m_lstRoots;
        m_mapMarks = other.m_mapMarks;
        m_filter = other.m_filter;
        PointRootsAtThis();
    }
    return *this;
}

void CBackupSource::PointRootsAtThis()
{
    for (SourceInfo& root : m_lstRoots)
        root.pOwner = this;
}

const SourceInfo* CBackupSource::FindContainingRoot(const std::string& strPath) const
{
    for (const SourceInfo& root : m_lstRoots)
    {
        if (IsPathWithin(root.strLocalPath, strPath))
            return &root;
    }
    return nullptr;
}

// Only keys that end at a component boundary of the path can govern it, so instead of scanning
// every mark the path's own boundaries are looked up, longest first.
const bool* CBackupSource::FindNearestMark(const std::string& strPath) const
{
    auto it = m_mapMarks.find(strPath);
    if (it != m_mapMarks.end())
        return &it->second;
    // For "c:\a\b" the lookups after the full path are "c:\a\", "c:\a", "c:\" and "c:". Both
    // spellings are tried because a key may be stored with or without its trailing separator.
    for (size_t nPos = strPath.size(); nPos-- > 0;)
    {
        if (!IsSeparator(strPath[nPos]))
            continue;
        // When the path itself ends in this separator, the longer spelling is the whole path,
        // which was looked up above.
        if (nPos + 1 < strPath.size())
        {
            it = m_mapMarks.find(strPath.substr(0, nPos + 1));
            if (it != m_mapMarks.end())
                return &it->second;
        }
        it = m_mapMarks.find(strPath.substr(0, nPos));
        if (it != m_mapMarks.end())
            return &it->second;
    }
    return nullptr;
}

ErrorID CBackupSource::AddRoot(const std::string& strPath, bool bCleanup)
{
    TRACED_OPERATION("ErrorID CBackupSource::AddRoot( const std::string& strPath, bool bCleanup )");
    SourceInfo item;
    item.pOwner = this;
    ErrorID nError = item.Create(strPath);
    if (nError)
        return nError;
    if (FindContainingRoot(item.strLocalPath))
        return ERR_ALREADY_IN_FORCE;

    m_lstRoots.push_back(item);
    m_lstRoots.sort();
    // Cleanup also removes a mark on the path itself, so it has to run before the root's own mark
    // is set below.
    if (bCleanup)
        CleanupDescendants(item.strLocalPath);
    m_mapMarks[item.strLocalPath] = true;

    // The new root may cover roots added before; those would otherwise be walked twice.
    SourceList lstKept;
    // Only the root entry is dropped, not its marks: without cleanup, an older exclusion inside
    // the covered root still holds under the new one.
    for (const SourceInfo& root : m_lstRoots)
    {
        bool bCovered = std::any_of(m_lstRoots.begin(), m_lstRoots.end(), [&root](const SourceInfo& other) {
            return other.strLocalPath != root.strLocalPath && IsPathWithin(other.strLocalPath, root.strLocalPath);
        });
        if (!bCovered)
            lstKept.push_back(root);
    }
    m_lstRoots.swap(lstKept);
    return ERR_OK;
}

ErrorID CBackupSource::RemoveRoot(const std::string& strPath)
{
    TRACED_OPERATION("ErrorID CBackupSource::RemoveRoot(const std::string& strPath)");
    std::string strKey = RemovePathSeparator(LowerPath(strPath), '\\');
    // The path is tried without and then with a trailing separator, so "D:\" is looked for as "d:"
    // and then as "d:\". A path that is no root still gives ERR_OK.
    for (int nAttempt = 0; nAttempt < 2; ++nAttempt)
    {
        auto it = std::find_if(m_lstRoots.begin(), m_lstRoots.end(),
                               [&strKey](const SourceInfo& root) { return root.strLocalPath == strKey; });
        if (it != m_lstRoots.end())
        {
            m_lstRoots.erase(it);
            CleanupDescendants(strKey);
            break;
        }
        strKey = AppendPathSeparator(strKey, '\\');
    }
    return ERR_OK;
}

void CBackupSource::CleanupDescendants(const std::string& strPath)
{
    TRACED_OPERATION("void CBackupSource::CleanupDescendants(const std::string& strPath)");
    // The map is sorted by text, so the keys beginning with strPath form one run that starts at
    // lower_bound. The run may also hold siblings such as "c:\database" for "c:\data"; keys that
    // IsPathWithin rejects are stepped over and do not end the loop.
    for (auto it = m_mapMarks.lower_bound(strPath); it != m_mapMarks.end() && HasTextPrefix(strPath, it->first);)
    {
        if (IsPathWithin(strPath, it->first))
            it = m_mapMarks.erase(it);
        else
            ++it;
    }
}

ErrorID CBackupSource::Include(const std::string& strPath, bool bInclude, bool bRecursive)
{
    TRACED_OPERATION("ErrorID CBackupSource::Include( const std::string& strPath, bool bInclude, bool bRecursive )");
    const std::string strKey = LowerPath(strPath);
    bool bIsRoot = std::any_of(m_lstRoots.begin(), m_lstRoots.end(),
                               [&strKey](const SourceInfo& root) { return root.strLocalPath == strKey; });
    if (!bIsRoot)
    {
        // With its own mark gone, the path shows what it inherits. Re-including an excluded
        // "c:\a\b" under an included "c:\a" needs no new mark: erasing the old one was the change,
        // although the result is ERR_ALREADY_IN_FORCE. Roots skip this, having no root above to
        // inherit from.
        m_mapMarks.erase(strKey);
        if (IsIncluded(strKey) == bInclude)
            return ERR_ALREADY_IN_FORCE;
    }
    if (bRecursive)
        CleanupDescendants(strKey);
    m_mapMarks[strKey] = bInclude;
    return ERR_OK;
}

// Asked for every entry of every listed folder: no trace check points here.
bool CBackupSource::IsIncluded(const std::string& strPath) const
{
    // Marks count only beneath a root; one left outside every root includes nothing.
    if (!FindContainingRoot(strPath))
        return false;
    const bool* pMark = FindNearestMark(strPath);
    return pMark && *pMark;
}

bool CBackupSource::IsPathSelected(const std::string& strPath, bool bFolder) const
{
    if (IsIncluded(strPath))
        return bFolder || m_filter.MatchPath(strPath);
    // A folder that is not included itself is still selected when a mark below it includes
    // something; otherwise a walk would never reach that item.
    return bFolder && HasSubItems(strPath, SubItemIncluded);
}

bool CBackupSource::IsItemSelected(const SourceInfo& item) const
{
    // Unlike IsPathSelected, this does not look below the item, so an excluded folder with
    // included contents gives false.
    return IsIncluded(item.strLocalPath) && m_filter.MatchSource(item);
}

bool CBackupSource::HasSubItems(const std::string& strPath, SubItemType type) const
{
    TRACED_OPERATION("bool CBackupSource::HasSubItems(const std::string& strPath, SubItemType type) const");
    const bool bWanted = type == SubItemIncluded;
    for (auto it = m_mapMarks.lower_bound(strPath); it != m_mapMarks.end() && HasTextPrefix(strPath, it->first); ++it)
    {
        // Only explicit marks are seen: an included folder without marks beneath it has no
        // included sub-items by this test.
        if (it->second == bWanted && IsPathWithin(strPath, it->first))
            return true;
    }
    return false;
}

ErrorID CBackupSource::GetRoots(SourceList& lstRoots) const
{
    // Appends, so entries already in the caller's list stay.
    lstRoots.insert(lstRoots.end(), m_lstRoots.begin(), m_lstRoots.end());
    return ERR_OK;
}

bool CBackupSource::FindRoot(const SourceInfo& item, std::string& strRootLocalPath,
                             std::string& strRootRelativePath) const
{
    const SourceInfo* pRoot = FindContainingRoot(item.strLocalPath);
    // A root has no root above itself, so it gives false and leaves both output texts untouched.
    if (!pRoot || pRoot->strLocalPath == item.strLocalPath)
        return false;
    strRootLocalPath = pRoot->strLocalPath;
    strRootRelativePath = pRoot->strRelativePath;
    return true;
}

ErrorID CBackupSource::GetChildren(const std::string& strPath, SourceList& lstChildren, bool bIncludedOnly)
{
    SourceInfo folder;
    folder.pOwner = this;
    ErrorID nError = folder.Create(strPath);
    if (nError)
        return nError;

    SourceList lstFolders;
    nError = folder.EnumChildren(lstChildren, lstFolders, bIncludedOnly);
    // Sorting and then reversing gives descending order. Folders are ordered separately and put in
    // front of the other items, but only when the listing succeeded.
    lstChildren.sort();
    lstChildren.reverse();
    lstFolders.sort();
    lstFolders.reverse();
    if (!nError)
        lstChildren.splice(lstChildren.begin(), lstFolders);
    return nError;
}

ErrorID CBackupSource::CrackPathFromRoot(const std::string& strPath, SourceList& lstPathParts)
{
    TRACED_OPERATION("ErrorID CBackupSource::CrackPathFromRoot(const std::string& strPath, SourceList& strPathParts)");
    const SourceInfo* pRoot = FindContainingRoot(AppendPathSeparator(LowerPath(strPath), '\\'));
    if (!pRoot)
        return ERR_INVALID_ARG;
    lstPathParts.push_back(*pRoot);

    const std::string strFull = AppendPathSeparator(strPath, '\\');
    // The search starts behind the separator that follows the root. For root "c:\data" and
    // "C:\Data\A\B\" it starts at index 8 and yields "C:\Data\A\" and then "C:\Data\A\B\".
    for (size_t nPos = strFull.find('\\', pRoot->strLocalPath.size() + 1); nPos != std::string::npos;
         nPos = strFull.find('\\', nPos + 1))
    {
        const std::string strLevel = strFull.substr(0, nPos + 1);
        SourceInfo level;
        level.pOwner = this;
        if (level.Create(strLevel))
        {
            // A level that cannot be read still names its folder, so the chain stays whole.
            level.nType = SourceInfo::Folder;
            level.strPath = strLevel;
            level.strLocalPath = LowerPath(strLevel);
            level.strName = GetRootName(strLevel);
        }
        lstPathParts.push_back(level);
    }
    return ERR_OK;
}

bool CBackupSource::IsRoot(const SourceInfo& item) const
{
    return std::any_of(m_lstRoots.begin(), m_lstRoots.end(),
                       [&item](const SourceInfo& root) { return root.strLocalPath == item.strLocalPath; });
}

void CBackupSource::Clear()
{
    // The filter is kept; only roots and marks go.
    m_lstRoots.clear();
    m_mapMarks.clear();
}

bool CBackupSource::operator==(const CBackupSource& other) const
{
    return m_lstRoots == other.m_lstRoots && m_mapMarks == other.m_mapMarks && m_filter == other.m_filter;
}

bool CBackupFilter::Match(const SourceInfo& item) const
{
    // An empty filter lets every item through without looking at it.
    return IsEmpty() || IsItemSelected(item);
}
