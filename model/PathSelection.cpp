/*
 * Rewrites picked paths as roots and marks of a backup source, in three steps that each need the
 * one before. FindCommonParents finds the folders shared by neighbouring picks, Split divides the
 * picks by them, and ApplyToSource changes the source.
 */
#include "model/PathSelection.h"

#include "foundation/PathUtils.h"

#include <algorithm>
#include <mbstring.h>

void CPathSelection::Apply(const StringList& lstPicks)
{
    m_lstPicks = lstPicks;
    m_lstPicks.sort();
    m_lstParents.clear();
    m_lstRoots.clear();
    m_lstIncludes.clear();
    FindCommonParents();
    Split();
    ApplyToSource();
}

void CPathSelection::FindCommonParents()
{
    std::string strPrevious;
    bool bHavePrevious = false;
    bool bInRun = false;
    for (const std::string& strPick : m_lstPicks)
    {
        std::string strParent = GetFolderPart(strPick);
        bool bSame = bHavePrevious && _mbsicmp((const unsigned char*)strParent.c_str(),
                                               (const unsigned char*)strPrevious.c_str()) == 0;
        // A parent is added at the second pick of a run: of three neighbours in one folder, the
        // second adds it and the third does not. A lone pick adds none.
        if (bSame && !bInRun)
            m_lstParents.push_back(strParent);
        bInRun = bSame;
        strPrevious = strParent;
        bHavePrevious = true;
    }
}

void CPathSelection::Split()
{
    for (const std::string& strPick : m_lstPicks)
    {
        bool bBelowParent = std::any_of(m_lstParents.begin(), m_lstParents.end(), [&strPick](const std::string& p) {
            // A pick that is itself a common parent is not below it and stays a root.
            return strPick != p && IsPathWithin(p, strPick);
        });
        (bBelowParent ? m_lstIncludes : m_lstRoots).push_back(strPick);
    }
}

void CPathSelection::ApplyToSource()
{
    for (const std::string& strParent : m_lstParents)
    {
        // Asked before AddRoot, because adding the root could itself change the answer.
        bool bSelected = m_source.IsPathSelected(LowerPath(strParent), true);
        m_source.AddRoot(strParent, false);
        if (!bSelected)
            m_source.Include(AppendPathSeparator(strParent, '\\'), false, false);
    }
    for (const std::string& strPick : m_lstRoots)
        m_source.AddRoot(strPick, false);
    for (const std::string& strPick : m_lstIncludes)
        m_source.Include(strPick, true, false);
}
