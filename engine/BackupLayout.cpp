/*
 * Turns option bits, folder text and the protocol into names and paths; no state is kept between
 * calls, so results depend on the arguments. On the way out, the set's folder and the stored name
 * give a file's place, and GetRecordRemotePath cuts the set's folder off again. On the way back,
 * GetFullRemotePath puts the destination and version folders in front of that remainder. Both
 * directions must agree on length and separators, so a change to one needs the other checked.
 */
#include "engine/BackupLayout.h"

#include "foundation/BackupConfig.h"
#include "foundation/PathUtils.h"

#include <cctype>

namespace
{
const char DEFAULT_ARCHIVE_NAME[] = "vkfiles";

bool IsSeparatorChar(char ch)
{
    return ch == '\\' || ch == '/';
}

// One component that names a folder below the one holding it: no separator, no drive or stream
// colon, no name that Windows trims to "." or "..".
bool IsPlainComponent(const std::string& strName)
{
    if (strName.empty() || HasClimbingStep(strName))
        return false;
    for (char ch : strName)
        if (IsSeparatorChar(ch) || ch == ':')
            return false;
    return true;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    // Equal sizes are settled first, so the loop can index both strings with one counter.
    if (a.size() != b.size())
        return false;
    // The casts keep bytes above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
            return false;
    return true;
}
} // namespace

bool IsZipped(int32_t nOptions)
{
    return (nOptions & (BACKUP_ZIP_FILES | BACKUP_ZIP_FOLDERS | BACKUP_SINGLE_ARCHIVE)) != 0;
}

bool IsGroupArchive(int32_t nOptions)
{
    return (nOptions & (BACKUP_ZIP_FOLDERS | BACKUP_SINGLE_ARCHIVE)) != 0;
}

std::string GetFolderArchiveName(const std::string& strRemoteFolder)
{
    std::string strName = GetRootName(strRemoteFolder);
    return strName.empty() ? DEFAULT_ARCHIVE_NAME : strName;
}

std::string GetStoredFileName(int32_t nOptions, const std::string& strRemoteFolder, const std::string& strFirstFile)
{
    std::string strName;
    // The group test comes first, so a folder or set archive wins when BACKUP_ZIP_FILES is set as
    // well. A file "a.txt" with only BACKUP_ZIP_FILES and BACKUP_ENCRYPT becomes "a.txt.zip.enc".
    if (IsGroupArchive(nOptions))
        strName = GetFolderArchiveName(strRemoteFolder) + ".zip";
    else if (nOptions & BACKUP_ZIP_FILES)
        strName = GetFileNamePart(RemovePathSeparator(strFirstFile, '\\')) + ".zip";
    else
        strName = GetFileNamePart(RemovePathSeparator(strFirstFile, '\\'));
    if (nOptions & BACKUP_ENCRYPT)
        strName += ".enc";
    return strName;
}

std::string GetSetRemoteFolder(const HostInfo& info, bool bTimeStamped, const std::string& strTimeStampFolder)
{
    if (!bTimeStamped)
        return info.GetFolderPath();
    // Nothing is put between the two parts, so the folder path has to bring its own closing
    // separator.
    return info.GetFolderPath() + strTimeStampFolder + "\\";
}

std::string GetFolderHoldingVersion(const HostInfo& info, const std::string& strVersionFolder)
{
    if (!IsPlainComponent(strVersionFolder))
        return info.strFolder;
    const std::string& strFolder = info.strFolder;
    size_t nEnd = strFolder.size();
    // Closing separators are skipped to find the last component: for "D:\Sets\Set1\" nEnd stops at
    // 12 and nStart at 8, which leaves "Set1".
    while (nEnd > 0 && IsSeparatorChar(strFolder[nEnd - 1]))
        --nEnd;
    size_t nStart = nEnd;
    while (nStart > 0 && !IsSeparatorChar(strFolder[nStart - 1]))
        --nStart;
    // An empty folder or one made only of separators has no last component to compare.
    if (nStart == nEnd)
        return info.strFolder;
    // A local folder is found in any case; a server on Linux tells "Set1" from "set1", and its
    // "set1" beside the typed "Set1" is another folder.
    const std::string strTyped = strFolder.substr(nStart, nEnd - nStart);
    const bool bSame = info.nProtocol == HostInfo::PROTOCOL_LOCAL ? EqualIgnoringCase(strTyped, strVersionFolder)
                                                                  : strTyped == strVersionFolder;
    if (!bSame)
        return info.strFolder;
    // The cut keeps the separator before the component: "D:\Sets\Set1\" gives "D:\Sets\".
    return strFolder.substr(0, nStart);
}

std::string GetRecordRemotePath(const std::string& strRemoteFile, const std::string& strSetFolder, int32_t nProtocol)
{
    // The size test keeps substr from throwing when the file's path is shorter than the folder's.
    std::string strRelative = strRemoteFile.size() > strSetFolder.size() ? strRemoteFile.substr(strSetFolder.size())
                                                                        : std::string();
    return RemovePathSeparator(strRelative, nProtocol == HostInfo::PROTOCOL_FTP ? '/' : '\\');
}

std::string GetFolderRecordRemotePath(const std::string& strRelativeFolder, int32_t nProtocol)
{
    // The test here is for local, not for FTP as in GetRecordRemotePath: a protocol that is
    // neither closes its folder records with "/".
    return AppendPathSeparator(strRelativeFolder, nProtocol == HostInfo::PROTOCOL_LOCAL ? '\\' : '/');
}

std::string GetFullRemotePath(const HostInfo& info, const std::string& strLastTimeStamp,
                              const std::string& strRecordPath)
{
    const std::string strFolder = info.GetFolderPath();
    std::string strPath = strFolder;
    // back() needs a non-empty string, hence the "\" for an empty folder path. With "/sets/", "V1"
    // and "a.txt" the result is "/sets/V1/a.txt".
    if (!strLastTimeStamp.empty())
        strPath += strLastTimeStamp + (strFolder.empty() ? '\\' : strFolder.back());
    return strPath + strRecordPath;
}
