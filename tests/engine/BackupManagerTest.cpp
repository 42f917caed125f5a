// Whole backups through the backup manager into a local destination folder: what lands where for
// every option, what a second run uploads, how the last version folder is kept, and what happens
// to files that cannot be read or written.
#include <winsock2.h>

#include "engine/BackupAction.h"
#include "engine/BackupManager.h"
#include "engine/FileCipher.h"
#include "foundation/AppPaths.h"
#include "foundation/FileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/ProcessTempFolder.h"
#include "tests/engine/DecryptedFile.h"
#include "tests/engine/FakeEngineClock.h"
#include "tests/support/FolderContents.h"
#include "tests/support/HeldFile.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The helper program beside this test program.
std::string Child(const std::string& strArguments)
{
    return "\"" + GetTestBinFolder() + "CommandTestChild.exe\" " + strArguments;
}

class BackupManagerTest : public ::testing::Test
{
protected:
    BackupManagerTest() : scratch("backup"), progress(clock)
    {
        // Archive names come from folder names and are made in the engine's shared temporary
        // folder: the names carry the process so that parallel tests never share one.
        strDocs = "Docs" + std::to_string(::GetCurrentProcessId());
        strDest = scratch.Path("store\\");
        scratch.Folder("store");
        scratch.File("one\\" + strDocs + "\\a.txt", "alpha");
        scratch.File("one\\" + strDocs + "\\sub\\b.txt", "bravo!");
        scratch.File("two\\" + strDocs + "\\c.txt", "charlie");
        scratch.File("top.txt", "top file");
        item.props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        item.props.host.strFolder = strDest;
        item.props.config.strPassword = "Secret-1";
        item.props.source.AddRoot(scratch.Path("one\\" + strDocs), false);
        item.props.source.AddRoot(scratch.Path("two\\" + strDocs), false);
        item.props.source.AddRoot(scratch.Path("top.txt"), false);
    }

    ErrorID Run()
    {
        pLog.reset(new CRecordingLog);
        return manager.RunBackup(pLog.get(), &progress, item, filter);
    }

    const CFileInfo* Record(const std::string& strRelative)
    {
        return item.fileInfo.Find(scratch.Path(strRelative));
    }

    // The local file a.txt of the first root.
    std::string A() const { return scratch.Path("one\\" + strDocs + "\\a.txt"); }

    CTestTempFolder scratch;
    std::string strDocs;
    std::string strDest;
    CBackupItem item;
    CBackupFilter filter;
    std::unique_ptr<CRecordingLog> pLog;
    CFakeEngineClock clock;
    CBasicProgressControl progress;
    CBackupManager manager;
};
} // namespace

// Each option stores the same tree under its own names; ".enc" files open with the set's
// password. Two roots of one name keep apart, root files go to the set's folder itself.
TEST_F(BackupManagerTest, EveryOptionStoresTheTreeUnderItsNames)
{
    const std::string D = strDocs, D2 = strDocs + " (2)";
    struct Case
    {
        int32_t nOptions;
        std::set<std::string> expected;
    } cases[] = {
        {0, {D + "\\a.txt", D + "\\sub\\b.txt", D2 + "\\c.txt", "top.txt"}},
        {BACKUP_ZIP_FILES, {D + "\\a.txt.zip", D + "\\sub\\b.txt.zip", D2 + "\\c.txt.zip", "top.txt.zip"}},
        {BACKUP_ZIP_FOLDERS, {D + "\\" + D + ".zip", D + "\\sub\\sub.zip", D2 + "\\" + D2 + ".zip", "store.zip"}},
        {BACKUP_SINGLE_ARCHIVE, {"store.zip"}},
        {BACKUP_ENCRYPT, {D + "\\a.txt.enc", D + "\\sub\\b.txt.enc", D2 + "\\c.txt.enc", "top.txt.enc"}},
        {BACKUP_ZIP_FILES | BACKUP_ENCRYPT,
         {D + "\\a.txt.zip.enc", D + "\\sub\\b.txt.zip.enc", D2 + "\\c.txt.zip.enc", "top.txt.zip.enc"}},
        {BACKUP_ZIP_FOLDERS | BACKUP_ENCRYPT,
         {D + "\\" + D + ".zip.enc", D + "\\sub\\sub.zip.enc", D2 + "\\" + D2 + ".zip.enc", "store.zip.enc"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nOptions);
        scratch.Folder("store");
        item.fileInfo.Clear();
        item.props.config.nOptions = c.nOptions;
        ASSERT_EQ(ERR_OK, Run());
        // One archive names its entries after the roots' folders: a second root of a taken name
        // cannot be renamed there and is left out, and the run says so.
        if (c.nOptions & BACKUP_SINGLE_ARCHIVE)
        {
            EXPECT_TRUE(pLog->Contains("Skipping '" + scratch.Path("two\\" + strDocs)));
            EXPECT_TRUE(pLog->Contains("another item of the set is stored under the same name."));
            EXPECT_TRUE(pLog->Contains("Backup finished; 1 files were not backed up."));
        }
        else
        {
            EXPECT_TRUE(pLog->Contains("Backup finished successfully."));
        }

        std::set<std::string> expected = c.expected;
        expected.insert("backup.vkd");
        EXPECT_EQ(expected, ListFilesBelow(strDest));

        const std::string strA = (c.nOptions & BACKUP_SINGLE_ARCHIVE) ? "store.zip"
                                 : (c.nOptions & BACKUP_ZIP_FOLDERS) ? D + "\\" + D + ".zip"
                                 : (c.nOptions & BACKUP_ZIP_FILES)   ? D + "\\a.txt.zip"
                                                                     : D + "\\a.txt";
        const std::string strStored = strA + ((c.nOptions & BACKUP_ENCRYPT) ? ".enc" : "");
        const CFileInfo* pA = Record("one\\" + strDocs + "\\a.txt");
        ASSERT_NE(nullptr, pA);
        EXPECT_EQ(FILE_STATE_BACKED_UP, pA->nState);
        EXPECT_EQ(strStored, pA->strRemotePath);
        EXPECT_EQ(QueryFileSize(strDest + strStored), pA->nRemoteSize);
        if (c.nOptions == BACKUP_ENCRYPT)
        {
            EXPECT_EQ("alpha", DecryptedFile(strDest + strStored, "Secret-1"));
        }
        if (c.nOptions == 0)
        {
            EXPECT_EQ("alpha", ReadWholeFile(strDest + strStored));
        }
        // Archives and encrypted copies do not stay behind, nor does the folder that held them.
        EXPECT_FALSE(CTestTempFolder::Exists(CProcessTempFolder::Path()));
        // Empty the destination for the next case.
        for (const std::string& strFile : ListFilesBelow(strDest))
            ::DeleteFileA((strDest + strFile).c_str());
    }
}

// The first run uploads everything, a run without changes uploads nothing and still ends well,
// and a change uploads the changed file alone.
TEST_F(BackupManagerTest, LaterRunsUploadOnlyWhatChanged)
{
    ASSERT_EQ(ERR_OK, Run());
    const std::string strStoredB = strDest + strDocs + "\\sub\\b.txt";
    ASSERT_TRUE(CTestTempFolder::Exists(strStoredB));

    ASSERT_EQ(ERR_OK, Run());
    EXPECT_TRUE(pLog->Contains("Looking for changes."));
    EXPECT_TRUE(pLog->Contains("No changes noticed."));
    EXPECT_TRUE(pLog->Contains("Backup Finished."));
    EXPECT_EQ(OPERATION_FINISHED, progress.GetState());

    // A stored copy that is gone is not noticed without a verification; a changed file is.
    ::DeleteFileA(strStoredB.c_str());
    CTestTempFolder::WriteFile(A(), "alpha, longer now");
    ASSERT_EQ(ERR_OK, Run());
    EXPECT_EQ("alpha, longer now", ReadWholeFile(strDest + strDocs + "\\a.txt"));
    EXPECT_FALSE(CTestTempFolder::Exists(strStoredB));

    // Option 0x10 takes every file, changed or not.
    item.props.config.nOptions = BACKUP_FULL;
    ASSERT_EQ(ERR_OK, Run());
    EXPECT_EQ("bravo!", ReadWholeFile(strStoredB));
}

// A file that another program holds without read sharing is not backed up: one error line, the
// count in the result line and the report's statistics, and the next run takes it.
TEST_F(BackupManagerTest, UnreadableFileIsReportedAndTakenNextRun)
{
    ASSERT_EQ(ERR_OK, Run());
    CTestTempFolder::WriteFile(A(), "alpha changed");
    {
        CHeldFile held(A(), 0);
        ASSERT_TRUE(held.IsHeld());
        ASSERT_EQ(ERR_OK, Run());
    }
    EXPECT_TRUE(pLog->Contains("Skipping '" + A() + "'."));
    EXPECT_TRUE(pLog->Contains("1 files were not backed up."));
    EXPECT_FALSE(pLog->Contains("Backup finished successfully."));
    EXPECT_EQ(FILE_STATE_ERROR, Record("one\\" + strDocs + "\\a.txt")->nState);
    EXPECT_EQ(1, progress.GetStatistics()[FILE_STATE_ERROR]);
    EXPECT_EQ("alpha", ReadWholeFile(strDest + strDocs + "\\a.txt"));

    ASSERT_EQ(ERR_OK, Run());
    EXPECT_TRUE(pLog->Contains("Backup finished successfully."));
    EXPECT_EQ("alpha changed", ReadWholeFile(strDest + strDocs + "\\a.txt"));
    EXPECT_EQ(FILE_STATE_BACKED_UP, Record("one\\" + strDocs + "\\a.txt")->nState);
}

// An upload that cannot replace the stored copy leaves that copy as it was, counts as an error
// of the run and is tried again next time.
TEST_F(BackupManagerTest, FailedUploadKeepsThePreviousCopy)
{
    ASSERT_EQ(ERR_OK, Run());
    const std::string strStored = strDest + strDocs + "\\a.txt";
    CTestTempFolder::WriteFile(A(), "alpha, second version");
    {
        CHeldFile held(strStored, FILE_SHARE_READ);
        ASSERT_TRUE(held.IsHeld());
        EXPECT_EQ(ERR_UNSPECIFIED, Run());
    }
    EXPECT_TRUE(pLog->Contains("Backup finished with 1 errors."));
    EXPECT_EQ(OPERATION_ERROR, progress.GetState());
    EXPECT_EQ("alpha", ReadWholeFile(strStored));
    EXPECT_EQ(FILE_STATE_ERROR, Record("one\\" + strDocs + "\\a.txt")->nState);
    std::set<std::string> expected = {strDocs + "\\a.txt", strDocs + "\\sub\\b.txt", strDocs + " (2)\\c.txt",
                                      "top.txt", "backup.vkd"};
    EXPECT_EQ(expected, ListFilesBelow(strDest));

    ASSERT_EQ(ERR_OK, Run());
    EXPECT_EQ("alpha, second version", ReadWholeFile(strStored));
}

// With versions on, a new version name starts a full backup into its own folder, the copy of the
// configuration there names it, and old versions beyond the count kept are removed.
TEST_F(BackupManagerTest, NewVersionFolderTakesAFullBackup)
{
    item.props.config.nOptions = BACKUP_TIME_STAMPED;
    item.props.config.timeStamp.strTemplate = "{Year}-{Month}-{Day}";
    item.props.config.timeStamp.nKeep = 2;
    // The set's own versions hold the copy of its settings that each of its backups leaves.
    item.strIdentity = MakeSetIdentity();
    for (const char* pszOld : {"2020-01-01", "2020-01-02", "2020-01-03"})
    {
        scratch.File(std::string("store\\") + pszOld + "\\" + strDocs + "\\a.txt", "old");
        ASSERT_EQ(ERR_OK, SaveSettingsFile(strDest + pszOld + "\\" + GetDataFileName(), item));
    }
    item.fileInfo.SetLastTimeStamp("2020-01-03");

    ASSERT_EQ(ERR_OK, Run());
    const std::string strToday = item.props.config.GetTimeStampFolder();
    EXPECT_TRUE(pLog->Contains("TimeStamp changed. Starting full backup."));
    EXPECT_EQ(strToday, item.fileInfo.GetLastTimeStamp());
    const std::set<std::string> expected = {strDocs + "\\a.txt", strDocs + "\\sub\\b.txt", strDocs + " (2)\\c.txt",
                                            "top.txt", "backup.vkd"};
    EXPECT_EQ(expected, ListFilesBelow(strDest + strToday + "\\"));
    EXPECT_FALSE(CTestTempFolder::Exists(strDest + "2020-01-01"));
    EXPECT_FALSE(CTestTempFolder::Exists(strDest + "2020-01-02"));
    EXPECT_TRUE(CTestTempFolder::Exists(strDest + "2020-01-03"));

    CBackupItem stored;
    ASSERT_EQ(ERR_OK, LoadSettingsFile(strDest + strToday + "\\backup.vkd", stored));
    EXPECT_EQ(strToday, stored.fileInfo.GetLastTimeStamp());
}

// A run into a new version folder that does not complete leaves the last complete version as
// the last one, so that the next run is again a full one.
TEST_F(BackupManagerTest, IncompleteRunKeepsTheLastCompleteVersion)
{
    item.props.config.nOptions = BACKUP_TIME_STAMPED;
    item.props.config.timeStamp.strTemplate = "{Year}-{Month}-{Day}";
    ASSERT_EQ(ERR_OK, Run());
    item.fileInfo.SetLastTimeStamp("2020-01-03");

    // The connection fails: nothing is listening on the port.
    const HostInfo local = item.props.host;
    item.props.host.nProtocol = HostInfo::PROTOCOL_FTP;
    item.props.host.strHost = "127.0.0.1";
    item.props.host.nPort = 1;
    EXPECT_NE(ERR_OK, Run());
    EXPECT_TRUE(pLog->Contains("Backup finished with errors."));
    EXPECT_EQ("2020-01-03", item.fileInfo.GetLastTimeStamp());

    // Stopped while the pre-command runs: the command is left running, the run is cancelled.
    item.props.host = local;
    const std::string strRelease = "vk-backup-hold-" + std::to_string(::GetCurrentProcessId());
    item.props.actions.strPreCommand = Child("hold " + strRelease);
    HANDLE hStarted = ::CreateEventA(nullptr, TRUE, FALSE, (strRelease + ".started").c_str());
    ErrorID nResult = ERR_OK;
    std::thread worker([&] { nResult = Run(); });
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(hStarted, 60000));
    // The wait for the command begins right after the start; Stop may come before or during it.
    manager.Stop();
    worker.join();
    HANDLE hRelease = ::CreateEventA(nullptr, TRUE, FALSE, strRelease.c_str());
    ::SetEvent(hRelease);
    ::CloseHandle(hRelease);
    ::CloseHandle(hStarted);
    EXPECT_EQ(ERR_CANCELLED, nResult);
    EXPECT_TRUE(pLog->Contains("Backup Cancelled."));
    EXPECT_EQ(OPERATION_CANCELED, progress.GetState());
    EXPECT_EQ("2020-01-03", item.fileInfo.GetLastTimeStamp());

    item.props.actions.strPreCommand.clear();
    ASSERT_EQ(ERR_OK, Run());
    EXPECT_TRUE(pLog->Contains("TimeStamp changed. Starting full backup."));
    EXPECT_EQ(item.props.config.GetTimeStampFolder(), item.fileInfo.GetLastTimeStamp());
}

// Sets a file's last-write time a minute later than it is, its size unchanged.
void TouchLater(const std::string& strPath)
{
    HANDLE h = ::CreateFileA(strPath.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    FILETIME ft;
    ASSERT_TRUE(::GetFileTime(h, nullptr, nullptr, &ft));
    ULARGE_INTEGER later;
    later.LowPart = ft.dwLowDateTime;
    later.HighPart = ft.dwHighDateTime;
    later.QuadPart += 60ULL * 10000000ULL;
    ft.dwLowDateTime = later.LowPart;
    ft.dwHighDateTime = later.HighPart;
    EXPECT_TRUE(::SetFileTime(h, nullptr, nullptr, &ft));
    ::CloseHandle(h);
}

// The refresh after a backup compares the files that the backup's change search opened with a
// new folder listing instead of opening each again: what changed between the two looks shows all
// the same, as it does in a refresh of its own. A file that another program locks only after the
// change search looked at it is the one difference: the refresh right after the backup does not
// open it again, a refresh of its own finds it unreadable, and the next backup reports it.
TEST_F(BackupManagerTest, RefreshAfterTheChangeSearchSeesWhatChangedSince)
{
    const std::string strB = scratch.Path("one\\" + strDocs + "\\sub\\b.txt");
    const std::string strNew = scratch.Path("one\\" + strDocs + "\\new.txt");
    struct Case
    {
        const char* pszName;
        std::function<void()> change;   // between the backup and the refresh
        std::string strFile;
        int32_t nAfterBackup;           // the refresh right after the backup
        int32_t nOwnRefresh;            // a refresh of its own
    } cases[] = {
        {"nothing", [] {}, A(), FILE_STATE_BACKED_UP, FILE_STATE_BACKED_UP},
        {"new size", [&] { CTestTempFolder::WriteFile(A(), "alpha, longer"); }, A(), FILE_STATE_MODIFIED,
         FILE_STATE_MODIFIED},
        {"new time", [&] { TouchLater(A()); }, A(), FILE_STATE_MODIFIED, FILE_STATE_MODIFIED},
        {"deleted", [&] { ::DeleteFileA(A().c_str()); }, A(), FILE_STATE_MISSING_LOCALLY, FILE_STATE_MISSING_LOCALLY},
        {"added", [&] { CTestTempFolder::WriteFile(strNew, "new"); }, strNew, FILE_STATE_MISSING_IN_BACKUP,
         FILE_STATE_MISSING_IN_BACKUP},
        {"deep file, new size", [&] { CTestTempFolder::WriteFile(strB, "bravo, longer"); }, strB,
         FILE_STATE_MODIFIED, FILE_STATE_MODIFIED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        for (bool bOwnRefresh : {false, true})
        {
            scratch.File("one\\" + strDocs + "\\a.txt", "alpha");
            scratch.File("one\\" + strDocs + "\\sub\\b.txt", "bravo!");
            ::DeleteFileA(strNew.c_str());
            // A cleared record is a new set: the settings copy of the run before would be another
            // set's, which a new set does not back up over.
            item.fileInfo.Clear();
            ::DeleteFileA((strDest + GetDataFileName()).c_str());
            ASSERT_EQ(ERR_OK, Run());
            // The second run finds nothing to do: its change search opens every file.
            ASSERT_EQ(ERR_OK, Run());
            ASSERT_TRUE(pLog->Contains("No changes noticed."));
            if (bOwnRefresh)
                manager.Refresh(pLog.get(), &progress, item, filter, false);
            c.change();
            EXPECT_EQ(ERR_OK, manager.Refresh(pLog.get(), &progress, item, filter, false));
            const CFileInfo* pRecord = item.fileInfo.Find(c.strFile);
            ASSERT_NE(nullptr, pRecord);
            EXPECT_EQ(bOwnRefresh ? c.nOwnRefresh : c.nAfterBackup, pRecord->nState) << "own refresh " << bOwnRefresh;
        }
    }

    // Locked after the change search: see above.
    ASSERT_EQ(ERR_OK, Run());
    {
        CHeldFile held(A(), 0);
        ASSERT_TRUE(held.IsHeld());
        EXPECT_EQ(ERR_OK, manager.Refresh(pLog.get(), &progress, item, filter, false));
        EXPECT_EQ(FILE_STATE_BACKED_UP, Record("one\\" + strDocs + "\\a.txt")->nState);
        EXPECT_EQ(ERR_OK, manager.Refresh(pLog.get(), &progress, item, filter, false));
        EXPECT_EQ(FILE_STATE_ERROR, Record("one\\" + strDocs + "\\a.txt")->nState);
    }
    // Locked before the change search: the backup and the refresh after it report it alike.
    ASSERT_EQ(ERR_OK, Run());
    {
        CHeldFile held(A(), 0);
        ASSERT_TRUE(held.IsHeld());
        CTestTempFolder::WriteFile(scratch.Path("two\\" + strDocs + "\\c.txt"), "charlie, changed");
        ASSERT_EQ(ERR_OK, Run());
        EXPECT_TRUE(pLog->Contains("Skipping '" + A() + "'."));
        EXPECT_EQ(ERR_OK, manager.Refresh(pLog.get(), &progress, item, filter, false));
        EXPECT_EQ(FILE_STATE_ERROR, Record("one\\" + strDocs + "\\a.txt")->nState);
        EXPECT_EQ(FILE_STATE_BACKED_UP, Record("two\\" + strDocs + "\\c.txt")->nState);
    }
}

// The copy of the configuration at the destination carries no secret.
TEST_F(BackupManagerTest, CopyAtTheDestinationHasNoSecrets)
{
    item.props.host.strPassword = "host-secret";
    item.props.host.strPassphrase = "key-secret";
    item.props.actions.notification.strPassword = "mail-secret";
    ASSERT_EQ(ERR_OK, Run());
    const std::string strCopy = ReadWholeFile(strDest + "backup.vkd");
    ASSERT_FALSE(strCopy.empty());
    CBackupItem stored;
    ASSERT_EQ(ERR_OK, LoadSettingsFile(strDest + "backup.vkd", stored));
    EXPECT_EQ("", stored.props.host.strPassword);
    EXPECT_EQ("", stored.props.host.strPassphrase);
    EXPECT_EQ("", stored.props.actions.notification.strPassword);
    EXPECT_EQ(item.props.source, stored.props.source);
    EXPECT_EQ("host-secret", item.props.host.strPassword);
}

// A target of several files needs an archive option; an empty one is refused.
TEST(BackupActionTest, TargetsThatCannotBeStoredAreRefused)
{
    CScriptContext context;
    CBackupConfig config;
    struct Case
    {
        int32_t nOptions;
        StringList files;
        ErrorID nExpected;
    } cases[] = {
        {BACKUP_ZIP_FILES, {"C:\\a.txt", "C:\\b.txt"}, ERR_ACTION_ARGUMENTS},
        {0, {"C:\\a.txt", "C:\\b.txt"}, ERR_ACTION_ARGUMENTS},
        {BACKUP_ZIP_FOLDERS, {}, ERR_ACTION_ARGUMENTS},
        {BACKUP_ZIP_FOLDERS, {"C:\\a.txt", "C:\\b.txt"}, ERR_OK},
        {0, {"C:\\a.txt"}, ERR_OK},
    };
    for (const Case& c : cases)
    {
        config.nOptions = c.nOptions;
        CBackupAction* pAction = new CBackupAction(&context, nullptr);
        EXPECT_EQ(c.nExpected, pAction->Create(&context, config, "C:\\dest\\Docs\\", c.files, StringList()))
            << c.nOptions;
        pAction->Release();
    }
}

// Temporary archives and encrypted copies wait in a folder of this process under the names they
// are stored under, so that two programs backing up files of one name never share one; the
// folder goes with the last action that used it.
TEST(BackupActionTest, TemporaryFilesLieInAFolderOfTheProcessUnderTheirStoredNames)
{
    const std::string strOwn = GetTempFolder() + std::to_string(::GetCurrentProcessId()) + "\\";
    ASSERT_EQ(strOwn, CProcessTempFolder::Path());
    CScriptContext context;
    CBackupConfig config;
    struct Case
    {
        int32_t nOptions;
        StringList files;
        const char* pszStored;   // the artefact's name, and the last component of its remote path
        bool bTemporary;
    } cases[] = {
        {0, {"C:\\src\\a.txt"}, "a.txt", false},
        {BACKUP_ZIP_FILES, {"C:\\src\\a.txt"}, "a.txt.zip", true},
        {BACKUP_ENCRYPT, {"C:\\src\\a.txt"}, "a.txt.enc", true},
        {BACKUP_ZIP_FILES | BACKUP_ENCRYPT, {"C:\\src\\a.txt"}, "a.txt.zip.enc", true},
        {BACKUP_ZIP_FOLDERS, {"C:\\src\\a.txt", "C:\\src\\b.txt"}, "Docs.zip", true},
        {BACKUP_ZIP_FOLDERS | BACKUP_ENCRYPT, {"C:\\src\\a.txt"}, "Docs.zip.enc", true},
    };
    std::vector<CBackupAction*> actions;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszStored);
        config.nOptions = c.nOptions;
        CBackupAction* pAction = new CBackupAction(&context, nullptr);
        ASSERT_EQ(ERR_OK, pAction->Create(&context, config, "/dest/Docs/", c.files, StringList()));
        actions.push_back(pAction);
        EXPECT_EQ(std::string(c.bTemporary ? strOwn : "C:\\src\\") + c.pszStored, pAction->GetArtefactPath());
        EXPECT_EQ(std::string("/dest/Docs/") + c.pszStored, pAction->GetRemotePath());
    }
    // Held while any action that may write there lives.
    EXPECT_TRUE(CTestTempFolder::Exists(strOwn));
    for (size_t i = 0; i + 1 < actions.size(); ++i)
        actions[i]->Release();
    EXPECT_TRUE(CTestTempFolder::Exists(strOwn));
    actions.back()->Release();
    EXPECT_FALSE(CTestTempFolder::Exists(strOwn));
}
