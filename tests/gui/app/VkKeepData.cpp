// The question "keep existing backup data at previous location?" of the real "vk.exe" with the
// real "vke.exe", when the Properties sheet moves a set from one local folder to another: it is
// asked exactly when the old folder holds copies of the set, whatever the last run was. A set
// whose first backup was refused there (the folder holds another set's backups) moves without
// it, and each backup there reads as refused and never as the last run; a set whose first backup
// was cut after its records were kept is asked, and "Yes" keeps its copies.

#include <winsock2.h>

#include "VkMainWindow.h"
#include "engine/BackupItem.h"
#include "engine/PlaceCheckAction.h"
#include "gui/wizard/LanHostInfoDlgIds.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <prsht.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
typedef CWindowDriver Driver;

const int kWherePage = 1;
const char kKeepQuestion[] =
    "Backup Destination was changed.\nWould you like to keep existing backup data at previous location?";

enum FirstPlace
{
    ANOTHER_SETS_FOLDER,   // its first backup ran and was refused: the folder holds another set's
    FIRST_BACKUP_CUT,      // its first backup ended after the records were kept, before its end
};

struct KeepDataCase
{
    const char* pszName;
    FirstPlace before;
    bool bAsked;
};

void PrintTo(const KeepDataCase& keepCase, std::ostream* pOut)
{
    *pOut << keepCase.pszName;
}

// The settings file as a kill leaves it after the first backup kept its records and before the
// backup ended: the records of the copies, and no last run.
void ForgetLastRun()
{
    CBackupItem item;
    ASSERT_EQ(ERR_OK, LoadSettingsFile(GetDataFilePath(), item));
    item.stLastRun = SYSTEMTIME{};
    ASSERT_EQ(ERR_OK, SaveSettingsFile(GetDataFilePath(), item));
}

class VkKeepData : public VkMainWindow, public ::testing::WithParamInterface<KeepDataCase>
{
protected:
    VkKeepData() : m_scratch("vkkeep") {}

    void SetUp() override
    {
        VkMainWindow::SetUp();
        if (HasFatalFailure())
            return;
        m_scratch.File("data\\first.txt", "the set's first file");
        m_scratch.File("data\\sub\\second.bin", PatternBytes(20000, 3));
        m_scratch.Folder("old");
        m_scratch.Folder("new");
        m_props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        m_props.host.strFolder = m_scratch.Path("old\\");
        ASSERT_EQ(ERR_OK, m_props.source.AddRoot(m_scratch.Path("data"), false));
    }

    // The engine's set after what ran at its first place; the engine is left running.
    void PrepareFirstPlace(FirstPlace before)
    {
        if (before == ANOTHER_SETS_FOLDER)
            PutAnotherSetsCopy();
        if (HasFatalFailure())
            return;
        {
            CEngine engine;
            ASSERT_TRUE(engine.Start());
            CClient client;
            Connect(client);
            ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetProperties, m_props));
            ASSERT_TRUE(IsEndState(WaitForEndOf(client, "Refresh")));
            ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
            ASSERT_EQ(before == ANOTHER_SETS_FOLDER ? 7 : 6, WaitForEndOf(client, "Backup"))
                << client.Status().strStatus;
            client.Channel().Close();
            ASSERT_TRUE(RunVkStop());
            ASSERT_EQ(0u, engine.WaitForEnd());
        }
        if (before == FIRST_BACKUP_CUT)
            ForgetLastRun();
        ASSERT_TRUE(m_engine.Start());
    }

    // The copy of another set's settings, as its backups leave it in the folder.
    void PutAnotherSetsCopy()
    {
        CBackupItem other;
        other.props = m_props;
        other.strIdentity = MakeSetIdentity();
        ASSERT_EQ(ERR_OK, SaveSettingsFile(m_scratch.Path("old\\") + GetDataFileName(), other));
    }

    // The toolbar's Properties, the Where page's folder typed anew, OK: the texts of the question
    // that followed within the time, answered with the button; none when no question came. The
    // set goes to the engine only after the question: a question that came later is ended with
    // vk, and the engine then still holds the old folder.
    std::vector<std::string> MoveTo(const std::string& strFolder, int nAnswer, bool bAsked)
    {
        EXPECT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileProperties));
        const HWND hSheet = WaitForSheet();
        EXPECT_NE(nullptr, hSheet);
        if (hSheet == nullptr)
            return {};
        ::SendMessageA(hSheet, PSM_SETCURSEL, kWherePage, 0);
        HWND hFolder = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (hFolder = FindVisibleChildById(hSheet, IDC_LAN_FOLDER)) != nullptr; },
                            START_TIMEOUT_MS));
        if (hFolder == nullptr)
            return {};
        Driver::Type(hFolder, strFolder);
        EXPECT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_OK));
        EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hSheet); }, START_TIMEOUT_MS)) << "the sheet stayed open";
        // vk asks the engine whether the old place holds copies before it asks the user; unasked,
        // it sends the set at once, so the engine holding the new place shows vk past the question.
        if (!bAsked)
        {
            EXPECT_TRUE(WaitFor([&] { return EnginesSet().host.strFolder == strFolder || FindVkBox() != nullptr; },
                                START_TIMEOUT_MS))
                << "the new place did not reach the engine";
        }
        const std::vector<std::string> texts =
            AnswerVkBox(bAsked, nAnswer, std::string("vk_keep_data_question_") + GetParam().pszName);
        if (texts.empty())
        {
            EXPECT_FALSE(Driver::SaveScreenshot(m_hFrame, "vk_keep_data_moved_unasked").empty());
        }
        return texts;
    }

    // A backup refused at another set's folder tells one story: the status bar, the engine's status
    // (which the pads show) and the log say that it failed and why, and nothing ran to count as the
    // last run, also after the engine started anew.
    void BackUpAtAnotherSetsFolder()
    {
        EXPECT_EQ("Last Run: ", CWindowDriver::ReadStatusPane(m_hStatusBar, 2)) << "the refused backup counts as run";
        // The engine started anew with its refresh: the state is an error only once this backup ended.
        ASSERT_NE("State: Error", StatePane());
        ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileBackup));
        EXPECT_TRUE(WaitFor([&] { return StatePane() == "State: Error"; }, OPERATION_TIMEOUT_MS)) << StatePane();
        ASSERT_TRUE(WaitForIdleCommands());
        // The pane shows the last operation's lines: this backup's refusal and its refresh.
        EXPECT_TRUE(WaitForLog("Backup failed.")) << ReadLongText(m_hLog);
        EXPECT_EQ("Last Run: ", CWindowDriver::ReadStatusPane(m_hStatusBar, 2)) << "the refused backup counts as run";
        const std::string strLog = ReadLongText(m_hLog);
        EXPECT_NE(std::string::npos, strLog.find("already holds the backups of another backup set")) << strLog;
        {
            CClient client;
            Connect(client);
            EXPECT_EQ(std::string("Backup failed. ") + kAnotherSetsCopyText, client.Status().strStatus);
        }
        EXPECT_FALSE(Driver::SaveScreenshot(m_hFrame, "vk_keep_data_backup_refused_at_another_sets_folder").empty());
    }

    CStaticProperties EnginesSet()
    {
        CClient client;
        Connect(client);
        CStaticProperties held;
        EXPECT_TRUE(WaitFor([&] { return client.Request(KernelCommand::GetProperties, true, held) == ERR_OK; },
                            START_TIMEOUT_MS));
        return held;
    }

    CTestTempFolder m_scratch;
    CStaticProperties m_props;
};

} // namespace

TEST_P(VkKeepData, TheQuestionComesExactlyWhenTheOldFolderHoldsCopies)
{
    PrepareFirstPlace(GetParam().before);
    if (HasFatalFailure())
        return;
    const FileTree stored = ReadTree(m_scratch.Path("old\\"));
    StartVk();
    if (HasFatalFailure())
        return;

    if (GetParam().before == ANOTHER_SETS_FOLDER)
        BackUpAtAnotherSetsFolder();
    if (HasFatalFailure())
        return;
    const std::string strNew = m_scratch.Path("new\\");
    const std::vector<std::string> texts = MoveTo(strNew, IDYES, GetParam().bAsked);
    const bool bAsked = std::count(texts.begin(), texts.end(), std::string(kKeepQuestion)) == 1;
    EXPECT_EQ(GetParam().bAsked, bAsked) << ::testing::PrintToString(texts);
    EXPECT_EQ(GetParam().bAsked, !texts.empty()) << ::testing::PrintToString(texts);
    if (!texts.empty())
    {
        ASSERT_TRUE(WaitForIdleCommands());
    }
    EXPECT_EQ(0u, CloseVk());

    EXPECT_EQ(strNew, EnginesSet().host.strFolder);
    // Kept, or another set's: the old folder is as it was.
    ExpectSameTree(stored, ReadTree(m_scratch.Path("old\\")));
}

INSTANTIATE_TEST_SUITE_P(
    FirstPlaces, VkKeepData,
    ::testing::Values(KeepDataCase{"FirstBackupRefusedInAnotherSetsFolder", ANOTHER_SETS_FOLDER, false},
                      KeepDataCase{"FirstBackupCutAfterItsRecordsWereKept", FIRST_BACKUP_CUT, true}),
    [](const ::testing::TestParamInfo<KeepDataCase>& info) { return std::string(info.param.pszName); });
