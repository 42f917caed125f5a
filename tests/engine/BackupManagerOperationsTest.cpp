// The backup manager's refresh, restore and clean-up after real backup runs into a local folder:
// what a backup stored comes back, the refresh agrees with it, and a dropped file goes; and what
// the restore scripts it makes record of the files they bring back.
// First: it brings Winsock before any windows.h.
#include "RestoreTestSupport.h"

#include "engine/BackupManager.h"

#include <gtest/gtest.h>

namespace
{
bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return ::CompareFileTime(&a, &b) == 0;
}
} // namespace

TEST(BackupManagerOperations, WhatTheBackupStoredIsRefreshedRestoredAndCleanedUp)
{
    const int32_t options[] = {0, BACKUP_ZIP_FOLDERS | BACKUP_ENCRYPT, BACKUP_TIME_STAMPED | BACKUP_ZIP_FILES};
    for (int32_t nOptions : options)
    {
        SCOPED_TRACE(nOptions);
        CTestTempFolder origin("mgrfrom");
        CTestTempFolder remote("mgrremote");
        CTestTempFolder target("mgrto");
        // Archives are made in the engine's shared temporary folder under the folder's name.
        const std::string strRoot = "Mgr" + std::to_string(::GetCurrentProcessId());
        const std::vector<std::string> files = {strRoot + "\\a.txt", strRoot + "\\Sub\\b.bin", strRoot + "\\Sub\\c.txt"};
        origin.File(files[0], "alpha");
        origin.File(files[1], MakeNoise(100000, 5));
        origin.File(files[2], "gamma");
        CBackupItem item;
        item.props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        item.props.host.strFolder = remote.Path();
        item.props.config.nOptions = nOptions;
        item.props.config.strPassword = "manager-secret";
        // As the engine gives every set before its first backup: the copy it leaves proves the
        // place the set's for the clean-up.
        item.strIdentity = MakeSetIdentity();
        ASSERT_EQ(ERR_OK, item.props.source.AddRoot(origin / strRoot, false));
        CBackupManager manager;
        CBasicProgressControl progress;
        CBackupFilter all;
        CRecordingLog log;
        ASSERT_EQ(ERR_OK, manager.RunBackup(&log, &progress, item, all));

        EXPECT_EQ(ERR_OK, manager.Refresh(&log, &progress, item, all, true));
        EXPECT_TRUE(log.Contains("All files are identical."));
        EXPECT_TRUE(log.Contains("Verification finished"));

        CRestoreTarget restore;
        restore.AddItem(*item.fileInfo.Find(origin / strRoot));
        restore.SetDestination(target.Path());
        EXPECT_EQ(ERR_OK, manager.Restore(&log, &progress, item, restore));
        EXPECT_TRUE(log.Contains("Restore finished successfully."));
        for (const std::string& strFile : files)
        {
            EXPECT_EQ(ReadWholeFile(origin / strFile), ReadWholeFile(target / strFile)) << strFile;
            EXPECT_TRUE(SameTime(ReadWriteTime(origin / strFile), ReadWriteTime(target / strFile))) << strFile;
        }

        WriteWholeFile(origin / files[0], "changed after the backup");
        restore.SetDestination("");
        EXPECT_EQ(ERR_OK, manager.Restore(&log, &progress, item, restore));
        EXPECT_EQ("alpha", ReadWholeFile(origin / files[0]));

        // The clean-up after dropping c.txt: its stored copy goes, and with a folder archive the
        // file that shared it is stored again by the next backup.
        CBackupSource newSource = item.props.source;
        ASSERT_EQ(ERR_OK, newSource.Include(origin / files[2], false, true));
        IDelayedAction* pCleanup = nullptr;
        ASSERT_EQ(ERR_OK, manager.CreateCleanupAction(item, &newSource, pCleanup));
        item.props.source = newSource;
        EXPECT_EQ(ERR_OK, pCleanup->Execute(&log));
        delete pCleanup;
        const std::string strVersion = item.fileInfo.GetLastTimeStamp();
        const std::string strSub = remote.Path() + (strVersion.empty() ? "" : strVersion + "\\") + strRoot + "\\Sub\\";
        EXPECT_EQ(nOptions & BACKUP_ZIP_FOLDERS ? 0 : 1, CountFiles(strSub)) << strSub;
        ASSERT_EQ(ERR_OK, manager.RunBackup(&log, &progress, item, all));
        EXPECT_EQ(1, CountFiles(strSub)) << strSub;
        EXPECT_EQ(FILE_STATE_BACKED_UP, item.fileInfo.Find(origin / files[1])->nState);
    }
}

TEST(BackupManagerOperations, RestoreScriptsRecordAndImportOnlyWhatTheyPutBackInPlace)
{
    // A registry item whose key changed since its export was stored.
    CScratchRegistryKey key("ManagerRestore");
    ASSERT_TRUE(key.Set("Colour", "stored"));
    CBackupItem item;
    item.props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    item.props.host.strFolder = "D:\\Backup\\";
    const CFileInfo before = AddStoredRegistryItem(item, key);
    const std::string strRegFile = before.strLocalPath;
    const std::string strRemote = "D:\\Backup\\" + before.strRemotePath;
    ASSERT_TRUE(key.Set("Colour", "changed since"));

    struct Case
    {
        const char* pszWhere;
        std::string strFolder;
        const char* pszValueAfter;
        bool bRecorded;
    };
    // Into another folder first: its report must neither import the current export nor mark the
    // record as the stored version.
    const Case cases[] = {
        {"into another folder", "E:\\Restored\\", "changed since", false},
        {"in place", GetFolderPart(strRegFile), "stored", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhere);
        CBackupManager manager;
        RestoreTargetList lst;
        RestoreTargetEntry& entry = lst[strRemote];
        entry.nRemoteSize = 77;
        entry.lstFiles.emplace_back(before, c.strFolder);
        CMainScript* pScript = nullptr;
        ASSERT_EQ(ERR_OK, manager.CreateRestoreScriptByList(nullptr, nullptr, item, lst, pScript));
        pScript->Release();
        // What the script's restore action reports once the file is back: its record's path.
        manager.OnOperationCompleted(OPERATION_DOWNLOAD, ACTION_FINISHED, strRegFile, strRemote, 77);
        EXPECT_EQ(c.pszValueAfter, key.Get("Colour"));
        const CFileInfo& after = *item.fileInfo.Find(strRegFile);
        if (c.bRecorded)
        {
            EXPECT_EQ(FILE_STATE_BACKED_UP, after.nState);
            EXPECT_EQ(before.strRemotePath, after.strRemotePath);
            EXPECT_EQ(77u, after.nRemoteSize);
        }
        else
            EXPECT_EQ(before, after);
    }
    ::DeleteFileA(strRegFile.c_str());
}
