#pragma once
// What a backup set backs up: sorted roots, include and exclude marks at any depth, and a file
// mask filter. It answers one question for everybody: is this path part of the backup?

#include "foundation/PathUtils.h"   // IsPathWithin, the containment rule used here
#include "model/MaskFilter.h"
#include "model/SourceInfo.h"

#include <map>
#include <string>

enum SubItemType
{
    SubItemIncluded = 0,
    SubItemExcluded = 1
};

class CBackupSource
{
public:
    CBackupSource() {}
    CBackupSource(const CBackupSource& other);
    CBackupSource& operator=(const CBackupSource& other);
    virtual ~CBackupSource() {}

    ErrorID AddRoot(const std::string& strPath, bool bCleanup);
    ErrorID RemoveRoot(const std::string& strPath);
    void CleanupDescendants(const std::string& strPath);
    ErrorID Include(const std::string& strPath, bool bInclude, bool bRecursive);

    // These take lower-cased paths, as every local path is.
    bool IsIncluded(const std::string& strPath) const;
    bool IsPathSelected(const std::string& strPath, bool bFolder) const;
    bool IsItemSelected(const SourceInfo& item) const;
    bool HasSubItems(const std::string& strPath, SubItemType type) const;

    ErrorID GetRoots(SourceList& lstRoots) const;
    bool FindRoot(const SourceInfo& item, std::string& strRootLocalPath, std::string& strRootRelativePath) const;
    ErrorID GetChildren(const std::string& strPath, SourceList& lstChildren, bool bIncludedOnly);
    ErrorID CrackPathFromRoot(const std::string& strPath, SourceList& lstPathParts);

    bool IsEmpty() const { return m_lstRoots.empty(); }
    bool IsRoot(const SourceInfo& item) const;
    // Removes roots and marks; the mask filter stays.
    void Clear();

    bool operator==(const CBackupSource& other) const;
    bool operator!=(const CBackupSource& other) const { return !(*this == other); }

    SourceList m_lstRoots;                     // sorted by local path
    std::map<std::string, bool> m_mapMarks;    // lower-cased path -> included
    CMaskFilter m_filter;

private:
    void PointRootsAtThis();
    const SourceInfo* FindContainingRoot(const std::string& strPath) const;
    const bool* FindNearestMark(const std::string& strPath) const;
};

// A selection that restricts one operation to chosen items; an empty one means the whole set.
class CBackupFilter : public CBackupSource
{
public:
    virtual bool Match(const SourceInfo& item) const;
};
