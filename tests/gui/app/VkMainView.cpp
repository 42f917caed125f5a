// The real "vk.exe" with the real "vke.exe": the main view as a user drives it. Backup from the
// task panel's link and from the toolbar, the log pane following the engine, the commands that
// follow the engine's state, Stop during a long backup, Refresh, the log's detail levels, saving
// and loading a configuration, and the Properties sheet: never two at once, and a change the engine
// refuses (an operation started meanwhile) reported and not shown as applied.

#include <winsock2.h>

#include "PictureColours.h"
#include "VkMainWindow.h"
#include "foundation/AppPaths.h"
#include "gui/wizard/HowToBackupPageIds.h"
#include "model/RegistryValue.h"
#include "tests/support/SilentFtpPeer.h"
#include "tests/support/TempFolder.h"

#include "support/WindowDriver.h"
#include "gui/app/MainFrameIds.h"
#include "engine/vke/EngineResource.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace VkeTest;

namespace
{
const char kLogSettingsKey[] = "SOFTWARE\\Halvorix\\Vaultkeep\\Settings\\Log";
const UINT kViewRefresh = ID_VIEW_REFRESH;
const UINT kLogBasic = ID_LOG_BASIC;
const UINT kLogFull = ID_LOG_FULL;
const UINT kClearLog = ID_LOG_CLEAR;
const UINT kSaveConfig = ID_TOOLS_SAVE_CONFIG;
const UINT kLoadConfig = ID_TOOLS_LOAD_CONFIG;
const UINT kTrayRunStop = ID_TRAY_RUNSTOP;

class VkMainViewBase : public VkMainWindow
{
protected:
    VkMainViewBase() : m_scratch("mainview") {}

    void SetUp() override
    {
        VkMainWindow::SetUp();
        if (HasFatalFailure())
            return;
        for (int nFile = 0; nFile < kFiles; ++nFile)
        {
            char szName[64];
            std::snprintf(szName, sizeof(szName), "data\\part%d\\file%04d.txt", nFile % 3, nFile);
            m_scratch.File(szName, PatternBytes(200 + 37 * (size_t)(nFile % 50), (unsigned)nFile));
        }
        m_scratch.Folder("store");
        m_strData = m_scratch.Path("data\\");
        m_strStore = m_scratch.Path("store\\");
        m_props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        m_props.host.strFolder = m_strStore;
        DescribeDestination(m_props.host);
        ASSERT_EQ(ERR_OK, m_props.source.AddRoot(m_scratch.Path("data"), false));
        StartEngineWithSet(m_props, &m_status);
    }
    // The set's destination: the local folder "store" unless the fixture says otherwise.
    virtual void DescribeDestination(HostInfo&) {}

    // View > Clear Log, again while the engine still writes the end of an operation.
    bool ClearLog()
    {
        return WaitFor(
            [&] {
                if (ReadLongText(m_hLog).empty())
                    return true;
                ::PostMessageA(m_hFrame, WM_COMMAND, kClearLog, 0);
                ::Sleep(300);
                return false;
            },
            START_TIMEOUT_MS);
    }
    void ExpectStoreHoldsTheData()
    {
        const FileTree source = ReadTree(m_strData);
        const FileTree copies = CopiesOf(source, ReadTree(m_strStore));
        EXPECT_EQ(TreeNames(source), TreeNames(copies));
        EXPECT_TRUE(source == copies) << "a copy differs from its file";
    }
    size_t CountSheets()
    {
        struct Count
        {
            DWORD dwProcess;
            size_t nSheets;
        } count = {Pid(), 0};
        ::EnumWindows(
            [](HWND hWnd, LPARAM lParam) -> BOOL {
                Count* pCount = reinterpret_cast<Count*>(lParam);
                DWORD dwProcess = 0;
                ::GetWindowThreadProcessId(hWnd, &dwProcess);
                if (dwProcess == pCount->dwProcess && ::IsWindowVisible(hWnd) && CWindowDriver::ReadText(hWnd) == kSheetTitle)
                    ++pCount->nSheets;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&count));
        return count.nSheets;
    }

    static const int kFiles = 12;
    CTestTempFolder m_scratch;
    std::string m_strData;
    std::string m_strStore;
    CStaticProperties m_props;
    COperationStatus m_status;
};

// A set whose backup takes a moment.
class VkMainView : public VkMainViewBase
{
};

// A set whose backup lasts until it is stopped: its destination is a server that takes the login
// and then never answers.
class VkMainViewLongBackup : public VkMainViewBase
{
protected:
    void DescribeDestination(HostInfo& host) override
    {
        host.nProtocol = HostInfo::PROTOCOL_FTP;
        host.strHost = "127.0.0.1";
        host.nPort = m_peer.Port();
        host.strUser = "nobody";
        host.strPassword = "secret";
        host.strFolder = "/";
    }
    // The backup waits on the silent server's answer after its login.
    bool WaitForTheStuckBackup()
    {
        return WaitForTitle("Backing up... - Vaultkeep") && WaitFor([&] { return m_peer.Logins() > 0; }, START_TIMEOUT_MS);
    }

    CSilentFtpPeer m_peer;
};

}   // namespace

TEST_F(VkMainView, BackupFromTheTaskPanelAndFromTheToolbarCopiesTheSetAndTheLogShowsIt)
{
    StartVk();
    EXPECT_EQ("Vaultkeep", CWindowDriver::ReadText(m_hFrame));
    EXPECT_EQ(std::string("State: ") + GetOperationStateText(m_status.nState), StatePane());
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_idle").empty());

    POINT ptBackup = {};
    ASSERT_TRUE(FindPadLink(m_hTasks, m_props, m_status, kFileBackup, ptBackup));
    PostClick(m_hTasks, ptBackup);
    ASSERT_TRUE(WaitForLog("Backup Finished.")) << ReadLongText(m_hLog);
    const std::string strLog = ReadLongText(m_hLog);
    EXPECT_LT(strLog.find("Backup Started."), strLog.find("Backup Finished."));
    ASSERT_TRUE(WaitForIdleCommands());
    ExpectStoreHoldsTheData();
    // The engine looks at the set again after the backup; its last run shows once that is done too.
    EXPECT_TRUE(WaitFor(
        [&] { return StatePane() == "State: Finished" && CWindowDriver::ReadStatusPane(m_hStatusBar, 2) != "Last Run: "; },
        OPERATION_TIMEOUT_MS))
        << StatePane() << ", " << CWindowDriver::ReadStatusPane(m_hStatusBar, 2);
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_after_backup").empty());

    // Clear Log empties the pane; a changed file goes with the toolbar's Backup.
    ASSERT_TRUE(ClearLog());
    m_scratch.File("data\\part1\\file0001.txt", "changed since the first backup");
    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileBackup));
    ASSERT_TRUE(WaitForLog("Backup Finished.")) << ReadLongText(m_hLog);
    EXPECT_NE(std::string::npos, ReadLongText(m_hLog).find("part1/file0001.txt"));
    ASSERT_TRUE(WaitForIdleCommands());
    ExpectStoreHoldsTheData();

    // Refresh: the engine looks at the set again.
    ASSERT_TRUE(ClearLog());
    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kViewRefresh));
    EXPECT_TRUE(WaitForLog("Refresh finished")) << ReadLongText(m_hLog);
    EXPECT_TRUE(WaitForIdleCommands());
    EXPECT_EQ(0u, CloseVk());
}

TEST_F(VkMainView, LogDetailLevelsFilterTheLogAndTheChoiceIsKept)
{
    StartVk();
    ::PostMessageA(m_hFrame, WM_COMMAND, kFileBackup, 0);
    ASSERT_TRUE(WaitForLog("Backup Finished."));
    ASSERT_TRUE(WaitForIdleCommands());
    const std::string strFull = ReadLongText(m_hLog);
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_log_full").empty());

    // Basic: the information message names the level; the log keeps its headlines only.
    ::PostMessageA(m_hFrame, WM_COMMAND, kLogBasic, 0);
    HWND hInfo = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (hInfo = FindWindowOf(Pid(), nullptr, "Log Detail: Basic")) != nullptr; },
                        START_TIMEOUT_MS));
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(hInfo, "vk_main_view_info_message").empty());
    const std::vector<std::string> texts = CWindowDriver::AnswerMessageBox(m_hFrame, IDOK);
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Shows only basic operational information."));
    std::string strBasic;
    ASSERT_TRUE(WaitFor(
        [&] {
            strBasic = ReadLongText(m_hLog);
            return strBasic.find("Backup Finished.") != std::string::npos && strBasic.size() < strFull.size();
        },
        OPERATION_TIMEOUT_MS))
        << strBasic;
    EXPECT_NE(std::string::npos, strBasic.find("Backup Started."));
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_log_basic").empty());
    EXPECT_EQ(0u, CloseVk());
    DWORD dwDetail = 7;
    EXPECT_TRUE(RegReadDword(HKEY_CURRENT_USER, kLogSettingsKey, "Detail", dwDetail));
    EXPECT_EQ(0u, dwDetail);

    // The next start shows the log at the kept level again, without asking.
    StartVk();
    ASSERT_TRUE(WaitForLog("Backup Finished."));
    EXPECT_EQ(strBasic.size(), ReadLongText(m_hLog).size());
    ::PostMessageA(m_hFrame, WM_COMMAND, kLogFull, 0);
    ASSERT_TRUE(WaitFor([&] { return FindWindowOf(Pid(), nullptr, "Log Detail: Full") != nullptr; }, START_TIMEOUT_MS));
    CWindowDriver::AnswerMessageBox(m_hFrame, IDOK);
    // The engine may have logged more since (its clean-up after the backup): the full log shows at
    // least every line it showed before, in the same order.
    std::string strFullAgain;
    EXPECT_TRUE(WaitFor(
        [&] {
            strFullAgain = ReadLongText(m_hLog);
            return strFullAgain.compare(0, strFull.size(), strFull) == 0;
        },
        OPERATION_TIMEOUT_MS))
        << "shown after the backup:\n"
        << strFull << "\nshown at Full:\n"
        << strFullAgain;
    EXPECT_EQ(0u, CloseVk());
}

TEST_F(VkMainView, AConfigurationIsSavedAndLoadedAndADamagedOneChangesNothing)
{
    StartVk();
    const std::string strSaved = m_scratch.Path("saved.vkc");
    const std::string strDamaged = m_scratch.Path("damaged.vkc");
    m_scratch.File("damaged.vkc", "this is no configuration of anything");
    auto chooseFile = [&](UINT nCommand, const std::string& strPath) {
        ::PostMessageA(m_hFrame, WM_COMMAND, nCommand, 0);
        HWND hDialog = CWindowDriver::WaitForNewWindow({m_hFrame}, START_TIMEOUT_MS, Pid());
        ASSERT_NE(nullptr, hDialog);
        HWND hName = CWindowDriver::FindChildById(hDialog, 1152);
        if (hName == nullptr)
            hName = CWindowDriver::FindChild(CWindowDriver::FindChildById(hDialog, 1148), "Edit", nullptr);
        ASSERT_NE(nullptr, hName);
        CWindowDriver::Type(hName, strPath);
        CWindowDriver::Click(::GetDlgItem(hDialog, IDOK));
        WaitFor([&] { return !::IsWindow(hDialog); }, START_TIMEOUT_MS);
    };

    chooseFile(kSaveConfig, strSaved);
    ASSERT_TRUE(WaitFor([&] { return ::GetFileAttributesA(strSaved.c_str()) != INVALID_FILE_ATTRIBUTES; },
                        START_TIMEOUT_MS));

    chooseFile(kLoadConfig, strDamaged);
    const std::vector<std::string> texts = CWindowDriver::AnswerMessageBox(m_hFrame, IDOK);
    const auto message = std::find_if(texts.begin(), texts.end(), [](const std::string& strText) {
        return strText.rfind("Error loading configuration.\nReason: ", 0) == 0;
    });
    ASSERT_NE(texts.end(), message) << ::testing::PrintToString(texts);
    EXPECT_GT(message->size(), std::string("Error loading configuration.\nReason: ").size()) << "a reason is given";

    // A sound file loads without a word.
    chooseFile(kLoadConfig, strSaved);
    ASSERT_TRUE(WaitForIdleCommands());
    ::Sleep(500);
    EXPECT_EQ(nullptr, FindWindowOf(Pid(), "#32770", "Vaultkeep"));
    EXPECT_EQ(0u, CloseVk());

    // The engine holds the set as it was.
    CClient client;
    Connect(client);
    CStaticProperties held;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, held));
    EXPECT_EQ(m_props.host.strFolder, held.host.strFolder);
    EXPECT_TRUE(m_props.source == held.source);
}

TEST_F(VkMainViewLongBackup, StopEndsALongBackupAndTheCommandsFollowTheEnginesState)
{
    StartVk();
    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileBackup));
    ASSERT_TRUE(WaitForTheStuckBackup());
    // Busy: Stop only; Backup and Properties wait for the engine.
    EXPECT_TRUE(WaitFor([&] { return IsToolEnabled(kFileStop) && !IsToolEnabled(kFileBackup) && !IsToolEnabled(kFileProperties); },
                        START_TIMEOUT_MS));
    EXPECT_EQ("State: Backing up...", StatePane());
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_backing_up").empty());
    // Backup, clicked and disabled under the mouse, shows neither its colours nor a hot face.
    EXPECT_EQ(0, PictureColours::CountColouredShown(PictureColours::ToolbarButtonRect(m_hToolBar, kFileBackup)));
    EXPECT_LT(20, PictureColours::CountColouredShown(PictureColours::ToolbarButtonRect(m_hToolBar, kFileStop)));

    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileStop));
    ASSERT_TRUE(WaitForTitle("Vaultkeep"));
    EXPECT_TRUE(WaitForIdleCommands());
    EXPECT_TRUE(WaitFor([&] { return StatePane() == "State: Canceled"; }, START_TIMEOUT_MS)) << StatePane();
    EXPECT_EQ(0u, CloseVk());
}

TEST_F(VkMainViewLongBackup, PropertiesRunOnceAndAChangeTheBusyEngineRefusesIsReported)
{
    StartVk();
    ::PostMessageA(m_hFrame, WM_COMMAND, kFileProperties, 0);
    HWND hSheet = WaitForSheet();
    ASSERT_NE(nullptr, hSheet);
    // A second Properties while the first runs (a double-click on the link, the toolbar) opens nothing.
    ::PostMessageA(m_hFrame, WM_COMMAND, kFileProperties, 0);
    ::PostMessageA(m_hFrame, WM_COMMAND, kFileProperties, 0);
    ::Sleep(1500);
    EXPECT_EQ(1u, CountSheets());

    // A change on the How page: OK with nothing changed sends nothing.
    ::SendMessageA(hSheet, PSM_SETCURSEL, 2, 0);
    HWND hIncremental = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] { return (hIncremental = CWindowDriver::FindChildById(hSheet, IDC_HOW_INCREMENTAL)) && ::IsWindowVisible(hIncremental); },
        START_TIMEOUT_MS));
    CWindowDriver::Click(hIncremental);

    // A backup starts from the engine's own menu while the sheet is open; its OK comes too late.
    ::PostMessageA(FindEngineWindow(), WM_COMMAND, kTrayRunStop, 0);
    ASSERT_TRUE(WaitForTheStuckBackup());
    ASSERT_TRUE(CWindowDriver::PressSheetButton(hSheet, PSBTN_OK));
    HWND hBox = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (hBox = FindWindowOf(Pid(), "#32770", "Vaultkeep")) != nullptr; }, START_TIMEOUT_MS));
    const std::vector<std::string> texts = CWindowDriver::ReadChildTexts(hBox);
    CWindowDriver::Click(::GetDlgItem(hBox, IDOK));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& strText) { return strText.find("Nothing was changed.") != std::string::npos; }))
        << ::testing::PrintToString(texts);
    ::PostMessageA(m_hFrame, WM_COMMAND, kFileStop, 0);
    EXPECT_TRUE(WaitForIdleCommands());
    EXPECT_EQ(0u, CloseVk());

    // The engine kept its set: the refused change did not ride along with a later request.
    CClient client;
    Connect(client);
    CStaticProperties held;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, held));
    EXPECT_TRUE(m_props.config == held.config);
}
