#pragma once
// What the GUI asks the engine to restore, and where to.

#include "foundation/FileInfo.h"

#include <string>

class CRestoreTarget
{
public:
    // True when files or registry items are chosen and no folder is.
    bool HasFilesOnly() const { return !lstItems.empty() && lstFolders.empty(); }
    // True when the path lies at or below a chosen folder, at a component boundary: C:\Docs does
    // not take C:\Docs2 along (bytewise, case counts).
    bool IsInFolders(const std::string& strPath) const;
    // The folder into which the item with this local path is restored. With a destination the
    // result always lies inside it, whatever the path holds: a path can come from a
    // configuration downloaded from a destination.
    std::string GetRestoreFolder(const std::string& strLocalPath) const;

    // Folders (type 0) go to lstFolders, files and registry items to lstItems; the new size of
    // the list that took the copy.
    size_t AddItem(const CFileInfo& info);
    // The folder to restore into, ending with "\"; an empty path means the items' own places.
    void SetDestination(const std::string& strPath);

    bool operator==(const CRestoreTarget& other) const
    {
        return lstItems == other.lstItems && lstFolders == other.lstFolders && strPassword == other.strPassword &&
               strDestination == other.strDestination;
    }

    FileInfoList lstItems;        // chosen files and registry items
    FileInfoList lstFolders;      // chosen folders
    std::string strPassword;      // the encryption password for the restore
    std::string strDestination;   // empty: back to the places the items came from

private:
    const CFileInfo* FindFolderOf(const std::string& strLocalPath) const;
};

// Stored order: destination, items, folders, password.
ErrorID WriteRestoreTarget(ISerialStream64Out* pOut, int nVersion, const CRestoreTarget& target);
ErrorID ReadRestoreTarget(ISerialStream64In* pIn, int nVersion, CRestoreTarget& target);
