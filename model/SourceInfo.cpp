#include "model/SourceInfo.h"

#include "foundation/FindHandle.h"
#include "foundation/LongPath.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"
#include "model/BackupSource.h"
#include "model/RegFilePath.h"

#include <vector>

namespace
{
bool IsRegistryPath(const std::string& strPath)
{
    return strPath.compare(0, 5, "HKEY_") == 0;
}

std::string LowerByCodePage(const std::string& strPath)
{
    if (strPath.empty())
        return strPath;
    std::vector<char> buffer(strPath.begin(), strPath.end());
    ::CharLowerBuffA(buffer.data(), (DWORD)buffer.size());
    return std::string(buffer.begin(), buffer.end());
}
}

std::string LowerPath(const std::string& strPath)
{
    // Plain ASCII, the common case, is lowered here; the code page's rules only for the rest.
    std::string strLower = strPath;
    for (char& ch : strLower)
    {
        if ((unsigned char)ch >= 0x80)
            return LowerByCodePage(strPath);
        if (ch >= 'A' && ch <= 'Z')
            ch = (char)(ch - 'A' + 'a');
    }
    return strLower;
}

std::string GetSourceTypeName(int nType)
{
    switch (nType)
    {
    case SourceInfo::Folder:   return "Folder";
    case SourceInfo::File:     return "File";
    case SourceInfo::Registry: return "Registry";
    default:                   return "Unknown";
    }
}

ErrorID SourceInfo::Create(const std::string& strPathArg)
{
    TRACED_OPERATION("ErrorID SourceInfo::Create(const std::string& strPath)");
    if (IsRegistryPath(strPathArg))
        return CreateReg(strPathArg);

    DWORD dwAttributes = GetAttributesAnyLength(strPathArg);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES)
        return LastErrorID();

    nType = (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Folder : File;
    std::string strNormal = nType == Folder ? AppendPathSeparator(strPathArg, '\\')
                                            : RemovePathSeparator(strPathArg, '\\');
    strName = GetRootName(strNormal);
    strPath = strNormal;
    strLocalPath = LowerPath(strNormal);

    std::string strRootLocal, strRootRelative;
    if (pOwner && pOwner->FindRoot(*this, strRootLocal, strRootRelative))
        strRelativePath = strPathArg.size() > strRootLocal.size() ? strPathArg.substr(strRootLocal.size()) : "";
    else
        strRelativePath = strName;
    return ERR_OK;
}

ErrorID SourceInfo::CreateReg(const std::string& strKeyPath)
{
    TRACED_OPERATION("ErrorID SourceInfo::CreateReg(const std::string& strPath)");
    nType = Registry;
    strPath = strKeyPath;
    std::string strFile = GetRegFilePath(strKeyPath);
    strName = GetRootName(strFile);
    strLocalPath = LowerPath(strFile);
    strRelativePath = strName;
    return ERR_OK;
}

// Called for every entry of every listed folder: no trace check points here, they would cost
// more than the rest of the work on the entry.
ErrorID SourceInfo::Create(const SourceInfo& parent, WIN32_FIND_DATAA& data, bool bIncludedOnly)
{
    const std::string strEntry = data.cFileName;
    if (strEntry == "." || strEntry == "..")
        return ERR_INVALID_ARG;

    SourceInfo item;
    item.pOwner = pOwner;
    item.nType = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Folder : File;
    // The parent's key is lower-cased already: only the entry's name needs it.
    item.strLocalPath = parent.strLocalPath + LowerPath(strEntry);
    item.strPath = parent.strPath + strEntry;
    if (item.nType == Folder)
    {
        item.strLocalPath = AppendPathSeparator(item.strLocalPath, '\\');
        item.strPath = AppendPathSeparator(item.strPath, '\\');
    }
    else
    {
        item.strLocalPath = RemovePathSeparator(item.strLocalPath, '\\');
        item.strPath = RemovePathSeparator(item.strPath, '\\');
    }

    if (bIncludedOnly)
    {
        // An excluded folder that holds included items still shows, so they can be reached.
        bool bSelected = pOwner && (pOwner->IsItemSelected(item) ||
                                    (item.nType == Folder && pOwner->HasSubItems(item.strLocalPath, SubItemIncluded)));
        if (!bSelected)
            return ERR_INVALID_ARG;
    }
    // An entry named like a device ("aux.c" on a share) opens the device, never the file: it is no
    // item of the set, and its name would make the next start refuse the whole set.
    if (IsDeviceName(strEntry))
        return ErrorFromWin32(ERROR_INVALID_NAME);

    item.strName = strEntry;
    item.strRelativePath = parent.strRelativePath + "/" + strEntry;
    item.bListed = true;
    item.nListedSize = ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    item.ftListedWrite = data.ftLastWriteTime;
    *this = std::move(item);
    return ERR_OK;
}

ErrorID SourceInfo::EnumChildren(SourceList& lstFiles, SourceList& lstFolders, bool bIncludedOnly,
                                 std::vector<std::string>* pDeviceNamed) const
{
    TRACED_OPERATION("ErrorID SourceInfo::EnumChildren( SourceList& lstFiles, SourceList& lstFolders, bool bIncludedOnly ) const");
    if (nType == File)
        return ERR_OK;

    WIN32_FIND_DATAA data;
    CFindHandle find;
    // The folder in the user's letter case: the lower-cased key names the same folder, but a file
    // system that tells cases apart (wine's) then searches every folder on the way for it.
    if (!find.FindFirst((GetSourcePath() + "*.*").c_str(), data))
        return LastErrorID();
    do
    {
        SourceInfo child;
        child.pOwner = pOwner;
        const ErrorID nChild = child.Create(*this, data, bIncludedOnly);
        if (nChild == ErrorFromWin32(ERROR_INVALID_NAME) && pDeviceNamed != nullptr)
            pDeviceNamed->push_back(GetSourcePath() + data.cFileName);
        if (nChild)
            continue;
        (child.nType == Folder ? lstFolders : lstFiles).push_back(child);
    } while (find.FindNext(data));
    return ERR_OK;
}

const std::string& SourceInfo::GetSourcePath() const
{
    return nType == Registry || strPath.empty() ? strLocalPath : strPath;
}

bool SourceInfo::operator<(const SourceInfo& other) const
{
    // std::string compares its bytes as unsigned characters.
    return strLocalPath < other.strLocalPath;
}

bool SourceInfo::operator==(const SourceInfo& other) const
{
    return strName == other.strName && strLocalPath == other.strLocalPath &&
           strRelativePath == other.strRelativePath && nType == other.nType;
}
