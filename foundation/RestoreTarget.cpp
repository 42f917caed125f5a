#include "foundation/RestoreTarget.h"

#include "foundation/PathUtils.h"

namespace {

// The part of a restore path below the destination, rebuilt from its plain components: an empty
// component (a rooted remainder), "." and ".." could point outside the destination, and a ":"
// could name a drive or a stream, so none of them survives.
std::string ConfineBelow(const std::string& strDestination, const std::string& strRemainder)
{
    std::string strResult = strDestination;
    size_t nStart = 0;
    while (nStart <= strRemainder.size())
    {
        size_t nEnd = strRemainder.find_first_of("\\/", nStart);
        if (nEnd == std::string::npos)
            nEnd = strRemainder.size();
        const std::string strPart = strRemainder.substr(nStart, nEnd - nStart);
        if (!strPart.empty() && strPart != "." && strPart != ".." && strPart.find(':') == std::string::npos)
            strResult += strPart + "\\";
        nStart = nEnd + 1;
    }
    return strResult;
}

} // namespace

bool CRestoreTarget::IsInFolders(const std::string& strPath) const
{
    return FindFolderOf(strPath) != nullptr;
}

const CFileInfo* CRestoreTarget::FindFolderOf(const std::string& strLocalPath) const
{
    for (const CFileInfo& folder : lstFolders)
        if (IsPathWithin(folder.strLocalPath, strLocalPath))
            return &folder;
    return nullptr;
}

std::string CRestoreTarget::GetRestoreFolder(const std::string& strLocalPath) const
{
    const std::string strFolderPart = GetFolderPart(strLocalPath);
    if (strDestination.empty())
        return strFolderPart;
    const CFileInfo* pFolder = FindFolderOf(strLocalPath);
    if (pFolder == nullptr)
        return strDestination;

    const std::string strSelected = RemovePathSeparator(pFolder->strLocalPath, '\\');
    // The destination always ends with its separator (SetDestination); one given otherwise still
    // must not run into the first name.
    const std::string strBase = AppendPathSeparator(strDestination, '\\');
    if (strSelected.size() == 2 && strSelected[1] == ':')
    {
        // A whole drive goes to a folder of its own, named after the drive letter.
        const std::string strRemainder = strFolderPart.size() > 3 ? strFolderPart.substr(3) : std::string();
        return ConfineBelow(strBase + "Disk_" + strSelected[0] + "\\", strRemainder);
    }
    // The selected folder is recreated by its own name: cut its parent from the path.
    const size_t nParent = GetFolderPart(strSelected).size();
    const std::string strRemainder = strFolderPart.size() > nParent ? strFolderPart.substr(nParent) : std::string();
    return ConfineBelow(strBase, strRemainder);
}

size_t CRestoreTarget::AddItem(const CFileInfo& info)
{
    FileInfoList& lstTarget = info.nType != 0 ? lstItems : lstFolders;
    lstTarget.push_back(info);
    return lstTarget.size();
}

void CRestoreTarget::SetDestination(const std::string& strPath)
{
    // An empty destination means the items' own places; a bare "\" would name the drive root.
    strDestination = strPath.empty() ? std::string() : AppendPathSeparator(strPath, '\\');
}

ErrorID WriteRestoreTarget(ISerialStream64Out* pOut, int nVersion, const CRestoreTarget& target)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = WriteString(pOut, target.strDestination);
    if (nResult == ERR_OK)
        nResult = WriteFileInfoList(pOut, nVersion, target.lstItems);
    if (nResult == ERR_OK)
        nResult = WriteFileInfoList(pOut, nVersion, target.lstFolders);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, target.strPassword);
    return nResult;
}

ErrorID ReadRestoreTarget(ISerialStream64In* pIn, int nVersion, CRestoreTarget& target)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = ReadString(pIn, target.strDestination);
    if (nResult == ERR_OK)
        nResult = ReadFileInfoList(pIn, nVersion, target.lstItems);
    if (nResult == ERR_OK)
        nResult = ReadFileInfoList(pIn, nVersion, target.lstFolders);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, target.strPassword);
    return nResult;
}
