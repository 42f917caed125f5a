#pragma once
// One item of what a backup set covers: a folder, a single file or a registry key.

#include "foundation/ErrorID.h"

#include <list>
#include <string>
#include <vector>
#include <windows.h>

class CBackupSource;
struct SourceInfo;

typedef std::list<SourceInfo> SourceList;

struct SourceInfo
{
    enum Type
    {
        Folder = 0,
        File = 1,
        Registry = 2
    };

    SourceInfo() : nType(Folder), pOwner(nullptr), bListed(false), nListedSize(0), ftListedWrite() {}

    // A registry path (beginning with "HKEY_") or an existing file or folder.
    ErrorID Create(const std::string& strPath);
    ErrorID CreateReg(const std::string& strPath);
    // A child found in the parent folder; under bIncludedOnly only an item the owner selects.
    // An entry named like a device is no item: ERROR_INVALID_NAME when the owner would select it.
    ErrorID Create(const SourceInfo& parent, WIN32_FIND_DATAA& data, bool bIncludedOnly);
    // pDeviceNamed, when given, receives the paths of the entries that would be items but are
    // named like devices, so that the caller can say they were left out.
    ErrorID EnumChildren(SourceList& lstFiles, SourceList& lstFolders, bool bIncludedOnly,
                         std::vector<std::string>* pDeviceNamed = nullptr) const;

    // The path the engine reads the item's data from: the user's spelling of a file or folder
    // (the key when there is none), the exported file of a registry item.
    const std::string& GetSourcePath() const;

    bool operator<(const SourceInfo& other) const;
    // Compares name, local path, relative path and type; not the user's spelling or the owner.
    bool operator==(const SourceInfo& other) const;
    bool operator!=(const SourceInfo& other) const { return !(*this == other); }

    int nType;                     // SourceInfo::Type
    std::string strName;
    std::string strLocalPath;      // lower-cased lookup key; a folder ends with "\"
    std::string strPath;           // the user's case; for a registry item the key path
    std::string strRelativePath;   // the place below the root's parent at the destination
    CBackupSource* pOwner;         // the tree whose rules apply; not owned
    // What the folder listing that found the item said of it: a change test needs nothing more.
    // Not kept for roots, nor sent anywhere.
    bool bListed;
    uint64_t nListedSize;
    FILETIME ftListedWrite;
};

std::string GetSourceTypeName(int nType);

// Lower-cases a path as the ANSI code page does, multibyte characters included.
std::string LowerPath(const std::string& strPath);
