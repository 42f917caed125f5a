// Restore planning without a destination: which stored file each chosen file comes from, where
// it goes, which files are left out and why; and what a restored file does to its record.
// First: it brings Winsock before any windows.h.
#include "RestoreTestSupport.h"

#include "engine/RestorePlanner.h"
#include "engine/RestoreRecorder.h"


#include <gtest/gtest.h>

namespace
{
// Records as a backup with the options left them, without touching any disk: each file of
// "C:\Set\<folder>\" is stored in "<folder>.zip" with 0x02, or under its own name.
struct CPlannedSet
{
    explicit CPlannedSet(int32_t nOptions)
    {
        item.props.config.nOptions = nOptions;
        item.props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        item.props.host.strFolder = "D:\\Backup\\";
    }

    CFileInfo& Add(const std::string& strFolder, const std::string& strName, int nBackupCount = 1)
    {
        SourceInfo source;
        source.nType = SourceInfo::File;
        source.strPath = "C:\\Set\\" + strFolder + "\\" + strName;
        source.strLocalPath = LowerPath(source.strPath);
        source.strName = strName;
        CFileInfo& record = *item.fileInfo.UpdateLocalFileInfo(source, nullptr);
        record.strRemotePath = (item.props.config.HasOption(BACKUP_ZIP_FOLDERS) ? strFolder + "\\" + strFolder + ".zip"
                                                                                   : strFolder + "\\" + strName);
        record.nRemoteSize = 1000;
        record.nBackupCount = nBackupCount;
        record.nState = FILE_STATE_BACKED_UP;
        return record;
    }

    CFileInfo Folder(const std::string& strFolder)
    {
        CFileInfo folder;
        folder.strLocalPath = "C:\\Set\\" + strFolder;
        folder.nType = SourceInfo::Folder;
        return folder;
    }

    CBackupItem item;
    CRecordingLog log;
};
} // namespace

TEST(RestorePlanning, FilesOfOneArchiveShareOneActionAndEachFileIsPlannedOnce)
{
    CPlannedSet set(BACKUP_ZIP_FOLDERS);
    const CFileInfo a = set.Add("Docs", "a.txt");
    const CFileInfo b = set.Add("Docs", "b.txt");
    set.Add("Music", "c.mp3");
    set.Add("Docs2", "d.txt");   // beside the chosen folder, not in it
    CRestoreTarget target;
    target.AddItem(a);
    target.AddItem(b);
    target.AddItem(set.Folder("Docs"));
    target.SetDestination("E:\\Restored");

    CRestorePlanner planner(set.item, &set.log);
    RestoreTargetList lst;
    ASSERT_EQ(ERR_OK, planner.CreateRestoreTargetList(target, lst));
    ASSERT_EQ(1u, lst.size());
    EXPECT_EQ("D:\\Backup\\Docs\\Docs.zip", lst.begin()->first);
    EXPECT_EQ(1000u, lst.begin()->second.nRemoteSize);
    ASSERT_EQ(2u, lst.begin()->second.lstFiles.size());
    for (const FileInfoPair& pair : lst.begin()->second.lstFiles)
        EXPECT_EQ("E:\\Restored\\Docs\\", pair.second);
    EXPECT_EQ(0, planner.GetLeftOutCount());
}

TEST(RestorePlanning, FilesNotInTheLastBackupAreLeftOutByName)
{
    CPlannedSet set(0);
    set.Add("Docs", "kept.txt");
    set.Add("Docs", "older.txt", 0);   // not in the version that was last written
    CFileInfo& never = set.Add("Docs", "never.txt", 0);
    never.strRemotePath.clear();
    never.nState = FILE_STATE_MISSING_IN_BACKUP;
    CRestoreTarget target;
    target.AddItem(set.Folder("Docs"));

    CRestorePlanner planner(set.item, &set.log);
    RestoreTargetList lst;
    ASSERT_EQ(ERR_OK, planner.CreateRestoreTargetList(target, lst));
    ASSERT_EQ(1u, lst.size());
    EXPECT_EQ("D:\\Backup\\Docs\\kept.txt", lst.begin()->first);
    EXPECT_EQ(2, planner.GetLeftOutCount());
    EXPECT_TRUE(set.log.Contains("'C:\\Set\\Docs\\older.txt' is not in the last backup"));
    EXPECT_TRUE(set.log.Contains("'C:\\Set\\Docs\\never.txt' is not in the last backup"));

    // Chosen by name, a file that was never stored is left out all the same.
    CRestoreTarget byName;
    byName.AddItem(never);
    RestoreTargetList lstByName;
    CRestorePlanner second(set.item, &set.log);
    second.CreateRestoreTargetList(byName, lstByName);
    EXPECT_TRUE(lstByName.empty());
    EXPECT_EQ(1, second.GetLeftOutCount());
    EXPECT_TRUE(set.log.Contains("'C:\\Set\\Docs\\never.txt' was never backed up"));
}

TEST(RestorePlanning, RestoredPathsStayInsideTheChosenFolder)
{
    struct Case
    {
        const char* pszLocalPath;
        const char* pszName;
        const char* pszDestination;
        const char* pszFolder;   // null: left out
    };
    const Case cases[] = {
        {"C:\\Set\\Docs\\a.txt", "a.txt", "E:\\R", "E:\\R\\Docs\\"},
        {"C:\\Set\\Docs\\a.txt", "a.txt", "", "C:\\Set\\Docs\\"},
        {"C:\\Set\\Docs\\a.txt", "..\\..\\evil.txt", "E:\\R", nullptr},
        {"C:\\Set\\Docs\\a.txt", "C:evil.txt", "E:\\R", nullptr},
        {"C:\\Set\\Docs\\a.txt", "sub/evil.txt", "", nullptr},
        {"C:\\Set\\Docs\\a.txt", "other.txt", "", nullptr},   // in place means the record's own path
        {"C:\\Set\\Docs\\..\\..\\Windows\\a.txt", "a.txt", "E:\\R", "E:\\R\\Docs\\Windows\\"},
        {"C:\\Set\\Docs\\..\\..\\Windows\\a.txt", "a.txt", "", nullptr},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.pszName) + " to '" + test.pszDestination + "'");
        CPlannedSet set(0);
        CFileInfo record = set.Add("Docs", "a.txt");
        record.strLocalPath = test.pszLocalPath;
        record.strName = test.pszName;
        CRestoreTarget target;
        target.AddItem(record);
        target.AddItem(set.Folder("Docs"));
        target.SetDestination(test.pszDestination);

        CRestorePlanner planner(set.item, &set.log);
        RestoreTargetList lst;
        planner.CreateRestoreTargetList(target, lst);
        // The chosen copy of the record, wherever it was planned.
        const FileInfoPair* pPlanned = nullptr;
        for (const auto& entry : lst)
            for (const FileInfoPair& pair : entry.second.lstFiles)
                if (pair.first.strName == test.pszName && pair.first.strLocalPath == test.pszLocalPath)
                    pPlanned = &pair;
        if (test.pszFolder == nullptr)
        {
            EXPECT_EQ(nullptr, pPlanned);
            EXPECT_TRUE(set.log.Contains("'" + std::string(test.pszLocalPath) + "' is left out"));
            continue;
        }
        ASSERT_NE(nullptr, pPlanned);
        EXPECT_EQ(test.pszFolder, pPlanned->second);
    }
}

// A record of files downloaded from a destination can name a stored copy, or a version folder,
// outside that destination: such a file is left out by name and nothing is read from there.
TEST(RestorePlanning, StoredCopiesAreReadOnlyFromInsideTheDestination)
{
    struct Case
    {
        const char* pszRemotePath;
        const char* pszTimeStamp;
        bool bPlanned;
    };
    const Case cases[] = {
        {"Docs\\a.txt", "", true},
        {"Docs\\a.txt", "2026-12-16", true},
        {"..\\..\\outside\\secret.txt", "", false},
        {"Docs\\..\\..\\..\\secret.txt", "", false},
        {"Docs\\a.txt", "..\\..\\outside2", false},
        {"Docs\\a.txt", "..", false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.pszRemotePath) + " in '" + test.pszTimeStamp + "'");
        CPlannedSet set(test.pszTimeStamp[0] != '\0' ? BACKUP_TIME_STAMPED : 0);
        CFileInfo& record = set.Add("Docs", "a.txt");
        record.strRemotePath = test.pszRemotePath;
        set.item.fileInfo.SetLastTimeStamp(test.pszTimeStamp);
        CRestoreTarget target;
        target.AddItem(set.Folder("Docs"));
        target.SetDestination("E:\\R");

        CRestorePlanner planner(set.item, &set.log);
        RestoreTargetList lst;
        planner.CreateRestoreTargetList(target, lst);
        EXPECT_EQ(test.bPlanned ? 1u : 0u, lst.size());
        EXPECT_EQ(test.bPlanned ? 0 : 1, planner.GetLeftOutCount());
        if (!test.bPlanned)
        {
            EXPECT_TRUE(set.log.Contains("would lead outside the destination folder"));
        }
    }
}

TEST(RestorePlanning, ActionThatCannotBePreparedIsAnErrorNamingItsFiles)
{
    // Records left from a per-folder backup, the set now stores each file on its own: the two
    // files share one stored file that an action of this set cannot unpack.
    CPlannedSet set(BACKUP_ZIP_FOLDERS);
    set.Add("Docs", "a.txt");
    set.Add("Docs", "b.txt");
    set.item.props.config.nOptions = BACKUP_ZIP_FILES;
    CRestoreTarget target;
    target.AddItem(set.Folder("Docs"));

    CRestoreTestContext context;
    CRestorePlanner planner(set.item, &set.log);
    CRestoreRecorder recorder(set.item, &set.log, true);
    CMainScript* pScript = nullptr;
    ASSERT_EQ(ERR_OK, planner.CreateRestoreScript(&context, &recorder, target, pScript));
    pScript->Release();
    EXPECT_TRUE(planner.GetPlannedFiles().empty());
    EXPECT_EQ(2, planner.GetLeftOutCount());
    EXPECT_TRUE(set.log.Contains("The restore of 'C:\\Set\\Docs\\a.txt' from 'D:\\Backup\\Docs\\Docs.zip' could not be prepared."));
    EXPECT_TRUE(set.log.Contains("The restore of 'C:\\Set\\Docs\\b.txt'"));
}

TEST(RestoreRecorder, OnlyAnInPlaceRestoreUpdatesRecordsAndImportsRegistryKeys)
{
    // A registry item of this process's own scratch key, exported as the backup keeps it.
    CScratchRegistryKey key("RestoreRecorder");
    ASSERT_TRUE(key.Set("Colour", "stored"));
    CBackupItem item;
    item.props.host.strFolder = "D:\\Backup\\";
    const CFileInfo before = AddStoredRegistryItem(item, key);
    const std::string strRegFile = before.strLocalPath;
    ASSERT_TRUE(key.Set("Colour", "changed since"));

    // Restored into another folder: the live key and the record stay as they are.
    CRestoreRecorder elsewhere(item, nullptr, false);
    elsewhere.OnOperationCompleted(OPERATION_DOWNLOAD, ACTION_FINISHED, strRegFile, "D:\\Backup\\" + before.strRemotePath, 77);
    EXPECT_EQ("changed since", key.Get("Colour"));
    EXPECT_EQ(before, *item.fileInfo.Find(strRegFile));
    EXPECT_EQ(0, elsewhere.ReportNotRestored({strRegFile}));

    // Restored in place: the record is the stored version again and the key is imported.
    CRestoreRecorder inPlace(item, nullptr, true);
    inPlace.OnOperationCompleted(OPERATION_DOWNLOAD, ACTION_FINISHED, strRegFile, "D:\\Backup\\" + before.strRemotePath, 77);
    EXPECT_EQ("stored", key.Get("Colour"));
    const CFileInfo* pAfter = item.fileInfo.Find(strRegFile);
    EXPECT_EQ(FILE_STATE_BACKED_UP, pAfter->nState);
    EXPECT_EQ(before.strRemotePath, pAfter->strRemotePath);
    EXPECT_EQ(77u, pAfter->nRemoteSize);

    // A failed file is named once, however often it was reported.
    CRecordingLog log;
    CRestoreRecorder failing(item, &log, true);
    failing.OnOperationCompleted(OPERATION_DOWNLOAD, ACTION_FAILED, strRegFile, "D:\\Backup\\x", 1);
    EXPECT_EQ(1, failing.ReportNotRestored({strRegFile}));
    EXPECT_TRUE(log.Contains("was not restored."));

    ::DeleteFileA(strRegFile.c_str());
}
