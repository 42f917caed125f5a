// The real "vke.exe" deleting what its set left at a place: after a move with a clean-up the old
// copies go only where the set stored them (the place's settings copy carries the set's
// identity), each deletion is named in the log inside the backup that made it, and deletions
// that fail make the backup end with errors. A configuration brought in through the Import
// request or as the engine's own settings file, whose destination is a folder of the user's own
// files and whose records name them, deletes none of them, also after its first backup there;
// loaded again at its own destination it carries on. A set's first backup at a new place leaves
// another set's copy there alone, and one at a place that never held the set has nothing to clean.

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
