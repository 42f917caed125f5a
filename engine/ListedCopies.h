#pragma once
// The stored copies that a set's settings copy at a place names: what the set had stored there when
// it wrote that copy, at the end of a backup. A record's copy counts as the set's at that place only
// when the copy lists it by its stored name, with the item it was made from and its stored size: a
// record brought in from elsewhere (an imported configuration, a settings file) may name a file of
// the user's there, and the set's identity alone says nothing about a record.

#include "engine/BackupItem.h"
#include "foundation/HostInfo.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

class CListedCopies
{
public:
    // The copies that the settings copy's records name at the place (the place the copy lies at,
    // never the one written inside it).
    void Take(CBackupItem& copy, const HostInfo& place);

    // A stored file, by its full remote path, the key of its local item and its stored size.
    bool ListsFile(const std::string& strFullPath, const std::string& strLocalKey, uint64_t nRemoteSize) const;
    bool ListsFolder(const std::string& strFullPath) const;
    // The record's copy, as the record's set names it at the place.
    bool ListsRecord(const CFileInfo& record, const std::string& strLocalKey, const std::string& strFullPath) const;
    bool Lists(const CPlaceProofs::Claim& claim) const
    {
        return claim.bFolder ? ListsFolder(claim.strPath)
                             : ListsFile(claim.strPath, claim.strLocalKey, claim.nRemoteSize);
    }

private:
    struct StoredFile
    {
        std::string strLocalKey;
        uint64_t nRemoteSize;
        bool operator<(const StoredFile& other) const
        {
            return strLocalKey != other.strLocalKey ? strLocalKey < other.strLocalKey : nRemoteSize < other.nRemoteSize;
        }
    };
    // The name as the place compares names: a local or network folder in any case, a server's exactly.
    std::string PlaceName(const std::string& strFullPath) const;

    bool m_bAnyCase = false;
    std::map<std::string, std::set<StoredFile>> m_files;
    std::set<std::string> m_folders;
};

// The records that name a stored copy the settings copy does not list lose that copy: the next
// backup stores them, and no clean-up deletes anything in their name. The number of files and
// registry items so changed.
int ForgetUnlistedCopies(CBackupItem& item, const CListedCopies& listed);
