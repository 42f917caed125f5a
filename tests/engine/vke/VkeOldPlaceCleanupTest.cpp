// The real "vke.exe" deleting what its set left at a place: after a move with a clean-up the old
// copies go only where the set stored them (the place's settings copy carries the set's
// identity), each deletion is named in the log inside the backup that made it, and deletions
// that fail make the backup end with errors. A configuration brought in through the Import
// request or as the engine's own settings file, whose destination is a folder of the user's own
// files and whose records name them, deletes none of them, also after its first backup there;
// loaded again at its own destination it carries on. A set's first backup at a new place leaves
// another set's copy there alone, and one at a place that never held the set has nothing to clean.
// A record brought in counts as stored only as far as the set's copy at the place lists it, a
// clean-up left pending goes with the set that asked for it when another set is loaded, and once
// the set's copies at the old place are gone, so is its settings copy there.

#include "VkeFirstStart.h"
#include "engine/BackupItem.h"
#include "foundation/FileHandle.h"
#include "model/SourceInfo.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace VkeTest;

namespace
{

const char USER_FILE[] = "The user's own file, never backed up.\r\n";

class VkeOldPlaceCleanup : public CFirstStartTest
{
protected:
    VkeOldPlaceCleanup() : CFirstStartTest("vkeoldplace") {}

    // The case's folder: the source data\ (two roots' worth: docs\ and extra\), the first
    // destination store\ and an empty second one store2\.
    std::string MakeCase(const std::string& strName)
    {
        m_scratch.File(strName + "\\data\\docs\\report.txt", "the set's report");
        m_scratch.File(strName + "\\data\\docs\\notes.txt", "the set's notes");
        m_scratch.File(strName + "\\data\\extra\\more.txt", "more of the set");
        m_scratch.Folder(strName + "\\store");
        m_scratch.Folder(strName + "\\store2");
        return m_scratch.Path(strName + "\\");
    }

    static CStaticProperties LocalSet(const std::string& strCase)
    {
        CStaticProperties props;
        props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        props.host.strFolder = strCase + "store\\";
        EXPECT_EQ(ERR_OK, props.source.AddRoot(strCase + "data\\docs\\", false));
        EXPECT_EQ(ERR_OK, props.source.AddRoot(strCase + "data\\extra\\", false));
        return props;
    }

    // A backup of the whole set; the state it ended in.
    static int BackUp(CClient& client)
    {
        EXPECT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        return WaitForEndOf(client, "Backup");
    }

    // The set's properties changed as the user changes them, sent with a clean-up (request 1,
    // which the user's program sends when "keep data" is answered No).
    static void ChangeWithCleanup(CClient& client, const std::function<void(CStaticProperties&)>& change)
    {
        CStaticProperties props;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, props));
        change(props);
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetProperties, props));
    }
};

// The lines of the last backup in the log, from its start line on.
std::string LastBackupLines()
{
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    const size_t nStart = strLog.rfind("Backup Started.");
    return nStart == std::string::npos ? std::string() : strLog.substr(nStart);
}

bool Contains(const std::string& strText, const std::string& strPart)
{
    return strText.find(strPart) != std::string::npos;
}

}   // namespace

// A set that moves (or drops a root) deletes its own copies at the old place, and the backup's
// log names each deletion before the backup's result line.
TEST_F(VkeOldPlaceCleanup, TheSetsOwnOldCopiesGoAndEachDeletionIsNamed)
{
    struct Case
    {
        const char* pszName;
        std::function<void(CStaticProperties& props, const std::string& strCase)> change;
        std::vector<std::string> deleted;   // below store\ of the case
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"move",
         [](CStaticProperties& props, const std::string& strCase) { props.host.strFolder = strCase + "store2\\"; },
         {"docs\\report.txt", "docs\\notes.txt", "extra\\more.txt"},
         {}},
        {"root dropped",
         [](CStaticProperties& props, const std::string& strCase) {
             ASSERT_EQ(ERR_OK, props.source.RemoveRoot(strCase + "data\\extra\\"));
         },
         {"extra\\more.txt"},
         {"docs\\report.txt", "docs\\notes.txt"}},
    };
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string strCase = MakeCase("own" + std::to_string(&c - cases));
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, LocalSet(strCase)));
        ASSERT_EQ(6, BackUp(client)) << client.Status().strStatus;
        for (const std::string& strFile : c.deleted)
            ASSERT_TRUE(CTestTempFolder::Exists(strCase + "store\\" + strFile)) << strFile;

        ChangeWithCleanup(client, [&](CStaticProperties& props) { c.change(props, strCase); });
        EXPECT_EQ(6, BackUp(client)) << client.Status().strStatus;

        // A dropped root leaves nothing changed to back up.
        const std::string strLines = LastBackupLines();
        const size_t nResult = std::min(strLines.find("Backup finished successfully."),
                                        strLines.find("No changes noticed."));
        EXPECT_NE(std::string::npos, nResult) << strLines;
        for (const std::string& strFile : c.deleted)
        {
            const std::string strPath = strCase + "store\\" + strFile;
            EXPECT_FALSE(CTestTempFolder::Exists(strPath)) << strFile;
            const size_t nNamed = strLines.find("Deleted remote file: " + strPath);
            EXPECT_NE(std::string::npos, nNamed) << strPath << " is not named in the backup's log:\n" << strLines;
            EXPECT_LT(nNamed, nResult) << strPath << " is named after the backup's result:\n" << strLines;
        }
        for (const std::string& strFile : c.kept)
            EXPECT_TRUE(CTestTempFolder::Exists(strCase + "store\\" + strFile)) << strFile;
    }
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// A configuration whose destination is a folder of the user's own files and whose records name
// them, brought in by Import or as the engine's settings file: a move with a clean-up deletes
// nothing there, and the log says that the old place was left as it is.
TEST_F(VkeOldPlaceCleanup, AConfigurationBroughtInDeletesNothingAtAPlaceItNeverStoredTo)
{
    enum Way
    {
        IMPORT,
        SETTINGS_FILE,
    };
    struct Case
    {
        const char* pszName;
        Way way;
    };
    const Case cases[] = {{"import", IMPORT}, {"settings file", SETTINGS_FILE}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string strCase = MakeCase("brought" + std::to_string(&c - cases));
        // The user's own files, under the names the set's records will give.
        m_scratch.File("brought" + std::to_string(&c - cases) + "\\mine\\docs\\report.txt", USER_FILE);
        m_scratch.File("brought" + std::to_string(&c - cases) + "\\mine\\docs\\notes.txt", USER_FILE);
        m_scratch.File("brought" + std::to_string(&c - cases) + "\\mine\\extra\\more.txt", USER_FILE);
        const std::string strMine = strCase + "mine\\";
        // The set's records as any backup writes them, then pointed at the user's folder.
        auto forge = [&](CBackupItem& item) {
            item.props.host.strFolder = strMine;
            int nFiles = 0;
            item.fileInfo.ForEach([&](CFileInfo& record) {
                if (record.nType != SourceInfo::Folder && !record.strRemotePath.empty())
                    ++nFiles;
            });
            EXPECT_EQ(3, nFiles);
        };

        auto pEngine = std::make_unique<CEngine>();
        ASSERT_TRUE(pEngine->Start());
        auto pClient = std::make_unique<CClient>();
        ASSERT_EQ(ERR_OK, pClient->Connect());
        ASSERT_EQ(ERR_OK, StartWhenIdle(*pClient, KernelCommand::SetPropertiesNoCleanup, LocalSet(strCase)));
        ASSERT_EQ(6, BackUp(*pClient)) << pClient->Status().strStatus;
        if (c.way == IMPORT)
        {
            const std::string strFile = strCase + "brought.vkc";
            ASSERT_EQ(ERR_OK, pClient->Request(KernelCommand::Export, strFile));
            CConfigExport config;
            ASSERT_EQ(ERR_OK, LoadConfigExportFile(strFile, config));
            forge(config.item);
            ASSERT_EQ(ERR_OK, SaveConfigExportFile(strFile, config));
            ASSERT_EQ(ERR_OK, StartWhenIdle(*pClient, KernelCommand::Import, strFile));
        }
        else
        {
            ASSERT_TRUE(RunVkStop());
            ASSERT_EQ(0u, pEngine->WaitForEnd());
            CBackupItem item;
            ASSERT_EQ(ERR_OK, LoadSettingsFile(GetDataFilePath(), item));
            forge(item);
            ASSERT_EQ(ERR_OK, SaveSettingsFile(GetDataFilePath(), item));
            pEngine = std::make_unique<CEngine>();
            ASSERT_TRUE(pEngine->Start());
            pClient = std::make_unique<CClient>();
            ASSERT_EQ(ERR_OK, pClient->Connect());
        }
        CStaticProperties loaded;
        ASSERT_EQ(ERR_OK, pClient->Request(KernelCommand::GetProperties, true, loaded));
        ASSERT_EQ(strMine, loaded.host.strFolder) << "the configuration was not taken";

        ChangeWithCleanup(*pClient, [&](CStaticProperties& props) { props.host.strFolder = strCase + "store2\\"; });
        EXPECT_EQ(6, BackUp(*pClient)) << pClient->Status().strStatus;

        for (const char* pszFile : {"docs\\report.txt", "docs\\notes.txt", "extra\\more.txt"})
        {
            EXPECT_EQ(USER_FILE, ReadWholeFile(strMine + pszFile)) << pszFile << " of the user's folder";
            EXPECT_TRUE(CTestTempFolder::Exists(strCase + "store2\\" + pszFile)) << pszFile << " at the new place";
        }
        const std::string strLines = LastBackupLines();
        EXPECT_TRUE(Contains(strLines, "The previous destination '" + strMine + "' holds no copy of this backup set's"))
            << strLines;
        EXPECT_TRUE(Contains(strLines, "was left as it is.")) << strLines;
        EXPECT_FALSE(Contains(strLines, "Deleted remote file: " + strMine)) << strLines;
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, pEngine->WaitForEnd());
        ForgetEngineData();
    }
}

// A copy at the old place that another program holds open cannot be deleted: the backup that ran
// the clean-up ends with errors, and its log says which copy failed before its result line.
TEST_F(VkeOldPlaceCleanup, DeletionsThatFailMakeTheBackupEndWithErrors)
{
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    const std::string strCase = MakeCase("failing");
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, LocalSet(strCase)));
    ASSERT_EQ(6, BackUp(client)) << client.Status().strStatus;

    const std::string strHeld = strCase + "store\\docs\\notes.txt";
    // Open without delete sharing, as a program that reads the old copy does.
    CFileHandle held;
    ASSERT_EQ(ERR_OK, held.Create(strHeld.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ChangeWithCleanup(client, [&](CStaticProperties& props) { props.host.strFolder = strCase + "store2\\"; });
    EXPECT_EQ(7, BackUp(client)) << client.Status().strStatus;
    EXPECT_EQ("Backup finished with errors.", client.Status().strStatus);

    const std::string strLines = LastBackupLines();
    const size_t nFailed = strLines.find("Failed to delete " + strHeld + ".");
    EXPECT_NE(std::string::npos, nFailed) << strLines;
    // Every file of the set was stored: the run's errors are the deletion's, counted apart.
    const size_t nResult = strLines.find("Backup finished with errors.");
    EXPECT_NE(std::string::npos, nResult) << strLines;
    EXPECT_LT(nFailed, nResult) << strLines;
    EXPECT_NE(std::string::npos, strLines.find("1 deletions or other changes at the destination failed.", nResult))
        << strLines;
    EXPECT_FALSE(Contains(strLines, "Backup finished successfully.")) << strLines;
    // The others went, the held one stays.
    EXPECT_FALSE(CTestTempFolder::Exists(strCase + "store\\docs\\report.txt"));
    EXPECT_TRUE(CTestTempFolder::Exists(strHeld));
    held.Close();
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// A set that moves with a clean-up onto a place where another set stored its copy: its first
// backup there stops before it writes, the other set's copy and files stay as they were, and the
// set's old copies stay too, as the backup did not succeed.
TEST_F(VkeOldPlaceCleanup, AMovedSetLeavesAnotherSetsCopyAtItsNewPlace)
{
    const std::string strCase = MakeCase("moved");
    // Another set, on an engine of its own, stored the same folders at store2.
    {
        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        CStaticProperties other = LocalSet(strCase);
        other.host.strFolder = strCase + "store2\\";
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, other));
        ASSERT_EQ(6, BackUp(client)) << client.Status().strStatus;
        ASSERT_TRUE(RunVkStop());
        ASSERT_EQ(0u, engine.WaitForEnd());
    }
    ForgetEngineData();
    const std::string strOtherCopy = ReadWholeFile(strCase + "store2\\" + GetDataFileName());
    ASSERT_FALSE(strOtherCopy.empty());

    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, LocalSet(strCase)));
    ASSERT_EQ(6, BackUp(client)) << client.Status().strStatus;
    m_scratch.File("moved\\data\\docs\\report.txt", "the moved set's report, changed");
    ChangeWithCleanup(client, [&](CStaticProperties& props) { props.host.strFolder = strCase + "store2\\"; });
    EXPECT_EQ(7, BackUp(client)) << client.Status().strStatus;

    EXPECT_TRUE(strOtherCopy == ReadWholeFile(strCase + "store2\\" + GetDataFileName()))
        << "the other set's copy was written over";
    EXPECT_EQ("the set's report", ReadWholeFile(strCase + "store2\\docs\\report.txt"));
    const std::string strLines = LastBackupLines();
    EXPECT_TRUE(Contains(strLines, "already holds the backups of another backup set")) << strLines;
    for (const char* pszFile : {"docs\\report.txt", "docs\\notes.txt", "extra\\more.txt"})
        EXPECT_TRUE(CTestTempFolder::Exists(strCase + "store\\" + pszFile)) << pszFile;
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// A configuration brought in by Import or as the engine's settings file, whose records name a
// file as stored at a folder of the user's: the set's first backup there stores the set anew, and
// a later change with a clean-up deletes nothing in the name of the records it came with, though
// the set's own copy now lies there.
TEST_F(VkeOldPlaceCleanup, RecordsBroughtInCountOnlyWhereTheSetsOwnCopyLayBefore)
{
    enum Way
    {
        IMPORT,
        SETTINGS_FILE,
    };
    const struct
    {
        const char* pszName;
        Way way;
    } cases[] = {{"import", IMPORT}, {"settings file", SETTINGS_FILE}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string strName = "records" + std::to_string(&c - cases);
        const std::string strCase = MakeCase(strName);
        m_scratch.File(strName + "\\data\\docs\\old.txt", "the set's old file");
        // The user's own file, under the name the records give the old file.
        m_scratch.File(strName + "\\mine\\docs\\old.txt", USER_FILE);
        const std::string strMine = strCase + "mine\\";

        auto pEngine = std::make_unique<CEngine>();
        ASSERT_TRUE(pEngine->Start());
        auto pClient = std::make_unique<CClient>();
        ASSERT_EQ(ERR_OK, pClient->Connect());
        ASSERT_EQ(ERR_OK, StartWhenIdle(*pClient, KernelCommand::SetPropertiesNoCleanup, LocalSet(strCase)));
        ASSERT_EQ(6, BackUp(*pClient)) << pClient->Status().strStatus;
        // Gone locally: its record still names its copy, and no later backup stores it again.
        ASSERT_TRUE(::DeleteFileA((strCase + "data\\docs\\old.txt").c_str()));
        if (c.way == IMPORT)
        {
            const std::string strFile = strCase + "brought.vkc";
            ASSERT_EQ(ERR_OK, pClient->Request(KernelCommand::Export, strFile));
            CConfigExport config;
            ASSERT_EQ(ERR_OK, LoadConfigExportFile(strFile, config));
            config.item.props.host.strFolder = strMine;
            ASSERT_EQ(ERR_OK, SaveConfigExportFile(strFile, config));
            ASSERT_EQ(ERR_OK, StartWhenIdle(*pClient, KernelCommand::Import, strFile));
            // The status then shows another operation's end than the backup before the import.
            ASSERT_EQ(ERR_OK, StartWhenIdle(*pClient, KernelCommand::Refresh, CBackupFilter()));
            WaitForEndOf(*pClient, "Refresh");
        }
        else
        {
            ASSERT_TRUE(RunVkStop());
            ASSERT_EQ(0u, pEngine->WaitForEnd());
            CBackupItem item;
            ASSERT_EQ(ERR_OK, LoadSettingsFile(GetDataFilePath(), item));
            item.props.host.strFolder = strMine;
            ASSERT_EQ(ERR_OK, SaveSettingsFile(GetDataFilePath(), item));
            pEngine = std::make_unique<CEngine>();
            ASSERT_TRUE(pEngine->Start());
            pClient = std::make_unique<CClient>();
            ASSERT_EQ(ERR_OK, pClient->Connect());
        }
        CStaticProperties loaded;
        ASSERT_EQ(ERR_OK, pClient->Request(KernelCommand::GetProperties, true, loaded));
        ASSERT_EQ(strMine, loaded.host.strFolder) << "the configuration was not taken";

        // A change, so that the first backup there leaves the set's copy.
        m_scratch.File(strName + "\\data\\docs\\new.txt", "a new file of the set");
        EXPECT_EQ(6, BackUp(*pClient)) << pClient->Status().strStatus;
        EXPECT_TRUE(CTestTempFolder::Exists(strMine + GetDataFileName()));
        // Every file of the set is stored there, not only the new one.
        for (const char* pszFile : {"docs\\report.txt", "docs\\notes.txt", "docs\\new.txt", "extra\\more.txt"})
            EXPECT_TRUE(CTestTempFolder::Exists(strMine + pszFile)) << pszFile;

        ChangeWithCleanup(*pClient, [&](CStaticProperties& props) {
            ASSERT_EQ(ERR_OK, props.source.RemoveRoot(strCase + "data\\docs\\"));
        });
        EXPECT_EQ(6, BackUp(*pClient)) << pClient->Status().strStatus;

        EXPECT_EQ(USER_FILE, ReadWholeFile(strMine + "docs\\old.txt"));
        const std::string strLines = LastBackupLines();
        // The clean-up ran: the set's own copy of a file of the removed root is gone.
        EXPECT_TRUE(Contains(strLines, "Deleted remote file: " + strMine + "docs\\report.txt")) << strLines;
        EXPECT_FALSE(CTestTempFolder::Exists(strMine + "docs\\report.txt"));
        EXPECT_FALSE(Contains(strLines, "Deleted remote file: " + strMine + "docs\\old.txt")) << strLines;
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, pEngine->WaitForEnd());
        ForgetEngineData();
    }
}

// Save Configuration, then the configuration loaded again on a fresh engine at its own
// destination: the set finds its own copy there, backs up only what changed and restores.
TEST_F(VkeOldPlaceCleanup, ASavedConfigurationLoadedAgainAtItsOwnDestinationBacksUpAndRestores)
{
    const std::string strCase = MakeCase("saved");
    const std::string strFile = strCase + "saved.vkc";
    {
        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, LocalSet(strCase)));
        ASSERT_EQ(6, BackUp(client)) << client.Status().strStatus;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::Export, strFile));
        ASSERT_TRUE(RunVkStop());
        ASSERT_EQ(0u, engine.WaitForEnd());
    }
    ForgetEngineData();
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::Import, strFile));
    m_scratch.File("saved\\data\\extra\\added.txt", "added after the save");
    EXPECT_EQ(6, BackUp(client)) << client.Status().strStatus;
    const std::string strLines = LastBackupLines();
    // Only the new file went up: the records the set came with hold at its own place.
    const size_t nUpload = strLines.find("Uploading file: ");
    ASSERT_NE(std::string::npos, nUpload) << strLines;
    EXPECT_EQ(std::string::npos, strLines.find("Uploading file: ", nUpload + 1)) << strLines;
    EXPECT_TRUE(Contains(strLines.substr(nUpload, strLines.find('\n', nUpload) - nUpload), "added.txt")) << strLines;
    EXPECT_FALSE(Contains(strLines, "already holds the backups of another backup set")) << strLines;

    m_scratch.Folder("saved\\restored");
    CRestoreTarget target;
    FileInfoReply roots;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetFolderList, std::string(), roots));
    for (const CFileInfo& root : roots)
        target.AddItem(root);
    target.SetDestination(strCase + "restored\\");
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::Restore, target));
    EXPECT_EQ(6, WaitForEndOf(client, "Restore")) << client.Status().strStatus;
    EXPECT_EQ("the set's report", ReadWholeFile(strCase + "restored\\docs\\report.txt"));
    EXPECT_EQ("added after the save", ReadWholeFile(strCase + "restored\\extra\\added.txt"));
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// A set made without a destination, which the user sets afterwards: the first backup to it finds
// nothing of the set to clean up at the place it never had, and ends without errors.
TEST_F(VkeOldPlaceCleanup, AFirstBackupToADestinationSetAfterTheSetWasMadeHasNoErrors)
{
    const std::string strCase = MakeCase("later");
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    CStaticProperties props = LocalSet(strCase);
    props.host.strFolder.clear();
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, props));
    // The set view lists the set's folders, as it does for a new set.
    FileInfoReply roots;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetFolderList, std::string(), roots));
    for (const CFileInfo& root : roots)
    {
        FileInfoReply children;
        EXPECT_EQ(ERR_OK, client.Request(KernelCommand::GetFolderList, root.strLocalPath, children));
    }
    ChangeWithCleanup(client, [&](CStaticProperties& changed) { changed.host.strFolder = strCase + "store\\"; });
    EXPECT_EQ(6, BackUp(client)) << client.Status().strStatus;
    EXPECT_EQ("Backup finished with no errors.", client.Status().strStatus);
    const std::string strLines = LastBackupLines();
    EXPECT_FALSE(Contains(strLines, "were not cleaned up")) << strLines;
    EXPECT_TRUE(Contains(strLines, "Backup finished successfully.")) << strLines;
    EXPECT_EQ("the set's report", ReadWholeFile(strCase + "store\\docs\\report.txt"));
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

namespace
{

// A record that names the file at the remote path as stored, with the size that file has there,
// made for an item outside the set: what a configuration made by somebody who read the set's
// export or copy can carry.
void AddRecordNaming(CBackupItem& item, const std::string& strLocalFile, const std::string& strRemotePath,
                     uint64_t nRemoteSize)
{
    SourceInfo source;
    ASSERT_EQ(ERR_OK, source.Create(strLocalFile));
    CFileInfo* pRecord = item.fileInfo.UpdateLocalFileInfo(source, nullptr);
    pRecord->strRemotePath = strRemotePath;
    pRecord->nRemoteSize = nRemoteSize;
    pRecord->nState = FILE_STATE_BACKED_UP;
    pRecord->nBackupCount = 1;
}

}   // namespace

// A set stores into a folder of the user's own files; a configuration carrying that set's
// identity and a record that names a user's file there as stored is loaded. Whether a change with
// a clean-up comes at once or after the first backup, and whether it adds an item, moves the set
// or gives it a new layout at the same place, the user's file stays byte-equal and is never named
// as deleted: the set's copy at the place does not list it. The set's own copies there still go
// with a move or a new layout.
TEST_F(VkeOldPlaceCleanup, ARecordBroughtInDeletesNothingTheDestinationsCopyDoesNotList)
{
    enum Change
    {
        ADD_ITEM,
        MOVE,
        ZIP,
    };
    struct Case
    {
        const char* pszName;
        bool bBackupFirst;   // the loaded set's first backup comes before the change
        Change change;
    };
    const Case cases[] = {
        {"an item added at once", false, ADD_ITEM},
        {"an item added after the first backup", true, ADD_ITEM},
        {"a move at once", false, MOVE},
        {"a move after the first backup", true, MOVE},
        {"a new layout at once", false, ZIP},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string strName = "listed" + std::to_string(&c - cases);
        const std::string strCase = MakeCase(strName);
        // The user's own file, and the item of the user's that the forged record claims for it.
        m_scratch.File(strName + "\\mine\\docs\\report.txt", USER_FILE);
        m_scratch.File(strName + "\\elsewhere\\report.txt", "some local file");
        const std::string strMine = strCase + "mine\\";

        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        // The set stores one root into the user's folder.
        CStaticProperties props = LocalSet(strCase);
        props.host.strFolder = strMine;
        ASSERT_EQ(ERR_OK, props.source.RemoveRoot(strCase + "data\\docs\\"));
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, props));
        ASSERT_EQ(6, BackUp(client)) << client.Status().strStatus;
        ASSERT_TRUE(CTestTempFolder::Exists(strMine + "extra\\more.txt"));

        // Its export, with the set's identity, and a record naming the user's file.
        const std::string strFile = strCase + "forged.vkc";
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::Export, strFile));
        CConfigExport config;
        ASSERT_EQ(ERR_OK, LoadConfigExportFile(strFile, config));
        ASSERT_FALSE(config.item.strIdentity.empty());
        ASSERT_NO_FATAL_FAILURE(
            AddRecordNaming(config.item, strCase + "elsewhere\\report.txt", "docs\\report.txt", sizeof(USER_FILE) - 1));
        ASSERT_EQ(ERR_OK, SaveConfigExportFile(strFile, config));
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::Import, strFile));

        const std::string strUserFile = strMine + "docs\\report.txt";
        if (c.bBackupFirst)
        {
            EXPECT_EQ(6, BackUp(client)) << client.Status().strStatus;
            // The record is no longer taken as stored: the user learns so from the first backup.
            const std::string strFirst = LastBackupLines();
            EXPECT_TRUE(Contains(strFirst, "1 files that the set's records name as stored at '" + strMine +
                                               "' are not listed in the copy of this backup set's settings there"))
                << strFirst;
        }
        m_scratch.File(strName + "\\data\\added\\new.txt", "an item added to the set");
        ChangeWithCleanup(client, [&](CStaticProperties& changed) {
            if (c.change == MOVE)
                changed.host.strFolder = strCase + "store2\\";
            else if (c.change == ZIP)
                changed.config.nOptions |= BACKUP_ZIP_FILES;
            else
                ASSERT_EQ(ERR_OK, changed.source.AddRoot(strCase + "data\\added\\", false));
        });
        EXPECT_EQ(6, BackUp(client)) << client.Status().strStatus;

        const std::string strLines = LastBackupLines();
        // A clean-up that still carried the record names the file it left.
        if (!c.bBackupFirst)
        {
            EXPECT_TRUE(Contains(strLines, "'" + strUserFile +
                                               "' was not deleted: the copy of this backup set's "
                                               "settings there ('" +
                                               strMine + GetDataFileName() +
                                               "') does not list it as stored by the set."))
                << strLines;
        }
        EXPECT_EQ(USER_FILE, ReadWholeFile(strUserFile)) << strLines;
        EXPECT_FALSE(Contains(strLines, "Deleted remote file: " + strUserFile)) << strLines;
        // The set's own copy goes with a move or a new layout, and stays when an item is added.
        EXPECT_EQ(c.change == ADD_ITEM, CTestTempFolder::Exists(strMine + "extra\\more.txt")) << strLines;
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, engine.WaitForEnd());
        ForgetEngineData();
    }
}

// Set A moves with a clean-up (or drops a root), and before its next backup another set's
// configuration is loaded: the clean-up goes with A. Neither the loaded set's backup nor its
// Remove From Backup Set deletes anything of A's at A's place, and the log says what stays there.
TEST_F(VkeOldPlaceCleanup, APendingCleanupGoesWithTheSetThatAskedForIt)
{
    enum Then
    {
        BACKUP,
        REMOVE,
    };
    struct Case
    {
        const char* pszName;
        bool bMove;   // A moves; otherwise A drops its root extra\.
        Then then;
    };
    const Case cases[] = {
        {"a move, then the loaded set's backup", true, BACKUP},
        {"a root dropped, then the loaded set's backup", false, BACKUP},
        {"a root dropped, then the loaded set's Remove From Backup Set", false, REMOVE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string strName = "pending" + std::to_string(&c - cases);
        const std::string strCase = MakeCase(strName);
        m_scratch.Folder(strName + "\\other");

        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        // Another set's configuration, saved before A was made: the same items, its own folder.
        CStaticProperties other = LocalSet(strCase);
        other.host.strFolder = strCase + "other\\";
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, other));
        const std::string strOther = strCase + "other.vkc";
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::Export, strOther));

        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, LocalSet(strCase)));
        ASSERT_EQ(6, BackUp(client)) << client.Status().strStatus;
        const FileTree stored = ReadTree(strCase + "store\\");
        ASSERT_EQ(1u, stored.count("extra\\more.txt"));
        ChangeWithCleanup(client, [&](CStaticProperties& props) {
            if (c.bMove)
                props.host.strFolder = strCase + "store2\\";
            else
                ASSERT_EQ(ERR_OK, props.source.RemoveRoot(strCase + "data\\extra\\"));
        });
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::Import, strOther));
        const std::string strImportLog = ReadWholeFile(GetLogFilePath());
        EXPECT_TRUE(Contains(strImportLog, "The clean-up of '" + strCase +
                                               "store\\' that the previous backup set left "
                                               "pending was dropped with that set"))
            << strImportLog;

        if (c.then == BACKUP)
        {
            EXPECT_EQ(6, BackUp(client)) << client.Status().strStatus;
        }
        else
        {
            FileInfoReply roots;
            ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetFolderList, std::string(), roots));
            ASSERT_EQ(2u, roots.size());
            FileInfoList removed(1, roots[0]);
            ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::RemoveFromBackupSet, removed));
            // Once the clean-up worker is done, the engine starts the next operation.
            ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::Refresh, CBackupFilter()));
            WaitForEndOf(client, "Refresh");
        }
        const std::string strLog = ReadWholeFile(GetLogFilePath());
        EXPECT_FALSE(Contains(strLog, "Deleted remote file: " + strCase + "store\\")) << strLog;
        ExpectSameTree(stored, ReadTree(strCase + "store\\"));
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, engine.WaitForEnd());
        ForgetEngineData();
    }
}

// Once a set that moved has deleted its copies at the old place, its settings copy there goes
// too, and with time-stamped versions the emptied version folder: nothing of the set is left.
// A set that only dropped a root keeps its copy, which still names what stays.
TEST_F(VkeOldPlaceCleanup, TheOldPlacesSettingsCopyGoesWithTheSetsCopies)
{
    struct Case
    {
        const char* pszName;
        int32_t nOptions;
        bool bMove;   // otherwise the root extra\ is dropped
    };
    const Case cases[] = {
        {"a move", 0, true},
        {"a move of a set with versions", BACKUP_TIME_STAMPED, true},
        {"a root dropped", 0, false},
    };
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string strCase = MakeCase("copygoes" + std::to_string(&c - cases));
        CStaticProperties props = LocalSet(strCase);
        props.config.nOptions = c.nOptions;
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, props));
        ASSERT_EQ(6, BackUp(client)) << client.Status().strStatus;
        const FileTree stored = ReadTree(strCase + "store\\");
        ASSERT_EQ(4u, stored.size());

        ChangeWithCleanup(client, [&](CStaticProperties& changed) {
            if (c.bMove)
                changed.host.strFolder = strCase + "store2\\";
            else
                ASSERT_EQ(ERR_OK, changed.source.RemoveRoot(strCase + "data\\extra\\"));
        });
        EXPECT_EQ(6, BackUp(client)) << client.Status().strStatus;
        const std::string strLines = LastBackupLines();
        if (c.bMove)
        {
            // No file and no folder of the set is left; the destination folder itself is the user's.
            WIN32_FIND_DATAA data;
            CFindHandle find;
            std::vector<std::string> left;
            for (bool bFound = find.FindFirst((strCase + "store\\*").c_str(), data); bFound;
                 bFound = find.FindNext(data))
                if (std::string(data.cFileName) != "." && std::string(data.cFileName) != "..")
                    left.push_back(data.cFileName);
            EXPECT_TRUE(left.empty()) << left.front() << "\n" << strLines;
            EXPECT_TRUE(CTestTempFolder::Exists(strCase + "store"));
        }
        else
        {
            EXPECT_TRUE(CTestTempFolder::Exists(strCase + "store\\" + GetDataFileName())) << strLines;
        }
        EXPECT_TRUE(Contains(strLines, "Deleted remote file: " + strCase + "store\\")) << strLines;
    }
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}
