/*
 * Checks that the names a backup set uses at its destination stay inside the destination folder.
 * The Find functions return the first offending name, or an empty string when there is none, and
 * CheckName turns that name into a refusal. CheckSetToLoad and CheckNewConfiguration first judge
 * the folder itself and look at names only if it passes, because each name is tested against that
 * folder.
 */
#include "engine/DestinationConfinement.h"

#include "engine/SettingsChange.h"
#include "foundation/PathUtils.h"
#include "model/SourceInfo.h"

namespace
{
// The name under which a root is stored in the set's folder: a folder's remote folder, a file's
// or a registry key's own file name.
std::string GetStoredRootName(const SourceInfo& root)
{
    if (root.nType == SourceInfo::Folder)
        return root.strRelativePath;
    return GetFileNamePart(root.GetSourcePath());
}

// A version folder or root name inside the set's folder, as the backup joins them.
bool IsNameInDestination(const HostInfo& host, const std::string& strName)
{
    // The folder path is joined without a separator, so it has to end in one: 'C:\Backup\' and
    // '..\x' give 'C:\Backup\..\x\', which leads to 'C:\x\' and is outside.
    return IsInDestination(host, host.GetFolderPath() + strName + "\\");
}

// Tests the name the template yields now but returns the raw template, so the refusal quotes the
// text as configured.
std::string FindTemplateOutside(const CStaticProperties& props)
{
    // The template's tags give digits and month or day names; what could climb is its own text.
    const std::string strTemplate = props.config.timeStamp.strTemplate;
    if (!IsNameInDestination(props.host, props.config.timeStamp.FormatNow()))
        return strTemplate;
    return std::string();
}

// Refuses only a local folder that is filled in but not usable. An empty folder passes here, and
// so does any folder of another protocol; CheckSetToLoad deals with the empty local one.
SetRefusal CheckFolder(const HostInfo& host)
{
    SetRefusal refusal;
    if (host.nProtocol == HostInfo::PROTOCOL_LOCAL && !host.strFolder.empty() && !host.IsUsable())
    {
        refusal.nReason = ERR_DESTINATION_NOT_SET;
        refusal.strText = "the destination folder '" + host.strFolder +
                          "' is not a full path (a drive's folder such as 'D:\\Backup\\' or a network share's "
                          "such as '\\\\server\\share\\Backup\\').";
    }
    return refusal;
}

SetRefusal CheckName(const HostInfo& host, const std::string& strNameOutside)
{
    SetRefusal refusal;
    if (!strNameOutside.empty())
    {
        refusal.nReason = ERR_OUTSIDE_DESTINATION;
        refusal.strText = DescribeNameOutsideDestination(host, strNameOutside);
    }
    return refusal;
}

std::string FindRootOutside(const CStaticProperties& props)
{
    SourceList roots;
    props.source.GetRoots(roots);
    for (const SourceInfo& root : roots)
    {
        // The stored name is tested, not the source path, which normally lies elsewhere.
        const std::string strName = GetStoredRootName(root);
        if (!IsNameInDestination(props.host, strName))
            return strName;
    }
    return std::string();
}
}   // namespace

bool IsInDestination(const HostInfo& host, const std::string& strRemotePath)
{
    return IsPathConfined(host.GetFolderPath(), strRemotePath);
}

std::string FindNameOutsideDestination(const CStaticProperties& props)
{
    std::string strName = FindTemplateOutside(props);
    if (strName.empty())
        strName = FindRootOutside(props);
    return strName;
}

std::string FindNameOutsideDestination(CBackupItem& item)
{
    const HostInfo& host = item.props.host;
    std::string strName = FindTemplateOutside(item.props);
    // The recorded version folder is tested apart from the template, whose present result may
    // differ from it. An empty one is skipped.
    const std::string strVersion = item.fileInfo.GetLastTimeStamp();
    if (strName.empty() && !strVersion.empty() && !IsNameInDestination(host, strVersion))
        strName = strVersion;
    if (strName.empty())
        strName = FindRootOutside(item.props);
    if (!strName.empty())
        return strName;
    // The walk goes on after a hit, so the test for an empty strName keeps the first one. Records
    // without a remote path have no stored copy and are passed over.
    item.fileInfo.ForEach([&](CFileInfo& record) {
        if (strName.empty() && !record.strRemotePath.empty() && !IsRecordInDestination(item, record))
            strName = record.strRemotePath;
    });
    return strName;
}

bool IsRecordInDestination(const CBackupItem& item, const CFileInfo& record)
{
    // Tests the full path built from the record, its host and the set's file information, not the
    // bare stored name.
    return IsInDestination(item.props.host, GetRemotePath(record, item.props.host, item.fileInfo));
}

std::string DescribeNameOutsideDestination(const HostInfo& host, const std::string& strName)
{
    // Asked first, because a device name is refused by the same check and would otherwise be
    // described as leading outside.
    if (HasDeviceStep(strName))
        return "the name '" + strName +
               "' names a device of Windows, not a file or folder in the destination folder '" + host.GetFolderPath() +
               "'.";
    return "the name '" + strName + "' would lead outside the destination folder '" + host.GetFolderPath() + "'.";
}

SetRefusal CheckSetToLoad(CBackupItem& item)
{
    const HostInfo& host = item.props.host;
    SetRefusal refusal = CheckFolder(host);
    // CheckFolder lets an empty local folder through. It is refused here only if the record holds
    // stored copies, since their paths would have no folder to start from.
    if (refusal.nReason == ERR_OK && host.nProtocol == HostInfo::PROTOCOL_LOCAL && host.strFolder.empty() &&
        HoldsStoredCopies(item.fileInfo))
    {
        refusal.nReason = ERR_DESTINATION_NOT_SET;
        refusal.strText = "no destination folder is set, yet the record of the backup set names copies stored there.";
    }
    return refusal.nReason != ERR_OK ? refusal : CheckName(host, FindNameOutsideDestination(item));
}

SetRefusal CheckNewConfiguration(const CStaticProperties& props)
{
    // Only the properties are at hand, with no record, so an empty local folder is accepted and
    // just the template and the roots are tested.
    const SetRefusal refusal = CheckFolder(props.host);
    return refusal.nReason != ERR_OK ? refusal : CheckName(props.host, FindNameOutsideDestination(props));
}
