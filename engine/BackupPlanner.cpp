#include "engine/BackupPlanner.h"

#include "engine/BackupLayout.h"
#include "foundation/FileHandle.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"

#include <utility>

namespace
{
// The name a root takes at the destination, as a destination folder compares names.
std::string NameKey(const std::string& strName)
{
    return LowerPath(strName);
}

std::string NumberedName(const std::string& strName, int nNumber)
{
    return strName + " (" + std::to_string(nNumber) + ")";
}

// The target's size stays known while every file in it was found by a folder listing.
void AddToTarget(BackupTarget& target, const SourceInfo& file, const std::string& strPath)
{
    const bool bFirst = target.lstFiles.empty();
    target.lstFiles.push_back(strPath);
    if (!file.bListed)
        target.nSize = UINT64_MAX;
    else if (bFirst)
        target.nSize = file.nListedSize;
    else if (target.nSize != UINT64_MAX)
        target.nSize += file.nListedSize;
}
}

CBackupPlanner::CBackupPlanner(IBackupRecords& records, const CStaticProperties& props, const CBackupFilter& filter,
                               ILog* pLog)
    : m_records(records), m_props(props), m_filter(filter), m_pLog(pLog), m_pVerifier(nullptr), m_pLookedAt(nullptr),
      m_nSkipped(0)
{
}

void CBackupPlanner::SetVerificationEngine(ITransferEngine* pEngine, const std::string& strLastTimeStamp)
{
    m_pVerifier = pEngine;
    m_strVerifyTimeStamp = strLastTimeStamp;
}

void CBackupPlanner::RefuseRoot(const SourceInfo& root)
{
    ++m_nSkipped;
    if (m_pLog)
        m_pLog->LogError(LOG_CATEGORY_STEP,
                         ("Skipping '" + root.strPath + "': another item of the set is stored under the same name.").c_str(),
                         0);
    CCritSecLock lock(m_records.GetLock());
    if (CFileInfo* pRecord = m_records.Find(root.GetSourcePath()))
        pRecord->nState = FILE_STATE_ERROR;
}

// Folder roots keep the remote folder that their records name, so that adding a root never
// moves an existing one; the others take their own name, or a numbered one when it is taken.
// A set archive names its entries after the roots' own folders and cannot rename: there a
// later root of a taken name is refused.
void CBackupPlanner::NameFolderRoots(SourceList& lstRoots, std::set<const SourceInfo*>& refused)
{
    const bool bSetArchive = m_props.config.HasOption(BACKUP_SINGLE_ARCHIVE);
    std::set<std::string> names;
    std::set<SourceInfo*> named;
    if (!bSetArchive)
    {
        CCritSecLock lock(m_records.GetLock());
        for (SourceInfo& root : lstRoots)
        {
            if (root.nType != SourceInfo::Folder)
                continue;
            const CFileInfo* pRecord = m_records.Find(root.strPath);
            if (!pRecord)
                continue;
            std::string strRecorded = RemovePathSeparator(pRecord->strRemotePath, '\\');
            if (strRecorded.empty() || strRecorded.find('\\') != std::string::npos ||
                !names.insert(NameKey(strRecorded)).second)
                continue;
            root.strRelativePath = strRecorded;
            named.insert(&root);
        }
    }
    for (SourceInfo& root : lstRoots)
    {
        if (root.nType != SourceInfo::Folder || named.count(&root))
            continue;
        std::string strName = root.strRelativePath;
        for (int nNumber = 2; names.count(NameKey(strName)); ++nNumber)
        {
            if (bSetArchive)
                break;
            strName = NumberedName(root.strRelativePath, nNumber);
        }
        if (!names.insert(NameKey(strName)).second)
        {
            refused.insert(&root);
            continue;
        }
        root.strRelativePath = strName;
    }
}

// File and registry roots are stored under their own names in one folder (or one archive);
// the one that was backed up before keeps its name, a later one is refused.
void CBackupPlanner::CheckFileRootNames(const SourceList& lstRoots, std::set<const SourceInfo*>& refused)
{
    std::set<std::string> names;
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        for (const SourceInfo& root : lstRoots)
        {
            if (root.nType == SourceInfo::Folder)
                continue;
            bool bRecorded = false;
            {
                CCritSecLock lock(m_records.GetLock());
                const CFileInfo* pRecord = m_records.Find(root.GetSourcePath());
                bRecorded = pRecord && !pRecord->strRemotePath.empty();
            }
            if (bRecorded != (nPass == 0))
                continue;
            if (!names.insert(NameKey(GetFileNamePart(root.GetSourcePath()))).second)
                refused.insert(&root);
        }
    }
}

ErrorID CBackupPlanner::PrepareRoots(SourceList& lstRoots)
{
    SourceList lstAll;
    ErrorID nError = m_props.source.GetRoots(lstAll);
    if (nError)
        return nError;

    std::set<const SourceInfo*> refused;
    NameFolderRoots(lstAll, refused);
    CheckFileRootNames(lstAll, refused);
    for (const SourceInfo& root : lstAll)
    {
        if (refused.count(&root))
            RefuseRoot(root);
        else
            lstRoots.push_back(root);
    }
    return ERR_OK;
}

void CBackupPlanner::ExportRegistryRoots(const SourceList& lstRoots)
{
    CCritSecLock lock(m_records.GetLock());
    for (const SourceInfo& root : lstRoots)
    {
        if (root.nType != SourceInfo::Registry)
            continue;
        bool bCreated = false;
        m_records.UpdateLocalFileInfo(root, &bCreated);
        m_mapExported[root.strLocalPath] = bCreated;
    }
}

void CBackupPlanner::MakeRecord(const SourceInfo& info)
{
    CCritSecLock lock(m_records.GetLock());
    m_records.UpdateLocalFileInfo(info, nullptr);
}

void CBackupPlanner::AddRootFiles(const SourceList& lstRoots, TargetList& list)
{
    BackupTarget* pTarget = &list.front();
    if (!m_props.config.HasOption(BACKUP_SINGLE_ARCHIVE))
    {
        list.push_back(BackupTarget());
        pTarget = &list.back();
    }
    for (const SourceInfo& root : lstRoots)
    {
        if (root.nType == SourceInfo::Folder)
            continue;
        AddToTarget(*pTarget, root, root.GetSourcePath());
        MakeRecord(root);
    }
}

ErrorID CBackupPlanner::CreateTargetList(TargetList& list, bool bFull)
{
    TRACED_OPERATION("ErrorID CBackupPlanner::CreateTargetList(TargetList& list, bool bFull)");
    m_lstRoots.clear();
    ErrorID nError = PrepareRoots(m_lstRoots);
    if (nError)
        return nError;
    ExportRegistryRoots(m_lstRoots);

    const bool bSetArchive = m_props.config.HasOption(BACKUP_SINGLE_ARCHIVE);
    const bool bFolderArchive = m_props.config.HasOption(BACKUP_ZIP_FOLDERS);
    if (bSetArchive)
        list.push_back(BackupTarget());

    bool bRootFilesTaken = false;
    for (const SourceInfo& root : m_lstRoots)
    {
        if (root.nType == SourceInfo::Folder)
        {
            nError = CreateTargetListFromSource(root, list, bFull);
            if (nError)
            {
                // A root that went away (a drive taken out, a folder deleted) ends the run; the
                // log says which.
                if (m_pLog)
                    m_pLog->LogError(LOG_CATEGORY_STEP, ("Cannot read the source folder '" + root.strPath + "'.").c_str(),
                                     nError);
                return nError;
            }
            continue;
        }
        if (bRootFilesTaken || !(bFull || (m_filter.Match(root) && FileChanged(root))))
            continue;
        if (bSetArchive || bFolderArchive)
        {
            AddRootFiles(m_lstRoots, list);
            bRootFilesTaken = true;
            continue;
        }
        if (bFull)
            MakeRecord(root);
        BackupTarget target;
        AddToTarget(target, root, root.GetSourcePath());
        list.push_back(std::move(target));
    }
    return ERR_OK;
}

ErrorID CBackupPlanner::CreateTargetListFromSource(const SourceInfo& source, TargetList& list, bool bFull)
{
    TRACED_OPERATION("ErrorID CBackupPlanner::CreateTargetListFromSource(const SourceInfo& source, TargetList& list, bool bFull)");
    SourceList lstFiles, lstFolders;
    std::vector<std::string> deviceNamed;
    ErrorID nError = source.EnumChildren(lstFiles, lstFolders, true, &deviceNamed);
    if (nError)
        return nError;
    for (const std::string& strPath : deviceNamed)
        SkipDeviceNamed(strPath);

    {
        CCritSecLock lock(m_records.GetLock());
        CFileInfo* pFolder = m_records.UpdateLocalFileInfo(source, nullptr);
        pFolder->strRemotePath = GetFolderRecordRemotePath(source.strRelativePath, m_props.host.nProtocol);
    }

    const bool bSetArchive = m_props.config.HasOption(BACKUP_SINGLE_ARCHIVE);
    const bool bFolderArchive = m_props.config.HasOption(BACKUP_ZIP_FOLDERS);
    bool bAllLookedAt = !bFull;
    for (const SourceInfo& file : lstFiles)
    {
        if (!bFull && !m_filter.Match(file))
        {
            bAllLookedAt = false;
            continue;
        }
        if (!bFull && !FileChanged(file))
            continue;
        if (bSetArchive || bFolderArchive)
        {
            bAllLookedAt = false;
            BackupTarget* pTarget = &list.front();
            if (!bSetArchive)
            {
                list.push_back(BackupTarget());
                pTarget = &list.back();
                pTarget->strRemoteFolder = source.strRelativePath;
            }
            for (const SourceInfo& member : lstFiles)
            {
                AddToTarget(*pTarget, member, member.strPath);
                MakeRecord(member);
            }
            break;
        }
        // A full run takes files without the change test; their records must exist all the
        // same, or the transfer results have nowhere to go and a restore finds nothing.
        if (bFull)
            MakeRecord(file);
        BackupTarget target;
        target.strRemoteFolder = source.strRelativePath;
        AddToTarget(target, file, file.strPath);
        list.push_back(std::move(target));
    }
    if (bAllLookedAt && m_pLookedAt != nullptr)
        m_pLookedAt->Add(source.strLocalPath);

    for (const SourceInfo& folder : lstFolders)
    {
        nError = CreateTargetListFromSource(folder, list, bFull);
        if (!nError)
            continue;
        ++m_nSkipped;
        {
            CCritSecLock lock(m_records.GetLock());
            m_records.UpdateLocalFileInfo(folder, nullptr)->nState = FILE_STATE_ERROR;
        }
        if (m_pLog)
            m_pLog->LogError(LOG_CATEGORY_STEP, ("Skipping '" + folder.strPath + "'.").c_str(), nError);
    }
    return ERR_OK;
}

void CBackupPlanner::GetRootFolders(StringList& lstFolders) const
{
    lstFolders.clear();
    if (!m_props.config.HasOption(BACKUP_SINGLE_ARCHIVE))
        return;
    for (const SourceInfo& root : m_lstRoots)
        if (root.nType == SourceInfo::Folder)
            lstFolders.push_back(root.strPath);
}

CFileInfo* CBackupPlanner::TakeRecord(const SourceInfo& info, bool& bCreated)
{
    auto it = m_mapExported.find(info.strLocalPath);
    if (it == m_mapExported.end())
        return m_records.UpdateLocalFileInfo(info, &bCreated);
    // Exported at the start of this run already; once is enough.
    bCreated = it->second;
    m_mapExported.erase(it);
    return m_records.UpdateLocalFileInfo(info, nullptr);
}

// Several local files share one remote path when they were archived together: the first of
// them settles what the destination holds, the others take its answer.
bool CBackupPlanner::CheckRemoteCopy(CFileInfo& record, bool& bChanged)
{
    // Without a verification every remote copy counts as there: nothing to remember per file.
    if (m_pVerifier == nullptr)
        return false;
    auto it = m_mapRemoteChecks.find(record.strRemotePath);
    if (it != m_mapRemoteChecks.end())
    {
        if (it->second == FILE_STATE_BACKED_UP)
            return false;
        record.nState = it->second;
        bChanged = true;
        return true;
    }
    int32_t& nCheck = m_mapRemoteChecks[record.strRemotePath] = FILE_STATE_BACKED_UP;
    CFTPListing::FileInfo remote;
    const ErrorID nError =
        m_pVerifier->GetFileInfo(GetFullRemotePath(m_props.host, m_strVerifyTimeStamp, record.strRemotePath), remote);
    if (nError == ERR_CANCELLED)
    {
        // The user's stop closed the connection under the look: the copy was not seen missing.
        m_mapRemoteChecks.erase(record.strRemotePath);
        return false;
    }
    if (nError != ERR_OK)
        record.nState = nCheck = FILE_STATE_MISSING_IN_BACKUP;
    else if (remote.nSize != record.nRemoteSize)
        record.nState = nCheck = FILE_STATE_MODIFIED;
    else
        return false;
    bChanged = true;
    return true;
}

// Opening the path would open the device: the file cannot be read as a file on Windows, and the
// user learns that it is not in the backup.
void CBackupPlanner::SkipDeviceNamed(const std::string& strPath)
{
    ++m_nSkipped;
    if (m_pLog)
        m_pLog->LogError(LOG_CATEGORY_STEP,
                         ("'" + strPath +
                          "' was not backed up: Windows reserves its name for a device, so the path opens the device "
                          "and not the file. Rename it to back it up.")
                             .c_str(),
                         0);
}

bool CBackupPlanner::SkipUnreadable(CFileInfo& record, const SourceInfo& info, ErrorID nError)
{
    record.nState = FILE_STATE_ERROR;
    ++m_nSkipped;
    if (m_pLog)
        m_pLog->LogError(LOG_CATEGORY_STEP, ("Skipping '" + info.strPath + "'.").c_str(), nError);
    return false;
}

bool CBackupPlanner::FileChanged(const SourceInfo& info)
{
    TRACED_OPERATION("bool CBackupPlanner::FileChanged(const SourceInfo& info)");
    return CompareWithRecord(info, true);
}

bool CBackupPlanner::ListedFileChanged(const SourceInfo& info)
{
    return CompareWithRecord(info, false);
}

// Size and last-write time of the file: from the listing that found it, when there was one. The
// file is opened all the same, as a reader would: one that another program holds open for
// writing cannot be read now (and its listing may lag behind its content), so it is not taken
// for unchanged.
ErrorID CBackupPlanner::LookAtFile(const SourceInfo& info, bool bOpen, uint64_t& nSize, FILETIME& ftWrite)
{
    if (!bOpen)
    {
        nSize = info.nListedSize;
        ftWrite = info.ftListedWrite;
        return ERR_OK;
    }
    // Opened by the path in the user's letter case: the lower-cased key names the same file, but a
    // file system that tells cases apart (wine's) then searches every folder on the way for it.
    CFileHandle file;
    const ErrorID nError = file.Create(info.GetSourcePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nError)
        return nError;
    if (info.bListed)
        return LookAtFile(info, false, nSize, ftWrite);
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file, &size))
        return LastErrorID();
    nSize = (uint64_t)size.QuadPart;
    if (!::GetFileTime(file, nullptr, nullptr, &ftWrite))
        ftWrite = FILETIME();
    return ERR_OK;
}

bool CBackupPlanner::CompareWithRecord(const SourceInfo& info, bool bOpen)
{
    CCritSecLock lock(m_records.GetLock());
    bool bCreated = false;
    CFileInfo* pRecord = TakeRecord(info, bCreated);
    if (bCreated)
        return true;
    if (pRecord->strRemotePath.empty())
    {
        // A file whose first transfer failed stays in error until a backup stores it.
        if (pRecord->nState != FILE_STATE_ERROR)
            pRecord->nState = FILE_STATE_MISSING_IN_BACKUP;
        return true;
    }
    bool bChanged = false;
    if (CheckRemoteCopy(*pRecord, bChanged))
        return bChanged;
    if (pRecord->nState == FILE_STATE_ERROR)
        return true;

    uint64_t nSize = 0;
    FILETIME ftWrite;
    const ErrorID nError = LookAtFile(info, bOpen || !info.bListed, nSize, ftWrite);
    if (nError)
        return SkipUnreadable(*pRecord, info, nError);
    if (nSize != pRecord->nLocalSize)
    {
        pRecord->nState = FILE_STATE_MODIFIED;
        return true;
    }
    if ((ftWrite.dwLowDateTime != 0 || ftWrite.dwHighDateTime != 0) &&
        WinFileTime(ftWrite, true).Compare(pRecord->ftFile, WinFileTime::GREATER))
    {
        pRecord->nState = FILE_STATE_MODIFIED;
        return true;
    }
    return pRecord->nState != FILE_STATE_BACKED_UP;
}
