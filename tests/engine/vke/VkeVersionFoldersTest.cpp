// The real "vke.exe" keeping its number of time-stamped versions at a destination that also holds
// folders named like versions which it never wrote: the user's own, or another set's in a shared
// folder. Those stay with everything in them, each is named in the log, and the backup ends
// without errors; the set's own old versions still go.

#include "VkeFirstStart.h"
#include "engine/BackupItem.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace VkeTest;

namespace
{

const char NOTES[] = "The user's notes of the first of May.\r\n";
const char PHOTO[] = "The user's photo of the second of May.\r\n";

class VkeVersionFolders : public CFirstStartTest
{
protected:
    VkeVersionFolders() : CFirstStartTest("vkeversions") {}

    // Copies every file below the scratch folder's "from" (ending with "\\") into "to".
    void CopyScratchTree(const std::string& strFrom, const std::string& strTo)
    {
        for (const auto& file : ReadTree(m_scratch.Path(strFrom)))
            m_scratch.File(strTo + file.first, file.second);
    }
};

// A set of one folder that keeps one version under the usual template.
CStaticProperties TimeStampedSet(const std::string& strData, const std::string& strDestination)
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = strDestination;
    props.config.nOptions = BACKUP_TIME_STAMPED;
    props.config.timeStamp.strTemplate = "{Year}-{Month}-{Day}";
    props.config.timeStamp.nKeep = 1;
    EXPECT_EQ(ERR_OK, props.source.AddRoot(strData, false));
    return props;
}

int BackUp(CClient& client)
{
    EXPECT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
    return WaitForEndOf(client, "Backup");
}

// The lines of the last backup in the log, from its start line on.
std::string LastBackupLines()
{
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    const size_t nStart = strLog.rfind("Backup Started.");
    return nStart == std::string::npos ? std::string() : strLog.substr(nStart);
}

int CountOf(const std::string& strText, const std::string& strPart)
{
    int nCount = 0;
    for (size_t nPos = strText.find(strPart); nPos != std::string::npos; nPos = strText.find(strPart, nPos + 1))
        ++nCount;
    return nCount;
}

std::string NotAVersionLine(const std::string& strFolder)
{
    return "The folder '" + strFolder + "' is named like a version but is not a version of this backup set";
}

}   // namespace

// A set made the usual way, brought in by Import or as the engine's own settings file, whose
// destination is a folder of the user's with folders named like versions: its first backup keeps
// them, names each once in the log, and ends without errors.
TEST_F(VkeVersionFolders, TheUsersFoldersNamedLikeVersionsStay)
{
    enum Way
    {
        NEW_SET,
        IMPORT,
        SETTINGS_FILE,
    };
    const struct
    {
        const char* pszName;
        Way way;
    } cases[] = {{"new set", NEW_SET}, {"import", IMPORT}, {"settings file", SETTINGS_FILE}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string strCase = "way" + std::to_string(&c - cases);
        m_scratch.File(strCase + "\\data\\one.txt", "the set's file");
        m_scratch.File(strCase + "\\mine\\2024-05-01\\notes.txt", NOTES);
        m_scratch.File(strCase + "\\mine\\2024-05-02\\photo.jpg", PHOTO);
        m_scratch.File(strCase + "\\mine\\Holiday\\IMG_0001.jpg", PHOTO);
        const std::string strMine = m_scratch.Path(strCase + "\\mine\\");
        const CStaticProperties props = TimeStampedSet(m_scratch.Path(strCase + "\\data\\"), strMine);
        if (c.way == SETTINGS_FILE)
        {
            CBackupItem item;
            item.props = props;
            ASSERT_EQ(ERR_OK, SaveSettingsFile(GetDataFilePath(), item));
        }

        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        if (c.way == NEW_SET)
        {
            ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, props));
        }
        if (c.way == IMPORT)
        {
            CConfigExport config;
            config.item.props = props;
            const std::string strFile = m_scratch.Path(strCase + "\\brought.vkc");
            ASSERT_EQ(ERR_OK, SaveConfigExportFile(strFile, config));
            ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::Import, strFile));
        }
        CStaticProperties loaded;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, loaded));
        ASSERT_EQ(strMine, loaded.host.strFolder) << "the configuration was not taken";

        EXPECT_EQ(6, BackUp(client)) << client.Status().strStatus;

        EXPECT_EQ(NOTES, ReadWholeFile(strMine + "2024-05-01\\notes.txt"));
        EXPECT_EQ(PHOTO, ReadWholeFile(strMine + "2024-05-02\\photo.jpg"));
        EXPECT_EQ(PHOTO, ReadWholeFile(strMine + "Holiday\\IMG_0001.jpg"));
        EXPECT_EQ("the set's file", ReadWholeFile(strMine + props.config.GetTimeStampFolder() + "\\data\\one.txt"));
        const std::string strLines = LastBackupLines();
        EXPECT_EQ(0, CountOf(strLines, "Removing version:")) << strLines;
        for (const char* pszFolder : {"2024-05-01", "2024-05-02"})
            EXPECT_EQ(1, CountOf(strLines, NotAVersionLine(strMine + pszFolder))) << strLines;
        EXPECT_EQ(1, CountOf(strLines, "Backup finished successfully.")) << strLines;
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, engine.WaitForEnd());
        ForgetEngineData();
    }
}

// Two sets share one folder, each keeping one version: the backup of one leaves the other's
// versions whole and names them in the log, and still removes its own old version.
TEST_F(VkeVersionFolders, TwoSetsSharingAFolderKeepEachOthersVersions)
{
    m_scratch.File("dataA\\a.txt", "the first set's file");
    m_scratch.File("dataB\\b.txt", "the second set's file");
    m_scratch.Folder("storeA");
    m_scratch.Folder("shared");
    const std::string strShared = m_scratch.Path("shared\\");
    const std::string strToday = TimeStampedSet(m_scratch.Path("dataB\\"), strShared).config.GetTimeStampFolder();

    // The second set backs up into the shared folder; its settings are kept aside.
    {
        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup,
                                        TimeStampedSet(m_scratch.Path("dataB\\"), strShared)));
        ASSERT_EQ(6, BackUp(client)) << client.Status().strStatus;
        ASSERT_TRUE(RunVkStop());
        ASSERT_EQ(0u, engine.WaitForEnd());
    }
    m_scratch.File("secondset.vkd", ReadWholeFile(GetDataFilePath()));
    ForgetEngineData();
    // The first set, on an engine of its own; its versions of other days in the shared folder are
    // what it writes there.
    {
        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup,
                                        TimeStampedSet(m_scratch.Path("dataA\\"), m_scratch.Path("storeA\\"))));
        ASSERT_EQ(6, BackUp(client)) << client.Status().strStatus;
        ASSERT_TRUE(RunVkStop());
        ASSERT_EQ(0u, engine.WaitForEnd());
    }
    ForgetEngineData();
    CopyScratchTree("storeA\\" + strToday + "\\", "shared\\2024-05-01\\");
    CopyScratchTree("storeA\\" + strToday + "\\", "shared\\2024-05-02\\");
    // An old version of the second set itself.
    CopyScratchTree("shared\\" + strToday + "\\", "shared\\2024-04-30\\");

    WriteWholeFile(GetDataFilePath(), ReadWholeFile(m_scratch.Path("secondset.vkd")));
    m_scratch.File("dataB\\b.txt", "the second set's file, changed");
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    EXPECT_EQ(6, BackUp(client)) << client.Status().strStatus;

    for (const char* pszVersion : {"2024-05-01", "2024-05-02"})
        EXPECT_EQ("the first set's file", ReadWholeFile(strShared + pszVersion + "\\dataA\\a.txt")) << pszVersion;
    EXPECT_FALSE(CTestTempFolder::Exists(strShared + "2024-04-30"));
    EXPECT_EQ("the second set's file, changed", ReadWholeFile(strShared + strToday + "\\dataB\\b.txt"));
    const std::string strLines = LastBackupLines();
    EXPECT_EQ(1, CountOf(strLines, "Removing version: 2024-04-30.")) << strLines;
    for (const char* pszVersion : {"2024-05-01", "2024-05-02"})
    {
        EXPECT_EQ(0, CountOf(strLines, std::string("Removing version: ") + pszVersion)) << strLines;
        EXPECT_EQ(1, CountOf(strLines, NotAVersionLine(strShared + pszVersion))) << strLines;
    }
    EXPECT_EQ(1, CountOf(strLines, "Backup finished successfully.")) << strLines;
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}
