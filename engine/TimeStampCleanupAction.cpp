#include "engine/TimeStampCleanupAction.h"

#include "engine/BackupItem.h"
#include "engine/DestinationCopy.h"
#include "foundation/AppPaths.h"
#include "foundation/TimeStamp.h"
#include "model/TimeUtils.h"
#include "transfer/TransferEngine.h"

#include <algorithm>

namespace
{
// Deeper trees than this are left alone rather than walked without end.
const int MAX_TREE_DEPTH = 64;

struct Version
{
    CTimeStamp time;
    std::string strName;
};
}

bool IsVersionName(const std::string& strTemplate, const std::string& strName, CTimeStamp& time)
{
    const char* pTemplate = strTemplate.c_str();
    const char* pTemplateEnd = pTemplate + strTemplate.size();
    const char* pName = strName.c_str();
    time = CTimeStamp();
    if (!ParseTimeStamp(time, pTemplate, pTemplateEnd, pName, pName + strName.size()))
        return false;
    // Only a folder that the template itself would have named for that time is a version:
    // "2004" is not a version of "{Year}-{Month}-{Day}", nor "2024-5-06" of the same template.
    std::string strFormatted;
    return FormatTimeStamp(time, pTemplate, pTemplateEnd, strFormatted) && strFormatted == strName;
}

CTimeStampCleanupAction::CTimeStampCleanupAction(CScriptContext* pContext, CBackupItem* pItem,
                                                 const std::string& strRunningVersion)
    : CScriptAction(ACTION_LEVEL_LOW), m_pItem(pItem), m_strRunningVersion(strRunningVersion)
{
    RegisterProgress(pContext, "CTimeStampCleanupAction", 1, 1);
}

std::vector<std::string> CTimeStampCleanupAction::FindOldVersions()
{
    std::vector<std::string> lstOld;
    CTransferEngine* pEngine = m_pContext != nullptr ? m_pContext->pEngine : nullptr;
    if (pEngine == nullptr || m_pItem == nullptr)
        return lstOld;
    const std::string strFolder = m_pItem->props.host.GetFolderPath();
    const CTimeStampConfig& config = m_pItem->props.config.timeStamp;

    CFTPListing listing;
    pEngine->GetList(strFolder, listing);
    std::vector<Version> versions;
    for (const CFTPListing::FileInfo& entry : listing.lstFolders)
    {
        Version version;
        if (!IsVersionName(config.strTemplate, entry.strName, version.time))
            continue;
        version.strName = entry.strName;
        if (version.strName == m_strRunningVersion)
            continue;
        // A link may lead anywhere: it is never taken for a version, and the user hears of it.
        if (entry.nType != CFTPListing::TypeFolder)
        {
            RefuseLink(strFolder + entry.strName);
            continue;
        }
        // The name alone proves nothing: the user's own folders, or another set's versions in a
        // shared folder, may be named like this set's versions.
        if (!IsOwnVersion(strFolder + entry.strName + "\\"))
        {
            LeaveForeignFolder(strFolder + entry.strName);
            continue;
        }
        versions.push_back(version);
    }
    std::stable_sort(versions.begin(), versions.end(), [](const Version& a, const Version& b) {
        return CompareSystemTime(a.time, b.time) < 0;
    });

    // The running backup's version counts among those kept even though it is not listed here.
    const size_t nKeep = (size_t)std::max<int32_t>(config.nKeep, 1);
    const size_t nKeepListed = m_strRunningVersion.empty() ? nKeep : nKeep - 1;
    for (size_t i = 0; i + nKeepListed < versions.size(); ++i)
        lstOld.push_back(versions[i].strName);
    return lstOld;
}

bool CTimeStampCleanupAction::IsOwnVersion(const std::string& strVersionFolder)
{
    return FindSettingsCopyOwner(*m_pContext->pEngine, strVersionFolder + GetDataFileName(), m_pItem->strIdentity) ==
           COPY_OWN;
}

void CTimeStampCleanupAction::LeaveForeignFolder(const std::string& strPath)
{
    ILog* pLog = m_pContext->pLog;
    if (pLog == nullptr)
        return;
    const std::string strFolder = m_pItem->props.host.RemovePathSeparator(strPath);
    pLog->Log(LOG_CATEGORY_ACTION, ("The folder '" + strFolder +
                                    "' is named like a version but is not a version of this backup set: it holds no "
                                    "copy of this set's settings. It was left as it is.")
                                       .c_str());
}

void CTimeStampCleanupAction::DeleteTree(const std::string& strPath, int nDepth)
{
    CTransferEngine* pEngine = m_pContext->pEngine;
    // A name from a server's listing is outside input as much as the template is. A stop closes
    // the connection, but a closed folder destination still deletes: the flag ends the walk.
    if (pEngine == nullptr || m_pContext->bStop || nDepth > MAX_TREE_DEPTH || !CheckInDestination(strPath, "deleted"))
        return;
    CFTPListing listing;
    const ErrorID nListed = pEngine->GetList(strPath, listing);
    if (nListed != ERR_OK)
    {
        // What it holds is not known, so neither is where it leads: it stays, and so does the
        // version that holds it.
        RefuseUnlisted(strPath, nListed);
        return;
    }
    for (const CFTPListing::FileInfo& entry : listing.lstFolders)
    {
        // A link is never emptied: what it leads to is not part of the version. It stays, and
        // so does the version that holds it.
        if (entry.nType == CFTPListing::TypeFolder)
            DeleteTree(strPath + entry.strName + "\\", nDepth + 1);
        else
            RefuseLink(strPath + entry.strName);
    }
    // The transfer engine refuses (and names) a link that its listing could not tell apart.
    for (const CFTPListing::FileInfo& entry : listing.lstFiles)
    {
        if (m_pContext->bStop)
            return;
        if (CheckInDestination(strPath + entry.strName, "deleted"))
            CountLinkRefusal(pEngine->DeleteFile(strPath + entry.strName));
    }
    if (!m_pContext->bStop)
        CountLinkRefusal(pEngine->DeleteFolder(strPath));
}

void CTimeStampCleanupAction::RefuseLink(const std::string& strPath)
{
    ILog* pLog = m_pContext->pLog;
    const HostInfo& host = m_pItem->props.host;
    const std::string strLink = host.RemovePathSeparator(strPath);
    if (pLog != nullptr)
        pLog->LogError(LOG_CATEGORY_ACTION,
                       DescribeLinkRefusal(strLink, "deleted", strLink, host.GetFolderPath()).c_str(),
                       ERR_LINK_IN_DESTINATION);
    CountLinkRefusal(ERR_LINK_IN_DESTINATION);
}

void CTimeStampCleanupAction::RefuseUnlisted(const std::string& strPath, ErrorID nError)
{
    ILog* pLog = m_pContext->pLog;
    const std::string strFolder = m_pItem->props.host.RemovePathSeparator(strPath);
    if (pLog != nullptr)
        pLog->LogError(LOG_CATEGORY_ACTION, DescribeUncheckedRefusal(strFolder, "deleted", strFolder).c_str(), nError);
    CountLinkRefusal(ERR_LINK_IN_DESTINATION);
}

void CTimeStampCleanupAction::ActionImpl(IProgressHandler* /*pProgress*/)
{
    ReportStatus("Looking up for old time stamp backup versions.");
    const std::vector<std::string> lstOld = FindOldVersions();
    if (lstOld.empty())
        ReportStatus("No older versions found.");
    else
    {
        ReportStatus("Found old time stamp backup versions. Removing...");
        for (const std::string& strName : lstOld)
        {
            if (m_pContext->bStop)
                break;
            ReportStatus("Removing version: " + strName + ".");
            DeleteTree(m_pItem->props.host.GetFolderPath() + strName + "\\", 0);
        }
    }
    SetProgress(1);
}
