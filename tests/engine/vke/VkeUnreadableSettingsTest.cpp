// The real "vke.exe" started over a settings file that cannot be read, as a user finds it after a
// disk fault or another program wrote over it: the file is kept aside whole under a name that
// says so, the log and the status that the user's program shows say where, and the engine runs
// with a new set whose first save leaves the kept file alone.

#include "VkeFirstStart.h"
#include "engine/BackupItem.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VkeTest;

namespace
{

class VkeUnreadableSettings : public CFirstStartTest
{
protected:
    VkeUnreadableSettings() : CFirstStartTest("vkeunread") {}
};

}   // namespace

TEST_F(VkeUnreadableSettings, TheFileIsKeptAsideAndTheLogAndStatusSaySo)
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = m_scratch.Path("store\\");
    m_scratch.File("data\\a.txt", "a");
    props.source.AddRoot(m_scratch.Path("data"), false);
    CBackupItem item;
    item.props = props;
    ASSERT_EQ(ERR_OK, SaveSettingsFile(GetDataFilePath(), item));
    const std::string strWhole = ReadWholeFile(GetDataFilePath());
    struct Damage
    {
        const char* pszName;
        std::string strBytes;
    };
    const Damage damages[] = {
        {"cut short", strWhole.substr(0, strWhole.size() / 2)},
        {"replaced by a text", "These are not the settings you are looking for.\r\n"},
    };
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.pszName);
        ASSERT_TRUE(WriteWholeFile(GetDataFilePath(), damage.strBytes));
        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        const COperationStatus status = client.Status();
        const std::vector<std::string> kept = SettingsFilesKeptAside();
        ASSERT_EQ(1u, kept.size());
        EXPECT_EQ(damage.strBytes, ReadWholeFile(kept[0]));
        const std::string strSaid = "The settings file '" + GetDataFilePath() +
                                    "' could not be read; it was kept as '" + kept[0] +
                                    "'. The engine started with a new backup set.";
        EXPECT_EQ(7, status.nState);
        EXPECT_EQ(strSaid, status.strStatus);
        const std::string strLog = ReadWholeFile(GetLogFilePath());
        EXPECT_NE(std::string::npos, strLog.find(strSaid)) << strLog;

        // The new set's first save writes a settings file of its own beside the kept one.
        CStaticProperties loaded;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, loaded));
        EXPECT_TRUE(loaded.source.IsEmpty());
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, props));
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, engine.WaitForEnd());
        CBackupItem saved;
        EXPECT_EQ(ERR_OK, LoadSettingsFile(GetDataFilePath(), saved));
        EXPECT_EQ(damage.strBytes, ReadWholeFile(kept[0]));
        ForgetSettingsFilesKeptAside();
    }
}
