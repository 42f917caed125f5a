#pragma once
// Which files of the included folders take part, by wildcard masks such as "*.tmp".
// Folders are never filtered.

#include <list>
#include <string>

struct SourceInfo;

typedef std::list<std::string> StringList;

class CMaskFilter
{
public:
    CMaskFilter() : bIncludeAll(true) {}

    // The path is the item's lower-cased local path; a mask is matched against all of it.
    bool MatchPath(const std::string& strPath) const;
    bool MatchSource(const SourceInfo& item) const;
    void SetMasks(const std::string& strMasks);
    std::string GetMasks() const;

    bool operator==(const CMaskFilter& other) const;
    bool operator!=(const CMaskFilter& other) const { return !(*this == other); }

    // True: every file except those a mask matches. False: only the files a mask matches.
    bool bIncludeAll;
    StringList lstMasks;
};

// Cuts a text at any of the separator characters; segments are trimmed of separators and
// blanks, and empty ones dropped. Used for masks and for lists of mail recipients.
void SplitString(const std::string& strText, const std::string& strSeparators, StringList& lstParts);
