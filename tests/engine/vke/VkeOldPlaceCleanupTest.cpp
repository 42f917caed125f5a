// The real "vke.exe" deleting what its set left at a place: after a move with a clean-up the old
// copies go only where the set stored them (the place's settings copy carries the set's
// identity), each deletion is named in the log inside the backup that made it, and deletions
// that fail make the backup end with errors. A configuration brought in through the Import
// request or as the engine's own settings file, whose destination is a folder of the user's own
// files and whose records name them, deletes none of them.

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
    const size_t nResult = strLines.find("Backup finished with 1 errors.");
    EXPECT_NE(std::string::npos, nResult) << strLines;
    EXPECT_LT(nFailed, nResult) << strLines;
    EXPECT_FALSE(Contains(strLines, "Backup finished successfully.")) << strLines;
    // The others went, the held one stays.
    EXPECT_FALSE(CTestTempFolder::Exists(strCase + "store\\docs\\report.txt"));
    EXPECT_TRUE(CTestTempFolder::Exists(strHeld));
    held.Close();
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}
