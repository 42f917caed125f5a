#pragma once
// Backup planning: which items of the set changed since they were last backed up, and the
// targets (remote folder + local files) that a run uploads, for every zip option.
//
// Besides the plain change test it makes sure that
// - every registry root is exported afresh before anything is planned, so that no kind of run
//   uploads a stale ".reg" file;
// - two roots that would land under one name at the destination never overwrite each other: a
//   later folder root gets a distinct remote folder (its records keep it, so a restore finds
//   it), and where that is impossible (a file root, or the entry names of a set archive) the
//   later root is left out with an error line;
// - a file that cannot be read gets an error line and is counted, so that the run does not
//   report success over it.

#include "engine/BackupRecords.h"
#include "engine/BackupTarget.h"
#include "engine/LookedAtFolders.h"
#include "foundation/Log.h"
#include "model/MaskFilter.h"
#include "model/StaticProperties.h"
#include "transfer/TransferEngineInterface.h"

#include <map>
#include <set>
#include <string>

class CBackupPlanner
{
public:
    CBackupPlanner(IBackupRecords& records, const CStaticProperties& props, const CBackupFilter& filter, ILog* pLog);

    // Only during a verifying refresh: the change test then asks the destination for the size of
    // every stored file, found under the given last version folder.
    void SetVerificationEngine(ITransferEngine* pEngine, const std::string& strLastTimeStamp);
    // Where the change search notes the folders whose every file it looked at (null: nowhere).
    void SetLookedAtFolders(CLookedAtFolders* pLookedAt) { m_pLookedAt = pLookedAt; }

    ErrorID CreateTargetList(TargetList& list, bool bFull);
    // The targets of one folder and, recursively, of its sub-folders.
    ErrorID CreateTargetListFromSource(const SourceInfo& source, TargetList& list, bool bFull);
    // The change test of one file or registry item; also sets the state in its record.
    bool FileChanged(const SourceInfo& info);
    // The same for a file that a folder listing found and that was opened moments ago by a change
    // test: the listing's size and time are compared, the disk is not asked again.
    bool ListedFileChanged(const SourceInfo& info);
    // The folder roots (as given) of a set archive; empty for the other modes.
    void GetRootFolders(StringList& lstFolders) const;
    void ClearRemoteChecks() { m_mapRemoteChecks.clear(); }

    // Items of the set that the plan leaves out with an error line: unreadable files, folders
    // that cannot be listed, roots whose name another root holds.
    int GetSkippedCount() const { return m_nSkipped; }

private:
    ErrorID PrepareRoots(SourceList& lstRoots);
    void NameFolderRoots(SourceList& lstRoots, std::set<const SourceInfo*>& refused);
    void CheckFileRootNames(const SourceList& lstRoots, std::set<const SourceInfo*>& refused);
    void RefuseRoot(const SourceInfo& root);
    void ExportRegistryRoots(const SourceList& lstRoots);
    CFileInfo* TakeRecord(const SourceInfo& info, bool& bCreated);
    bool CheckRemoteCopy(CFileInfo& record, bool& bChanged);
    void SkipDeviceNamed(const std::string& strPath);
    bool SkipUnreadable(CFileInfo& record, const SourceInfo& info, ErrorID nError);
    bool CompareWithRecord(const SourceInfo& info, bool bOpen);
    static ErrorID LookAtFile(const SourceInfo& info, bool bOpen, uint64_t& nSize, FILETIME& ftWrite);
    void AddRootFiles(const SourceList& lstRoots, TargetList& list);
    void MakeRecord(const SourceInfo& info);

    IBackupRecords& m_records;
    const CStaticProperties& m_props;
    const CBackupFilter& m_filter;
    ILog* m_pLog;
    ITransferEngine* m_pVerifier;
    CLookedAtFolders* m_pLookedAt;
    std::string m_strVerifyTimeStamp;
    std::map<std::string, int32_t> m_mapRemoteChecks;   // remote path -> FileBackupState
    std::map<std::string, bool> m_mapExported;          // registry local path -> record made now
    SourceList m_lstRoots;                              // the roots this plan uses
    int m_nSkipped;
};
