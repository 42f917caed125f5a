/*
 * Decides by wildcard masks which files take part, and converts the mask list from and to a single
 * text. SetMasks fills the list through SplitString, MatchPath tries it in order, and GetMasks
 * joins it again.
 */
#include "model/MaskFilter.h"

#include "model/SourceInfo.h"

#include <shlwapi.h>

namespace
{
std::string Trim(const std::string& strText, const std::string& strSet)
{
    size_t nFirst = strText.find_first_not_of(strSet);
    if (nFirst == std::string::npos)
        return std::string();
    size_t nLast = strText.find_last_not_of(strSet);
    return strText.substr(nFirst, nLast - nFirst + 1);
}
}

bool CMaskFilter::MatchPath(const std::string& strPath) const
{
    for (const std::string& strMask : lstMasks)
    {
        // The first match settles it. With bIncludeAll true and "*.tmp", "c:\a.tmp" gives false,
        // while "c:\a.txt" matches nothing and gives true. An empty list therefore accepts every
        // file or none, depending on the flag.
        if (::PathMatchSpecA(strPath.c_str(), strMask.c_str()))
            return !bIncludeAll;
    }
    return bIncludeAll;
}

bool CMaskFilter::MatchSource(const SourceInfo& item) const
{
    if (item.nType == SourceInfo::Folder)
        return true;
    return MatchPath(item.strLocalPath);
}

void CMaskFilter::SetMasks(const std::string& strMasks)
{
    lstMasks.clear();
    SplitString(strMasks, ";,", lstMasks);
}

std::string CMaskFilter::GetMasks() const
{
    std::string strText;
    for (const std::string& strMask : lstMasks)
        strText += strMask + "; ";
    // Drops the separator after the last mask: "*.tmp; *.bak; " becomes "*.tmp; *.bak".
    size_t nEnd = strText.find_last_not_of("; ");
    strText.erase(nEnd == std::string::npos ? 0 : nEnd + 1);
    return strText;
}

bool CMaskFilter::operator==(const CMaskFilter& other) const
{
    // Order and letter case of the masks count here.
    return bIncludeAll == other.bIncludeAll && lstMasks == other.lstMasks;
}

void SplitString(const std::string& strText, const std::string& strSeparators, StringList& lstParts)
{
    if (strSeparators.empty())
    {
        std::string strWhole = Trim(strText, " ");
        if (!strWhole.empty())
            lstParts.push_back(strWhole);
        return;
    }
    const std::string strTrimSet = strSeparators + " ";
    // The added separator closes the last segment, so "a;b" is cut as "a;b;" and the loop needs no
    // special ending.
    std::string strWork = Trim(strText, strTrimSet) + strSeparators[0];

    size_t nStart = 0;
    for (size_t nPos = strWork.find_first_of(strSeparators); nPos != std::string::npos;
         nPos = strWork.find_first_of(strSeparators, nStart))
    {
        std::string strPart = Trim(strWork.substr(nStart, nPos - nStart), strTrimSet);
        if (!strPart.empty())
            lstParts.push_back(strPart);
        nStart = nPos + 1;
    }
}
