#include "engine/TimeStampCleanupAction.h"

#include "foundation/TimeStamp.h"
#include "engine/BackupItem.h"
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
    const char* pTemplate = config.strTemplate.c_str();
    const char* pTemplateEnd = pTemplate + config.strTemplate.size();

    CFTPListing listing;
    pEngine->GetList(strFolder, listing);
    std::vector<Version> versions;
    for (const CFTPListing::FileInfo& entry : listing.lstFolders)
    {
        Version version;
        const char* pName = entry.strName.c_str();
        if (!ParseTimeStamp(version.time, pTemplate, pTemplateEnd, pName, pName + entry.strName.size()))
            continue;
        // Only a folder that the template itself would have named for that time is a version:
        // "2004" is not a version of "{Year}-{Month}-{Day}", nor "2024-5-06" of the same template.
        if (!FormatTimeStamp(version.time, pTemplate, pTemplateEnd, version.strName) || version.strName != entry.strName)
            continue;
        if (version.strName == m_strRunningVersion)
            continue;
        // A link may lead anywhere: it is never taken for a version, and the user hears of it.
        if (entry.nType != CFTPListing::TypeFolder)
        {
            RefuseLink(strFolder + entry.strName);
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

void CTimeStampCleanupAction::DeleteTree(const std::string& strPath, int nDepth)
{
    CTransferEngine* pEngine = m_pContext->pEngine;
    // A name from a server's listing is outside input as much as the template is. A stop closes
    // the connection, but a closed folder destination still deletes: the flag ends the walk.
    if (pEngine == nullptr || m_pContext->bStop || nDepth > MAX_TREE_DEPTH || !CheckInDestination(strPath, "deleted"))
        return;
    CFTPListing listing;
    pEngine->GetList(strPath, listing);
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
