// The real "vk.exe" with the real "vke.exe": the main view as a user drives it. Backup from the
// task panel's link and from the toolbar, the log pane following the engine, the commands that
// follow the engine's state, Stop during a long backup, Refresh, the log's detail levels, saving
// and loading a configuration, and the Properties sheet: never two at once, and a change the engine
// refuses (an operation started meanwhile) reported and not shown as applied.

#include <winsock2.h>

#include "PictureColours.h"
#include "VkAgreement.h"
#include "VkMainWindow.h"
#include "VkStatusPoller.h"
#include "foundation/AppPaths.h"
#include "foundation/Event.h"
#include "gui/app/BackupSetItems.h"
#include "gui/app/DisplayFormat.h"
#include "gui/app/KernelRequest.h"
#include "gui/app/OperationStatusDlgIds.h"
#include "gui/wizard/HowToBackupPageIds.h"
#include "gui/wizard/LanHostInfoDlgIds.h"
#include "model/RegistryValue.h"
#include "tests/gui/wizard/QuietFolder.h"
#include "tests/support/SavedRegistryValue.h"
#include "tests/support/SilentFtpPeer.h"
#include "tests/support/TempFolder.h"
#include "ui/WinApp.h"

#include "support/WindowDriver.h"
#include "gui/app/MainFrameIds.h"
#include "engine/vke/EngineResource.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <richedit.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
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
        DescribeActions(m_props.actions);
        ASSERT_EQ(ERR_OK, m_props.source.AddRoot(m_scratch.Path("data"), false));
        StartEngineWithSet(m_props, &m_status);
    }
    // The set's destination: the local folder "store" unless the fixture says otherwise.
    virtual void DescribeDestination(HostInfo&) {}
    // The set's commands before and after a backup: none unless the fixture says otherwise.
    virtual void DescribeActions(CActionsConfig&) {}

    // View > Clear Log, again while the engine still holds the log open to write the end of an
    // operation: vk cannot empty the file then and shows it anew as it was.
    ::testing::AssertionResult ClearLog()
    {
        std::string strShown;
        bool bTaken = true;
        const bool bCleared = WaitFor(
            [&] {
            ::PostMessageA(m_hFrame, WM_COMMAND, kClearLog, 0);
            bTaken = WaitForVkToTakeWhatWasPosted();
            strShown = ReadLongText(m_hLog);
            return !bTaken || strShown.empty();
            },
            OPERATION_TIMEOUT_MS);
        if (!bTaken)
            return ::testing::AssertionFailure() << "vk did not take Clear Log";
        if (bCleared)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the log pane was not empty after Clear Log within "
                                             << OPERATION_TIMEOUT_MS << " ms; it showed: " << strShown;
    }
    void ExpectStoreHoldsTheData()
    {
        const FileTree source = ReadTree(m_strData);
        const FileTree copies = CopiesOf(source, ReadTree(m_strStore));
        EXPECT_EQ(TreeNames(source), TreeNames(copies));
        EXPECT_TRUE(source == copies) << "a copy differs from its file";
    }
    // The set's roots as the engine holds them once vk has gone.
    std::vector<std::string> HeldRoots(CStaticProperties& held)
    {
        CClient client;
        Connect(client);
        EXPECT_TRUE(WaitFor([&] { return client.Request(KernelCommand::GetProperties, true, held) == ERR_OK; },
                            START_TIMEOUT_MS));
        std::vector<std::string> roots;
        for (const auto& root : held.source.m_lstRoots)
            roots.push_back(root.strPath);
        return roots;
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

// A large folder beside the set, for the user to add: the engine's refresh of the set that
// holds it lasts a while.
class VkMainViewLargeFolder : public VkMainViewBase
{
protected:
    VkMainViewLargeFolder() : m_user("vk_large_") {}

    void SetUp() override
    {
        VkMainViewBase::SetUp();
        if (HasFatalFailure())
            return;
        for (int nFile = 0; nFile < kLargeFiles; ++nFile)
        {
            char szName[64];
            std::snprintf(szName, sizeof(szName), "large\\d%02d\\f%04d.txt", nFile % 40, nFile);
            m_user.File(szName, "x");
        }
        m_strLarge = m_user / "large";
        // The folder browser opens where the user browsed last: at the large folder.
        CRegistryValue(GetAppRegValue("Settings", "LastPath")).SetString(m_strLarge);
    }
    void TearDown() override
    {
        ::RegDeleteKeyValueA(HKEY_CURRENT_USER, "SOFTWARE\\Halvorix\\Vaultkeep\\Settings", "LastPath");
        VkMainViewBase::TearDown();
    }

    static const int kLargeFiles = 3000;
    // At the drive's root, where the shell's folder tree keeps its selection.
    CQuietFolder m_user;
    std::string m_strLarge;
};

// A set with its folders and no destination yet: the user sets the first one in Properties.
class VkMainViewNoDestination : public VkMainViewBase
{
protected:
    void DescribeDestination(HostInfo& host) override { host.strFolder.clear(); }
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

// A set whose backup ends with a command that holds until the test lets it go: meanwhile the
// engine reports the backup finished while its worker still waits for the command.
//
// vk's frame is drawn by wine itself, as on the main command's display: wine leaves it to a window
// manager otherwise, and the display has none, so every picture would show a black title bar and
// border whether or not vk paints while it waits.
class VkMainViewHeldPostCommand : public VkMainViewBase
{
protected:
    VkMainViewHeldPostCommand() : m_strRelease("VkHeldPostCommand" + std::to_string(::GetCurrentProcessId()))
    {
        m_release.Create(true, false, m_strRelease.c_str());
        m_started.Create(true, false, (m_strRelease + ".started").c_str());
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_managed.SetText("N"));
        VkMainViewBase::SetUp();
    }
    void TearDown() override
    {
        // A command still held would keep the engine's worker, and its shut-down, waiting.
        m_release.Set();
        VkMainViewBase::TearDown();
    }
    void DescribeActions(CActionsConfig& actions) override
    {
        actions.strPostCommand = "\"" + ChannelTest::BinFolder() + "CommandTestChild.exe\" hold " + m_strRelease;
    }

    CSavedRegistryValue m_managed{HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", "Managed"};
    std::string m_strRelease;
    CEvent m_release;
    CEvent m_started;
};

// A set that also holds files of long names, more than the log pane shows: each backup of them
// logs lines wider than the pane, more than it has room for.
class VkMainViewLongNames : public VkMainViewBase
{
protected:
    void SetUp() override
    {
        VkMainViewBase::SetUp();
        if (HasFatalFailure())
            return;
        for (int nFile = 0; nFile < kLongNames; ++nFile)
            m_scratch.File(LongName(nFile), "first " + std::to_string(nFile));
    }
    static std::string LongName(int nFile)
    {
        char szNumber[16];
        std::snprintf(szNumber, sizeof(szNumber), "%03d", nFile);
        return "data\\long\\" + std::string("a file whose name is wider than the log pane ") + std::string(60, 'w') +
               " " + szNumber + ".txt";
    }

    // The pane shows what the engine wrote, each line once and in its place: the newest lines
    // that it keeps, all of them for a log of no more. A pane that finds a long log shows its
    // last screen first and puts the older lines in above it a tick later, so its last lines
    // alone say nothing of the lines above them.
    bool WaitForLogPaneToCatchUp()
    {
        return WaitFor([&] { return FindLogPaneDifference().empty(); }, OPERATION_TIMEOUT_MS);
    }
    // "" when the pane shows the lines of the log as above, or the first difference.
    std::string FindLogPaneDifference()
    {
        const std::vector<std::string> shown = LineTexts(ReadLongText(m_hLog), '\t');
        const std::vector<std::string> written = LineTexts(ReadWholeFile(GetLogFilePath()), '"');
        const size_t nKept = std::min(written.size(), kKeptLogLines);
        const size_t nFirst = written.size() - nKept;
        for (size_t nLine = 0; nLine < std::min(shown.size(), nKept); ++nLine)
        {
            if (shown[nLine] != written[nFirst + nLine])
                return "line " + std::to_string(nLine + 1) + " of the pane shows \"" + shown[nLine] +
                       "\" where the log has \"" + written[nFirst + nLine] + "\"";
        }
        if (shown.size() != nKept)
            return "the pane shows " + std::to_string(shown.size()) + " lines of the " + std::to_string(nKept) +
                   " newest of the log";
        return "";
    }
    // The texts of the whole lines: what follows the last cText of each (the pane's columns end in
    // a tab, the engine's text is quoted), without a closing quote.
    static std::vector<std::string> LineTexts(const std::string& strLines, char cText)
    {
        std::vector<std::string> texts;
        size_t nStart = 0;
        for (size_t nEnd; (nEnd = strLines.find("\r\n", nStart)) != std::string::npos; nStart = nEnd + 2)
        {
            const size_t nMark = cText == '"' ? strLines.find(cText, nStart) : strLines.rfind(cText, nEnd);
            if (nMark == std::string::npos || nMark < nStart || nMark >= nEnd)
                texts.emplace_back();
            else
                texts.push_back(strLines.substr(nMark + 1, nEnd - nMark - 1 - (strLines[nEnd - 1] == '"' ? 1 : 0)));
        }
        return texts;
    }
    // A backup from the toolbar to its end, the engine's look at the set after it included; the
    // log cleared before, so that only this backup's end is waited for.
    void BackUp()
    {
        ASSERT_TRUE(ClearLog());
        ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileBackup));
        ASSERT_TRUE(WaitForLog("Backup Finished.")) << ReadLongText(m_hLog);
        ASSERT_TRUE(WaitForIdleCommands());
        ASSERT_TRUE(WaitFor([&] { return StatePane() == "State: Finished"; }, OPERATION_TIMEOUT_MS)) << StatePane();
        ASSERT_TRUE(WaitForLogPaneToCatchUp()) << FindLogPaneDifference() << "\n" << ReadLongText(m_hLog);
    }
    // Whether the log pane is expanded, as the panes are laid out: collapsed, the pane above takes
    // its room. The log control's own visibility cannot tell: it reads as hidden for the moment it
    // takes in lines with drawing off.
    bool IsLogPaneExpanded()
    {
        const HWND hPanes = ::GetParent(m_hLog);
        RECT rcLog = {};
        ::GetWindowRect(m_hLog, &rcLog);
        for (HWND hChild = ::GetWindow(hPanes, GW_CHILD); hChild != nullptr; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
        {
            RECT rcChild = {};
            if (hChild != m_hLog && ::GetWindowRect(hChild, &rcChild) && rcChild.bottom > rcLog.top)
                return false;
        }
        return true;
    }
    // Clicks the log pane's caption, which collapses or expands the pane; returns once vk handled
    // the click, so that what is looked at next is the pane after it.
    bool ClickLogCaption()
    {
        const HWND hPanes = ::GetParent(m_hLog);
        RECT rcLog = {};
        ::GetWindowRect(m_hLog, &rcLog);
        ::MapWindowPoints(nullptr, hPanes, reinterpret_cast<POINT*>(&rcLog), 2);
        if (!IsLogPaneExpanded())
        {
            RECT rcPanes = {};
            ::GetClientRect(hPanes, &rcPanes);
            rcLog.top = rcLog.bottom = rcPanes.bottom;
        }
        const LPARAM lPos = MAKELPARAM((rcLog.left + rcLog.right) / 2, rcLog.top - kCaptionHeight / 2);
        for (const UINT nMessage : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP})
        {
            DWORD_PTR nAnswer = 0;
            if (!::SendMessageTimeoutA(hPanes, nMessage, nMessage == WM_LBUTTONDOWN ? MK_LBUTTON : 0, lPos, SMTO_NORMAL,
                                       START_TIMEOUT_MS, &nAnswer))
                return false;
        }
        return true;
    }
    // Where the character is shown in the log pane (client coordinates).
    POINTL LogPosition(long nChar)
    {
        POINTL pt = {-1, -1};
        CRemoteBuffer buffer(m_hLog, sizeof(pt));
        if (buffer.IsValid() && buffer.Write(0, &pt, sizeof(pt)))
        {
            ::SendMessageA(m_hLog, EM_POSFROMCHAR, (WPARAM)buffer.At(), nChar);
            buffer.Read(0, &pt, sizeof(pt));
        }
        return pt;
    }
    // The newest line, whole, from its first character, in the log pane; "" when so.
    std::string FindNewestLineOutOfView()
    {
        const int nLines = (int)::SendMessageA(m_hLog, EM_GETLINECOUNT, 0, 0);
        if (nLines < 3)
            return "too few lines";
        const POINTL ptNewest = LogPosition((long)::SendMessageA(m_hLog, EM_LINEINDEX, nLines - 2, 0));
        const POINTL ptBefore = LogPosition((long)::SendMessageA(m_hLog, EM_LINEINDEX, nLines - 3, 0));
        RECT rcClient = {};
        ::GetClientRect(m_hLog, &rcClient);
        const int nLineHeight = ptNewest.y - ptBefore.y;
        if (ptNewest.x < 2)
            return "its first character at x = " + std::to_string(ptNewest.x);
        if (nLineHeight <= 0 || ptNewest.y < 0 || ptNewest.y + nLineHeight > rcClient.bottom)
            return "its line at y = " + std::to_string(ptNewest.y) + " to " + std::to_string(ptNewest.y + nLineHeight) +
                   " in a client area " + std::to_string(rcClient.bottom) + " high";
        return "";
    }

    static const int kLongNames = 80;
    // The lines of a log that the pane keeps: the newest.
    static constexpr size_t kKeptLogLines = 500;
    static const int kCaptionHeight = 24;
};

// The screen rectangle of the picture of the pads' link of that command, laid out as vk lays out
// the pads for the set and the status.
RECT PadLinkImage(HWND hTasks, const CStaticProperties& props, const COperationStatus& status, UINT nCommand)
{
    POINT ptLink = {};
    if (!FindPadLink(hTasks, props, status, (int)nCommand, ptLink))
        return RECT{};
    // FindPadLink's point lies 8 pixels into the link, where its 16-pixel picture is centred.
    RECT rc = {ptLink.x - 8, ptLink.y - 8, ptLink.x + 8, ptLink.y + 8};
    ::MapWindowPoints(hTasks, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

}   // namespace

TEST_F(VkMainView, BackupFromTheTaskPanelAndFromTheToolbarCopiesTheSetAndTheLogShowsIt)
{
    StartVk();
    EXPECT_EQ("Vaultkeep", CWindowDriver::ReadText(m_hFrame));
    EXPECT_TRUE(CWindowDriver::WaitForText([&] { return StatePane(); },
                                           std::string("State: ") + GetOperationStateText(m_status.nState),
                                           START_TIMEOUT_MS));
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(m_hFrame)) << "unpainted in vk_main_view_idle";
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_idle").empty());

    POINT ptBackup = {};
    ASSERT_TRUE(FindPadLink(m_hTasks, m_props, m_status, kFileBackup, ptBackup));
    PostClick(m_hTasks, ptBackup);
    ASSERT_TRUE(WaitForLogInOrder({"Backup Started.", "Backup Finished."})) << ReadLongText(m_hLog);
    const std::string strLog = ReadLongText(m_hLog);
    EXPECT_LT(strLog.find("Backup Started."), strLog.find("Backup Finished."));
    ASSERT_TRUE(WaitForIdleCommands());
    ExpectStoreHoldsTheData();
    // The engine looks at the set again after the backup; its last run shows once that is done too.
    EXPECT_TRUE(WaitFor(
        [&] { return StatePane() == "State: Finished" && CWindowDriver::ReadStatusPane(m_hStatusBar, 2) != "Last Run: "; },
        OPERATION_TIMEOUT_MS))
        << StatePane() << ", " << CWindowDriver::ReadStatusPane(m_hStatusBar, 2);
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(m_hFrame)) << "unpainted in vk_main_view_after_backup";
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_after_backup").empty());

    // Clear Log empties the pane; a changed file goes with the toolbar's Backup.
    ASSERT_TRUE(ClearLog());
    m_scratch.File("data\\part1\\file0001.txt", "changed since the first backup");
    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileBackup));
    ASSERT_TRUE(WaitForLogInOrder({"Backup Started.", "Backup Finished."})) << ReadLongText(m_hLog);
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
    ASSERT_TRUE(WaitForLogInOrder({"Backup Started.", "Backup Finished."}));
    ASSERT_TRUE(WaitForIdleCommands());
    const std::string strFull = ReadLongText(m_hLog);
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(m_hFrame)) << "unpainted in vk_main_view_log_full";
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
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(m_hFrame)) << "unpainted in vk_main_view_log_basic";
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_log_basic").empty());
    EXPECT_EQ(0u, CloseVk());
    DWORD dwDetail = 7;
    EXPECT_TRUE(RegReadDword(HKEY_CURRENT_USER, kLogSettingsKey, "Detail", dwDetail));
    EXPECT_EQ(0u, dwDetail);

    // The next start shows the log at the kept level again, without asking.
    StartVk();
    ASSERT_TRUE(WaitForLogInOrder({"Backup Started.", "Backup Finished."}));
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

    EXPECT_EQ(0u, CloseVk());

    // The damaged file changed nothing; then the engine is given another set, so that loading the
    // saved file has something to change.
    CStaticProperties held;
    {
        CClient client;
        Connect(client);
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, held));
        EXPECT_EQ(m_props.host.strFolder, held.host.strFolder);
        CStaticProperties other = m_props;
        other.host.strFolder = m_scratch.Path("other store");
        other.source = CBackupSource();
        m_scratch.File("other data\\note.txt", "another set's file");
        ASSERT_EQ(ERR_OK, other.source.AddRoot(m_scratch.Path("other data"), false));
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, other));
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, held));
        ASSERT_EQ(other.host.strFolder, held.host.strFolder);
    }

    // A sound file loads without a word, and the engine then holds the saved set again.
    StartVk();
    chooseFile(kLoadConfig, strSaved);
    ASSERT_TRUE(WaitForIdleCommands());
    // The loaded set reaching the engine shows vk past the load; a report would come before.
    CClient client;
    Connect(client);
    EXPECT_TRUE(WaitFor(
        [&] {
        return FindVkBox() != nullptr || (client.Request(KernelCommand::GetProperties, true, held) == ERR_OK &&
                                          held.host.strFolder == m_props.host.strFolder);
        },
        START_TIMEOUT_MS))
        << "the loaded set did not reach the engine";
    const std::vector<std::string> said = AnswerVkBox(false, IDOK, "vk_main_view_load_sound_message");
    EXPECT_TRUE(said.empty()) << ::testing::PrintToString(said);
    EXPECT_EQ(0u, CloseVk());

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
    EXPECT_TRUE(CWindowDriver::WaitForText([&] { return StatePane(); }, "State: Backing up...", START_TIMEOUT_MS));
    // The checks look at the display as it stands, before the picture paints everything anew.
    COperationStatus backingUp;
    backingUp.nState = OPERATION_BACKUP;
    EXPECT_EQ("", FindBlankPads(m_hTasks, m_props, backingUp)) << "blank in vk_main_view_backing_up";
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(m_hFrame)) << "unpainted in vk_main_view_backing_up";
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
    // Sent, not posted: vk answers the probe that follows only once it has handled both.
    ASSERT_TRUE(::SendNotifyMessageA(m_hFrame, WM_COMMAND, kFileProperties, 0));
    ASSERT_TRUE(::SendNotifyMessageA(m_hFrame, WM_COMMAND, kFileProperties, 0));
    EXPECT_TRUE(WaitForVkToAnswer());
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

// A pad's link that opens a dialog, clicked with the mouse, which then goes to the dialog: once the
// dialog has gone, the link looks as it did before the mouse came, not as under the mouse.
TEST_F(VkMainView, APadLinkUsedForADialogKeepsItsLook)
{
    StartVk();
    ASSERT_TRUE(WaitForIdleCommands());
    POINT ptLink = {};
    ASSERT_TRUE(FindPadLink(m_hTasks, m_props, m_status, kFileProperties, ptLink));
    RECT rcPanel = {};
    ::GetClientRect(m_hTasks, &rcPanel);
    // The link's row across the panel.
    const RECT rcRow = {0, ptLink.y - 8, rcPanel.right, ptLink.y + 8};
    const std::vector<DWORD> before = CaptureClientPart(m_hTasks, rcRow);
    ASSERT_FALSE(before.empty());
    POINT ptScreen = ptLink;
    ::ClientToScreen(m_hTasks, &ptScreen);
    ASSERT_TRUE(::SetCursorPos(ptScreen.x, ptScreen.y));
    ASSERT_TRUE(WaitFor([&] { return CaptureClientPart(m_hTasks, rcRow) != before; }, START_TIMEOUT_MS))
        << "the link under the mouse looked as before";
    EXPECT_FALSE(CWindowDriver::SavePicture(m_hFrame, "vk_main_view_link_under_the_mouse").empty());

    PostClick(m_hTasks, ptLink);
    const HWND hSheet = WaitForSheet();
    ASSERT_NE(nullptr, hSheet);
    RECT rcSheet = {};
    ::GetWindowRect(hSheet, &rcSheet);
    ASSERT_TRUE(::SetCursorPos((rcSheet.left + rcSheet.right) / 2, (rcSheet.top + rcSheet.bottom) / 2));
    ASSERT_TRUE(CWindowDriver::PressSheetButton(hSheet, PSBTN_CANCEL));
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hSheet) || !::IsWindowVisible(hSheet); }, START_TIMEOUT_MS));
    ASSERT_TRUE(WaitForVkToAnswer());
    EXPECT_TRUE(CaptureClientPart(m_hTasks, rcRow) == before) << "the link kept the look it had under the mouse";
    EXPECT_FALSE(CWindowDriver::SavePicture(m_hFrame, "vk_main_view_link_after_its_dialog").empty());
    EXPECT_EQ(0u, CloseVk());
}

// The path box above the list takes its own editing keys: Delete deletes its text and does not
// offer to remove the selected rows from the set.
TEST_F(VkMainView, DeleteInThePathBoxEditsTheBoxAndRemovesNothing)
{
    StartVk();
    const HWND hCombo = FindChildOfClass(m_hFrame, WC_COMBOBOXEXA);
    ASSERT_NE(nullptr, hCombo);
    const HWND hEdit = (HWND)::SendMessageA(hCombo, CBEM_GETEDITCONTROL, 0, 0);
    ASSERT_NE(nullptr, hEdit);
    // A row selected: the frame's Delete (Remove From Backup Set) has something to remove.
    const HWND hList = FindChildOfClass(m_hFrame, WC_LISTVIEWA);
    ASSERT_NE(nullptr, hList);
    RECT rcHeader = {};
    ::GetClientRect((HWND)::SendMessageA(hList, LVM_GETHEADER, 0, 0), &rcHeader);
    PostClick(hList, {30, rcHeader.bottom + 8});
    ASSERT_TRUE(WaitFor([&] { return ::SendMessageA(hList, LVM_GETSELECTEDCOUNT, 0, 0) == 1; }, START_TIMEOUT_MS));

    CWindowDriver::Type(hEdit, "C:\\typed\\path");
    ::SendMessageA(hEdit, EM_SETSEL, 0, -1);
    CWindowDriver::PressKey(hEdit, VK_DELETE);
    EXPECT_TRUE(WaitFor([&] { return CWindowDriver::ReadText(hEdit).empty(); }, START_TIMEOUT_MS))
        << CWindowDriver::ReadText(hEdit);
    const HWND hBox = FindWindowOf(Pid(), "#32770", "Vaultkeep");
    EXPECT_EQ(nullptr, hBox) << "Delete in the path box offered to remove rows";
    if (hBox != nullptr)
        CWindowDriver::AnswerMessageBox(m_hFrame, IDNO);
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_path_box_deleted").empty());
    EXPECT_EQ(0u, CloseVk());
}

// A folder that another copy hands over ("vk /include", Explorer's "Add to Backup Set") while the
// Properties sheet is open reaches the set after the sheet's OK, which puts back the sheet's own
// copy of the set.
TEST_F(VkMainView, APathHandedOverWhilePropertiesAreOpenStaysInTheSet)
{
    m_scratch.File("extra\\handed.txt", "handed over");
    StartVk();
    ::PostMessageA(m_hFrame, WM_COMMAND, kFileProperties, 0);
    HWND hSheet = WaitForSheet();
    ASSERT_NE(nullptr, hSheet);
    ::SendMessageA(hSheet, PSM_SETCURSEL, 2, 0);
    HWND hIncremental = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
        return (hIncremental = CWindowDriver::FindChildById(hSheet, IDC_HOW_INCREMENTAL)) &&
               ::IsWindowVisible(hIncremental);
        },
        START_TIMEOUT_MS));
    CWindowDriver::Click(hIncremental);

    const std::string strExtra = m_scratch.Path("extra");
    ChannelTest::CChildProcess second;
    ASSERT_TRUE(
        second.Start(ChannelTest::BinFolder() + "vk.exe", "/include \"" + strExtra + "\"", ChannelTest::BinFolder()));
    EXPECT_EQ(0u, second.Wait(START_TIMEOUT_MS)) << "the second copy did not hand its line over";
    // vk took the line before the copy ended and posted its handling to itself then; the OK's
    // click is posted behind it, so vk deals with the line under the open sheet first (a copy that
    // obeys at once has obeyed before the sheet commits), however slow the machine.
    ASSERT_TRUE(CWindowDriver::PressSheetButton(hSheet, PSBTN_OK));
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hSheet); }, START_TIMEOUT_MS));
    ASSERT_TRUE(WaitForIdleCommands());
    const std::vector<std::string> said = AnswerVkBox(false, IDOK, "vk_main_view_handed_over_message");
    EXPECT_TRUE(said.empty()) << ::testing::PrintToString(said);
    // A line still waiting for the engine's refresh of the sheet's set is obeyed before vk ends.
    EXPECT_EQ(0u, CloseVk());

    CStaticProperties held;
    const std::vector<std::string> roots = HeldRoots(held);
    EXPECT_NE(roots.end(), std::find(roots.begin(), roots.end(), strExtra + "\\")) << ::testing::PrintToString(roots);
    EXPECT_NE(roots.end(), std::find(roots.begin(), roots.end(), m_strData)) << ::testing::PrintToString(roots);
    EXPECT_NE(m_props.config.nOptions, held.config.nOptions) << "the sheet's change was not sent";
}

// Adding a folder from the main window sends the set once; the engine refreshes it by itself, and
// no second refresh is asked for (the engine, busy with the first, would refuse it and vk would
// report a failure). The set view shows the folder once the refresh has ended.
TEST_F(VkMainViewLargeFolder, AddingALargeFolderFromTheMenuAndThePanelReportsNothing)
{
    const struct
    {
        const char* pszWay;
        bool bPanelLink;
    } kWays[] = {{"File > Add to Backup > Folder...", false}, {"the panel's Add to Backup... link", true}};
    for (const auto& way : kWays)
    {
        SCOPED_TRACE(way.pszWay);
        StartVk();
        ASSERT_TRUE(WaitForLog("Refresh finished"));
        const size_t nRefreshes = CountOf(ReadLongText(m_hLog), "Refresh finished");
        if (way.bPanelLink)
        {
            POINT ptLink = {};
            ASSERT_TRUE(FindPadLink(m_hTasks, m_props, m_status, ID_ADD_TO_BACKUP, ptLink));
            PostClick(m_hTasks, ptLink);
            HWND hMenu = nullptr;
            ASSERT_TRUE(WaitFor(
                [&] {
                return (hMenu = FindTopWindowOf(Pid(), [](HWND hWnd) {
                            return ::IsWindowVisible(hWnd) && CWindowDriver::ReadClassName(hWnd) == "#32768";
                        })) != nullptr;
                },
                START_TIMEOUT_MS));
            // Its first item is "Folder...".
            ::PostMessageA(hMenu, WM_KEYDOWN, VK_DOWN, 0);
            ::PostMessageA(hMenu, WM_KEYDOWN, VK_RETURN, 0);
        }
        else
            ::PostMessageA(m_hFrame, WM_COMMAND, ID_ADD_FOLDER, 0);
        HWND hBrowser = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
            return (hBrowser = FindTopWindowOf(Pid(), [](HWND hWnd) {
                        return ::IsWindowVisible(hWnd) && CWindowDriver::ReadClassName(hWnd) == "#32770";
                    })) != nullptr;
            },
            START_TIMEOUT_MS));
        // The browser opens where the user browsed last; the folder is chosen once more as a user
        // would click it. The choice is made by the time the browser answers it, and its name box
        // then names the folder; a selection that the shell's tree moved meanwhile is chosen again.
        const HWND hName = CWindowDriver::FindChild(hBrowser, "Edit", nullptr);
        ASSERT_NE(nullptr, hName);
        CRemoteBuffer path(hBrowser, m_strLarge.size() + 1);
        ASSERT_TRUE(path.Write(0, m_strLarge.c_str(), m_strLarge.size() + 1));
        EXPECT_TRUE(CWindowDriver::WaitForText(
            [&] {
            path.Send(BFFM_SETSELECTIONA, TRUE);
            return CWindowDriver::ReadText(hName);
            },
            "large"))
            << "the folder browser's chosen folder";
        CWindowDriver::Click(::GetDlgItem(hBrowser, IDOK));

        // The engine's refresh of the new set has ended once the log says so.
        EXPECT_TRUE(WaitForLog("Refresh finished", nRefreshes + 1)) << ReadLongText(m_hLog);
        const HWND hList = FindChildOfClass(m_hFrame, WC_LISTVIEWA);
        EXPECT_TRUE(WaitFor(
            [&] {
            const std::vector<std::string> names = CWindowDriver::ReadListItems(hList, 0);
            return std::find(names.begin(), names.end(), "large") != names.end();
            },
            OPERATION_TIMEOUT_MS))
            << ::testing::PrintToString(CWindowDriver::ReadListItems(hList, 0));
        HWND hBox = FindWindowOf(Pid(), "#32770", "Vaultkeep");
        EXPECT_EQ(nullptr, hBox) << ::testing::PrintToString(CWindowDriver::ReadChildTexts(hBox));
        EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_large_folder_added").empty());
        if (hBox != nullptr)
            CWindowDriver::AnswerMessageBox(m_hFrame, IDOK);
        EXPECT_EQ(0u, CloseVk());

        // The next way starts from the set without the folder.
        CClient client;
        Connect(client);
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetProperties, m_props));
        ASSERT_TRUE(IsEndState(WaitForEndOf(client, "Refresh")));
    }
}

// After a backup or a refresh, started from vk or from the engine's own menu and however short,
// the summary pad, the rows and the status bar show what the engine's records hold: the last run,
// the identical files and each root's state.
TEST_F(VkMainView, PadsRowsAndStatusBarAgreeWithTheEngineAfterEachOperation)
{
    enum class Start
    {
        Toolbar,
        EngineMenu,
    };
    const struct
    {
        const char* pszName;
        UINT nCommand;
        Start start;
        const char* pszLogEnd;
    } kOperations[] = {
        {"backup from the toolbar", kFileBackup, Start::Toolbar, "Backup Finished."},
        {"refresh from the toolbar", kViewRefresh, Start::Toolbar, "Refresh finished"},
        {"backup from the engine's menu", kTrayRunStop, Start::EngineMenu, "Backup Finished."},
    };
    StartVk();
    const HWND hList = FindChildOfClass(m_hFrame, WC_LISTVIEWA);
    ASSERT_NE(nullptr, hList);
    for (const auto& operation : kOperations)
    {
        SCOPED_TRACE(operation.pszName);
        m_scratch.File("data\\part2\\file0002.txt", std::string("changed for ") + operation.pszName);
        ASSERT_TRUE(ClearLog());
        if (operation.start == Start::Toolbar)
            ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, operation.nCommand));
        else
            ::PostMessageA(FindEngineWindow(), WM_COMMAND, operation.nCommand, 0);
        ASSERT_TRUE(WaitForLog(operation.pszLogEnd)) << ReadLongText(m_hLog);
        ASSERT_TRUE(WaitForIdleCommands());

        CClient client;
        Connect(client);
        COperationStatus status;
        std::vector<CFileInfo> roots;
        ASSERT_TRUE(WaitFor(
            [&] {
            status = client.Status();
            return IsIdleOperationState(status.nState) &&
                   client.Request(KernelCommand::GetFolderList, std::string(), roots) == ERR_OK;
            },
            OPERATION_TIMEOUT_MS));
        ASSERT_EQ(1u, roots.size());
        const std::string strRootState = GetBackupStateText(roots.front().nState).GetString();

        EXPECT_TRUE(WaitFor(
            [&] {
            return CWindowDriver::ReadStatusPane(m_hStatusBar, 2) == "Last Run: " + FormatSystemTime(status.stFinish);
            },
            START_TIMEOUT_MS))
            << CWindowDriver::ReadStatusPane(m_hStatusBar, 2);
        EXPECT_TRUE(
            WaitFor([&] { return CWindowDriver::ReadListItems(hList, 1) == std::vector<std::string>{strRootState}; },
                    START_TIMEOUT_MS))
            << ::testing::PrintToString(CWindowDriver::ReadListItems(hList, 1)) << " instead of " << strRootState;
        EXPECT_TRUE(WaitForSummaryPad(m_hTasks, m_props, status, "vk_main_view_expected_summary"))
            << "the summary pad does not show the engine's last run and identical files";
        EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_agrees_with_the_engine").empty());
    }
    EXPECT_EQ(0u, CloseVk());
}

// Another program reads the engine without a pause while vk follows it and runs a backup: vk's
// requests are neither lost nor answered with the other program's replies, so vk keeps up with
// the engine and ends agreeing with it.
TEST_F(VkMainView, VkFollowsTheEngineWhileAnotherProgramReadsItWithoutAPause)
{
    StartVk();
    std::atomic<bool> bStop(false);
    std::atomic<bool> bReaderEnded(false);
    std::atomic<int> nReads(0);
    CClient readerClient;
    ASSERT_EQ(ERR_OK, readerClient.Connect());
    std::thread reader([&] {
        while (!bStop)
        {
            std::vector<CFileInfo> items;
            if (readerClient.Status().nState != -1 &&
                readerClient.Request(KernelCommand::GetFolderList, std::string(), items) == ERR_OK)
                ++nReads;
        }
        bReaderEnded = true;
    });
    const bool bClicked = ClickRemoteToolbarButton(m_hToolBar, kFileBackup);
    const bool bLogged = bClicked && WaitForLog("Backup Finished.");
    std::string strWhy;
    bool bAgreed = false;
    if (bLogged)
    {
        CClient client;
        bAgreed = client.Connect() == ERR_OK && VkAgreement::WaitForVkToAgree(client, m_hFrame, "", &strWhy);
    }
    bStop = true;
    // A reader whose request went lost waits for its reply for ever: its channel is closed.
    const bool bReaderAnswered = WaitFor([&] { return bReaderEnded.load(); }, START_TIMEOUT_MS);
    while (!bReaderEnded)
    {
        readerClient.Channel().Close();
        ::Sleep(100);
    }
    reader.join();
    EXPECT_TRUE(bReaderAnswered) << "the other program waited for a reply that never came";
    EXPECT_TRUE(bClicked) << "vk did not take the click on Backup";
    EXPECT_TRUE(bLogged) << ReadLongText(m_hLog);
    EXPECT_TRUE(bAgreed) << strWhy;
    EXPECT_GT(nReads, 10) << "the other program read nothing";
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_with_another_reader").empty());
    EXPECT_EQ(0u, CloseVk());
}

// The first destination of a set leaves no backups anywhere: vk asks nothing about keeping them
// and sends the set with it.
TEST_F(VkMainViewNoDestination, TheFirstDestinationIsSetWithoutAskingAboutAPreviousOne)
{
    StartVk();
    ::PostMessageA(m_hFrame, WM_COMMAND, kFileProperties, 0);
    const HWND hSheet = WaitForSheet();
    ASSERT_NE(nullptr, hSheet);
    ::SendMessageA(hSheet, PSM_SETCURSEL, 1, 0);
    HWND hFolder = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
        return (hFolder = CWindowDriver::FindChildById(hSheet, IDC_LAN_FOLDER)) != nullptr &&
               ::IsWindowVisible(hFolder);
        },
        START_TIMEOUT_MS));
    ::SendMessageA(hFolder, WM_SETTEXT, 0, (LPARAM)m_strStore.c_str());
    ASSERT_TRUE(CWindowDriver::PressSheetButton(hSheet, PSBTN_OK));
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hSheet); }, START_TIMEOUT_MS));
    // vk asks the engine whether the old place holds copies before it would ask the user; unasked,
    // it sends the set at once, so the engine holding the destination shows vk past the question.
    CClient client;
    Connect(client);
    CStaticProperties held;
    EXPECT_TRUE(WaitFor(
        [&] {
        return FindVkBox() != nullptr || (client.Request(KernelCommand::GetProperties, true, held) == ERR_OK &&
                                          held.host.strFolder == m_strStore);
        },
        START_TIMEOUT_MS))
        << "the destination did not reach the engine";
    const std::vector<std::string> question = AnswerVkBox(false, IDNO, "vk_main_view_first_destination_message");
    EXPECT_TRUE(question.empty()) << ::testing::PrintToString(question);
    ASSERT_TRUE(WaitForIdleCommands());
    EXPECT_EQ(0u, CloseVk());

    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, held));
    EXPECT_EQ(m_strStore, held.host.strFolder);
}

// While a backup runs the status bar's message pane says so, not "Ready".
TEST_F(VkMainViewLongBackup, TheMessagePaneSaysWhatRuns)
{
    StartVk();
    EXPECT_EQ("Ready", CWindowDriver::ReadStatusPane(m_hStatusBar, 0));

    ::PostMessageA(FindEngineWindow(), WM_COMMAND, kTrayRunStop, 0);
    ASSERT_TRUE(WaitForTheStuckBackup());
    EXPECT_TRUE(
        WaitFor([&] { return CWindowDriver::ReadStatusPane(m_hStatusBar, 0) == "Backing up..."; }, START_TIMEOUT_MS))
        << CWindowDriver::ReadStatusPane(m_hStatusBar, 0);
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_message_pane_backing_up").empty());

    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileStop));
    ASSERT_TRUE(WaitForIdleCommands());
    EXPECT_TRUE(WaitFor([&] { return CWindowDriver::ReadStatusPane(m_hStatusBar, 0) == "Ready"; }, START_TIMEOUT_MS))
        << CWindowDriver::ReadStatusPane(m_hStatusBar, 0);
    EXPECT_EQ(0u, CloseVk());
}

// A path handed over while the engine is busy waits for it; closing vk then says what it still
// waits for (no silent minute without a window), and the path reaches the set once the engine is
// free.
TEST_F(VkMainViewLongBackup, ClosingWhileAHandedOverPathWaitsSaysWhatItWaitsFor)
{
    m_scratch.File("extra\\handed.txt", "handed over");
    StartVk();
    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileBackup));
    ASSERT_TRUE(WaitForTheStuckBackup());
    const std::string strExtra = m_scratch.Path("extra");
    ChannelTest::CChildProcess second;
    ASSERT_TRUE(
        second.Start(ChannelTest::BinFolder() + "vk.exe", "/include \"" + strExtra + "\"", ChannelTest::BinFolder()));
    EXPECT_EQ(0u, second.Wait(START_TIMEOUT_MS)) << "the second copy did not hand its line over";

    ::PostMessageA(m_hFrame, WM_CLOSE, 0, 0);
    HWND hWait = nullptr;
    EXPECT_TRUE(WaitFor(
        [&] {
        hWait = FindTopWindowOf(Pid(), [](HWND hWnd) {
            return ::IsWindowVisible(hWnd) && CWindowDriver::ReadClassName(hWnd) == "#32770";
        });
        return hWait != nullptr;
        },
        START_TIMEOUT_MS))
        << "vk waits with no window";
    if (hWait != nullptr)
    {
        const std::vector<std::string> texts = CWindowDriver::ReadChildTexts(hWait);
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Adding the handed-over paths to the backup set..."))
            << ::testing::PrintToString(texts);
        EXPECT_FALSE(CWindowDriver::SaveScreenshot(hWait, "vk_exit_waits_for_handed_over_paths").empty());
    }
    // The engine is free again: vk adds the path and ends by itself.
    ::PostMessageA(FindEngineWindow(), WM_COMMAND, kTrayRunStop, 0);
    EXPECT_EQ(0u, m_vk.Wait(OPERATION_TIMEOUT_MS));

    CStaticProperties held;
    const std::vector<std::string> roots = HeldRoots(held);
    EXPECT_NE(roots.end(), std::find(roots.begin(), roots.end(), strExtra + "\\")) << ::testing::PrintToString(roots);
}

// The pads offer a command exactly when the menus and the toolbar do: while a backup runs the
// summary pad's Properties... and Add to Backup... are greyed as the toolbar's Properties is, and
// they come back with it.
TEST_F(VkMainViewLongBackup, ThePadsLinksAreEnabledExactlyWhenTheirCommandsAre)
{
    const UINT kAddToBackup = ID_ADD_TO_BACKUP;
    StartVk();
    const RECT rcProperties = PadLinkImage(m_hTasks, m_props, m_status, kFileProperties);
    const RECT rcAdd = PadLinkImage(m_hTasks, m_props, m_status, kAddToBackup);
    ASSERT_FALSE(::IsRectEmpty(&rcProperties));
    ASSERT_FALSE(::IsRectEmpty(&rcAdd));
    EXPECT_TRUE(WaitFor([&] { return PictureColours::CountColouredShown(rcProperties) > 20; }, START_TIMEOUT_MS))
        << "Properties... is not offered while the toolbar's Properties is";
    EXPECT_LT(20, PictureColours::CountColouredShown(rcAdd));

    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileBackup));
    ASSERT_TRUE(WaitForTheStuckBackup());
    ASSERT_TRUE(WaitFor([&] { return IsToolEnabled(kFileStop) && !IsToolEnabled(kFileProperties); }, START_TIMEOUT_MS));
    EXPECT_TRUE(WaitFor(
        [&] {
        return PictureColours::CountColouredShown(rcProperties) == 0 && PictureColours::CountColouredShown(rcAdd) == 0;
        },
        START_TIMEOUT_MS))
        << "the pads offer Properties... or Add to Backup... while the toolbar's Properties is disabled";
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_links_while_busy").empty());
    // A click on the greyed link opens nothing.
    POINT ptProperties = {};
    ASSERT_TRUE(FindPadLink(m_hTasks, m_props, m_status, (int)kFileProperties, ptProperties));
    PostClick(m_hTasks, ptProperties);

    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileStop));
    ASSERT_TRUE(WaitForIdleCommands());
    EXPECT_EQ(0u, CountSheets());
    EXPECT_TRUE(WaitFor(
        [&] {
        return PictureColours::CountColouredShown(rcProperties) > 20 && PictureColours::CountColouredShown(rcAdd) > 20;
        },
        START_TIMEOUT_MS))
        << "the links did not come back with the toolbar's Properties";
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_links_idle_again").empty());
    EXPECT_EQ(0u, CloseVk());
}

// While the command after a backup runs, the engine is not done with the backup: the status bar,
// the commands and the pads say so as the engine's status does (busy, Stop offered, Backup not),
// and a Backup asked for all the same is refused at once, while the command still runs.
TEST_F(VkMainViewHeldPostCommand, TheWindowTellsOneStoryWhileTheCommandAfterTheBackupRuns)
{
    StartVk();
    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileBackup));
    ASSERT_EQ((DWORD)WAIT_OBJECT_0, m_started.Wait(OPERATION_TIMEOUT_MS)) << ReadLongText(m_hLog);
    {
        CClient client;
        Connect(client);
        const COperationStatus status = client.Status();
        EXPECT_EQ(1.0, status.dIdenticalRatio);
        // The pad, which shows the status, tells the story of the log, which ends with the wait
        // for the command: the backup's outcome, and that the command runs.
        EXPECT_EQ(OPERATION_BACKUP, status.nState);
        EXPECT_EQ("Backup finished with no errors. The command after the backup is running.", status.strStatus);
    }
    EXPECT_TRUE(WaitFor([&] { return StatePane() == "State: Backing up..."; }, START_TIMEOUT_MS)) << StatePane();
    EXPECT_TRUE(WaitFor([&] { return IsToolEnabled(kFileStop) && !IsToolEnabled(kFileBackup); }, START_TIMEOUT_MS))
        << "Backup is offered, or Stop is not, while the command after the backup runs";
    // Its rows agree with the summary while the command holds the refresh after the backup: every
    // file was stored, so the set's folder is backed up, not partly.
    const HWND hList = FindChildOfClass(m_hFrame, WC_LISTVIEWA);
    ASSERT_NE(nullptr, hList);
    EXPECT_TRUE(WaitFor([&] { return CWindowDriver::ReadListItems(hList, 1) == std::vector<std::string>{"Backed Up"}; },
                        START_TIMEOUT_MS))
        << ::testing::PrintToString(CWindowDriver::ReadListItems(hList, 1));
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(m_hFrame)) << "unpainted in vk_main_view_post_command_runs";
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_post_command_runs").empty());

    // A backup asked for by another program meanwhile is refused while the command still runs:
    // the engine does not hold the request until the command has ended.
    {
        CClient client;
        Connect(client);
        EXPECT_EQ(ERR_NOT_OPEN, client.Request(KernelCommand::StartBackup, CBackupFilter()));
        EXPECT_EQ(OPERATION_BACKUP, client.Status().nState) << "the refusal was told only once the command ended";
    }

    // Stop, offered, ends the engine's wait for the command; the backup's own refresh follows and
    // the engine is idle again.
    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileStop));
    EXPECT_TRUE(WaitForLog("Stop requested: the process was left running.")) << ReadLongText(m_hLog);
    EXPECT_TRUE(WaitForIdleCommands());
    EXPECT_TRUE(WaitFor([&] { return StatePane() == "State: Finished"; }, OPERATION_TIMEOUT_MS)) << StatePane();
    EXPECT_EQ(0u, CloseVk());
}

// The panel's "Add to Backup..." link opens its menu right below itself, at its left edge.
TEST_F(VkMainView, AddToBackupOpensItsMenuRightBelowTheLink)
{
    StartVk();
    CLocalPads pads;
    RECT rcLink = {};
    ASSERT_TRUE(pads.Create(m_hTasks, m_props, m_status) && pads.Panel().GetItemRect(ID_ADD_TO_BACKUP, &rcLink));
    // The local panel lies at the screen's origin: its link's place is the place in vk's panel.
    POINT ptBelow = {rcLink.left, rcLink.bottom};
    ::ClientToScreen(m_hTasks, &ptBelow);
    PostClick(m_hTasks, {rcLink.left + 8, (rcLink.top + rcLink.bottom) / 2});
    HWND hMenu = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
        return (hMenu = FindTopWindowOf(Pid(), [](HWND hWnd) {
                    return ::IsWindowVisible(hWnd) && CWindowDriver::ReadClassName(hWnd) == "#32768";
                })) != nullptr;
        },
        START_TIMEOUT_MS));
    CWindowDriver::WaitForPainted(hMenu);
    RECT rcMenu = {};
    ::GetWindowRect(hMenu, &rcMenu);
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_add_to_backup_menu").empty());
    EXPECT_NEAR(ptBelow.x, rcMenu.left, 3) << "the menu's left edge";
    EXPECT_NEAR(ptBelow.y, rcMenu.top, 3) << "the menu's top edge";
    ::PostMessageA(hMenu, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(hMenu); }, START_TIMEOUT_MS));
    EXPECT_EQ(0u, CloseVk());
}

// The size grip that the status bar draws at its right end lies beside the last run's time, not
// over its last letter.
TEST_F(VkMainView, TheStatusBarsSizeGripCoversNoLetterOfTheLastRun)
{
    StartVk();
    ASSERT_NE(nullptr, m_hStatusBar);
    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileBackup));
    ASSERT_TRUE(WaitFor([&] { return CWindowDriver::ReadStatusPane(m_hStatusBar, 2).size() > strlen("Last Run: "); },
                        OPERATION_TIMEOUT_MS))
        << CWindowDriver::ReadStatusPane(m_hStatusBar, 2);
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_status_bar_last_run").empty());
    RECT rcBar = {};
    ::GetClientRect(m_hStatusBar, &rcBar);
    const int nSide = rcBar.bottom - rcBar.top;
    const RECT rcGrip = {rcBar.right - nSide, rcBar.top + 1, rcBar.right, rcBar.bottom - 1};
    const std::vector<DWORD> pixels = CaptureClientPart(m_hStatusBar, rcGrip);
    ASSERT_FALSE(pixels.empty());
    // The grip's lines are in the theme's light and border colours; letters are black.
    const auto nLetterPixels = std::count_if(pixels.begin(), pixels.end(), [](DWORD dwPixel) {
        return ((dwPixel >> 16) & 0xFF) < 0x40 && ((dwPixel >> 8) & 0xFF) < 0x40 && (dwPixel & 0xFF) < 0x40;
    });
    EXPECT_EQ(0, nLetterPixels) << CWindowDriver::ReadStatusPane(m_hStatusBar, 2);
    EXPECT_EQ(0u, CloseVk());
}

namespace
{
ULONGLONG LocalNowSeconds()
{
    SYSTEMTIME st = {};
    ::GetLocalTime(&st);
    FILETIME ft = {};
    ::SystemTimeToFileTime(&st, &ft);
    return (((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime) / 10000000ULL;
}

std::string LocalTimeText(ULONGLONG nSeconds)
{
    const ULONGLONG nTime = nSeconds * 10000000ULL;
    FILETIME ft = {(DWORD)nTime, (DWORD)(nTime >> 32)};
    SYSTEMTIME st = {};
    ::FileTimeToSystemTime(&ft, &st);
    return FormatSystemTime(st);
}

// Moves another program's window to the screen's bottom, below the frame, keeping its size.
bool MoveBelow(HWND hWnd, HWND hFrame)
{
    RECT rcWindow = {};
    RECT rcFrame = {};
    if (!::GetWindowRect(hWnd, &rcWindow) || !::GetWindowRect(hFrame, &rcFrame))
        return false;
    const int nTop = std::max<int>(rcFrame.bottom, ::GetSystemMetrics(SM_CYSCREEN) - (rcWindow.bottom - rcWindow.top));
    return ::SetWindowPos(hWnd, nullptr, rcWindow.left, nTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) !=
           FALSE;
}
}   // namespace

// A restore (here the download of a set's configuration, stuck on the silent server) that starts
// after a backup while a dialog of vk is open: the status says when the restore began, not when
// the backup did, and the status bar's state follows the engine under the dialog too.
TEST_F(VkMainViewLongBackup, ARestoreShowsItsOwnStartAndStateUnderADialog)
{
    StartVk();
    const HWND hPoller = FindStatusPoller(Pid());
    ASSERT_NE(nullptr, hPoller);
    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileBackup));
    ASSERT_TRUE(WaitForTheStuckBackup());
    std::string strBackupStart;
    ASSERT_TRUE(WaitFor(
        [&] {
        strBackupStart = CWindowDriver::ReadText(::GetDlgItem(hPoller, IDC_STARTED_TEXT));
        return !strBackupStart.empty() && strBackupStart != "N/A";
        },
        START_TIMEOUT_MS));
    const ULONGLONG nBackupSeen = LocalNowSeconds();
    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileStop));
    ASSERT_TRUE(WaitForIdleCommands());
    // The restore begins two seconds after the backup at least, so that its start cannot be taken
    // for the backup's.
    ASSERT_TRUE(WaitFor([&] { return LocalNowSeconds() >= nBackupSeen + 2; }, START_TIMEOUT_MS));

    ::PostMessageA(m_hFrame, WM_COMMAND, ID_APP_ABOUT, 0);
    HWND hAbout = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (hAbout = FindWindowOf(Pid(), "#32770", "About Vaultkeep")) != nullptr; },
                        START_TIMEOUT_MS));
    CClient client;
    Connect(client);
    const ULONGLONG nBefore = LocalNowSeconds();
    bool bStarted = false;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetRemoteConfig, m_props.host, bStarted));
    ASSERT_TRUE(bStarted);
    EXPECT_TRUE(WaitFor([&] { return StatePane() == "State: Restoring..."; }, START_TIMEOUT_MS)) << StatePane();
    const ULONGLONG nAfter = LocalNowSeconds();
    const std::string strStarted = CWindowDriver::ReadText(::GetDlgItem(hPoller, IDC_STARTED_TEXT));
    // Whole seconds of elapsed time: the start shown may lie up to a second before the request.
    std::vector<std::string> possible;
    for (ULONGLONG nSecond = nBefore - 1; nSecond <= nAfter; ++nSecond)
        possible.push_back(LocalTimeText(nSecond));
    EXPECT_NE(possible.end(), std::find(possible.begin(), possible.end(), strStarted))
        << strStarted << " is not the restore's start (the backup's was " << strBackupStart << ")";
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_restoring_under_about").empty());

    CWindowDriver::Click(::GetDlgItem(hAbout, IDOK));
    EXPECT_EQ(0u, CloseVk());
    // The download waits on the silent server for good.
    m_engine.Kill();
}

// The engine reads the records of its set when it starts: after it was stopped and started again,
// or killed and started again, the summary pad shows the share of identical files that the
// records hold (all of them, after a backup), not 0 %.
TEST_F(VkMainView, TheIdenticalFilesShowAfterTheEngineStartsAgain)
{
    const struct
    {
        const char* pszName;
        bool bKill;
    } kEnds[] = {{"stopped", false}, {"killed", true}};
    {
        CClient client;
        Connect(client);
        bool bStarted = false;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::StartBackup, CBackupFilter(), bStarted));
        ASSERT_EQ(OPERATION_FINISHED, client.WaitForOperationEnd());
        // The counts come with the worker's last steps, after the state.
        ASSERT_TRUE(WaitFor([&] { return client.Status().dIdenticalRatio == 1.0; }, OPERATION_TIMEOUT_MS));
    }
    for (const auto& end : kEnds)
    {
        SCOPED_TRACE(end.pszName);
        if (end.bKill)
            m_engine.Kill();
        else
            ASSERT_TRUE(RunVkStop());
        ASSERT_TRUE(WaitFor([] { return FindEngineWindow() == nullptr; }, END_TIMEOUT_MS));
        ASSERT_TRUE(m_engine.Start());
        COperationStatus status;
        {
            CClient client;
            Connect(client);
            status = client.Status();
        }
        EXPECT_EQ(1.0, status.dIdenticalRatio) << "the engine's own status";
        StartVk();
        COperationStatus shown = status;
        shown.dIdenticalRatio = 1.0;
        EXPECT_TRUE(WaitForSummaryPad(m_hTasks, m_props, shown, "vk_main_view_expected_identical_files"))
            << "the summary pad does not show all files identical";
        EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, std::string("vk_main_view_identical_after_engine_") +
                                                              end.pszName)
                         .empty());
        EXPECT_EQ(0u, CloseVk());
    }
}

// The engine killed in the middle of a backup: while vk waits for it in "Connection Closed", the
// pads and the title no longer say that the backup runs; once the engine is back, its status and
// log say that the backup was cut off.
TEST_F(VkMainViewLongBackup, ABackupCutOffByTheEnginesEndIsShownAsCutOff)
{
    StartVk();
    const HWND hPoller = FindStatusPoller(Pid());
    ASSERT_NE(nullptr, hPoller);
    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileBackup));
    ASSERT_TRUE(WaitForTheStuckBackup());

    m_engine.Kill();
    HWND hClosed = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (hClosed = FindWindowOf(Pid(), "#32770", "Connection Closed")) != nullptr; },
                        START_TIMEOUT_MS));
    EXPECT_TRUE(WaitForTitle("Vaultkeep")) << CWindowDriver::ReadText(m_hFrame);
    EXPECT_TRUE(CWindowDriver::WaitForText(::GetDlgItem(hPoller, IDC_STATE_TEXT), "Error", OPERATION_TIMEOUT_MS));
    EXPECT_TRUE(CWindowDriver::WaitForText(::GetDlgItem(hPoller, IDC_STATUS_TEXT),
                                           "The engine ended while the operation ran.", OPERATION_TIMEOUT_MS));
    // The status bar and the commands say the same as the pads: no engine is there to be ready,
    // or to refresh the set.
    EXPECT_TRUE(CWindowDriver::WaitForText([&] { return CWindowDriver::ReadStatusPane(m_hStatusBar, 0); },
                                           "No connection to the backup engine", OPERATION_TIMEOUT_MS));
    EXPECT_TRUE(CWindowDriver::WaitForText([&] { return StatePane(); }, "State: Error", OPERATION_TIMEOUT_MS));
    EXPECT_TRUE(WaitFor([&] { return !IsToolEnabled(ID_VIEW_REFRESH); }, OPERATION_TIMEOUT_MS)) << "Refresh stayed lit";
    // The set view, left without rows by an engine that lists nothing, says why where they were.
    const HWND hList = FindChildOfClass(m_hFrame, WC_LISTVIEWA);
    ASSERT_NE(nullptr, hList);
    EXPECT_TRUE(WaitFor([&] { return ::SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0) == 0; }, OPERATION_TIMEOUT_MS));
    RECT rcRows = {};
    ::GetClientRect(hList, &rcRows);
    RECT rcHeader = {};
    ::GetClientRect((HWND)::SendMessageA(hList, LVM_GETHEADER, 0, 0), &rcHeader);
    // The band of the first rows, with the "Connection Closed" box moved below the frame: what the
    // band shows is the set view's own, never the box's text.
    rcRows.top = rcHeader.bottom;
    rcRows.bottom = std::min(rcRows.bottom, rcRows.top + 48);
    ASSERT_TRUE(MoveBelow(hClosed, m_hFrame));
    RECT rcBand = rcRows;
    ::MapWindowPoints(hList, nullptr, reinterpret_cast<POINT*>(&rcBand), 2);
    RECT rcBox = {};
    RECT rcCovered = {};
    ASSERT_TRUE(::GetWindowRect(hClosed, &rcBox));
    ASSERT_FALSE(::IntersectRect(&rcCovered, &rcBand, &rcBox)) << "the box still covers the set view";
    EXPECT_TRUE(
        WaitFor([&] { return CountMarkedRows(CaptureClientPart(hList, rcRows), rcRows.right - rcRows.left) > 4; },
                START_TIMEOUT_MS))
        << "the emptied set view does not say why";
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_engine_lost_in_backup").empty());
    COperationStatus lost;
    lost.nState = OPERATION_ERROR;
    lost.strStatus = "The engine ended while the operation ran.";
    EXPECT_EQ("", FindBlankPads(m_hTasks, m_props, lost)) << "blank in vk_main_view_engine_lost_in_backup";
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_engine_lost_in_backup").empty());

    ASSERT_TRUE(m_engine.Start());
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hClosed) || !::IsWindowVisible(hClosed); }, START_TIMEOUT_MS));
    EXPECT_TRUE(CWindowDriver::WaitForText(::GetDlgItem(hPoller, IDC_STATUS_TEXT),
                                           "The backup was cut off: the engine ended while it ran.",
                                           OPERATION_TIMEOUT_MS));
    EXPECT_TRUE(CWindowDriver::WaitForText(::GetDlgItem(hPoller, IDC_STATE_TEXT), "Error", OPERATION_TIMEOUT_MS));
    EXPECT_TRUE(WaitForLog("The backup was cut off")) << ReadLongText(m_hLog);
    // The log ends as the pad does: with the cut-off backup, after the refresh that checked it.
    EXPECT_TRUE(WaitFor(
        [&] {
        const std::string strLog = ReadLongText(m_hLog);
        const size_t nRefreshEnd = strLog.rfind("Refresh finished");
        return nRefreshEnd != std::string::npos &&
               strLog.find("The backup was cut off", nRefreshEnd) != std::string::npos;
        },
        OPERATION_TIMEOUT_MS))
        << ReadLongText(m_hLog);
    EXPECT_TRUE(WaitForIdleCommands());
    EXPECT_TRUE(IsToolEnabled(ID_VIEW_REFRESH));
    EXPECT_TRUE(
        WaitFor([&] { return CWindowDriver::ReadStatusPane(m_hStatusBar, 0) == "Ready"; }, OPERATION_TIMEOUT_MS))
        << CWindowDriver::ReadStatusPane(m_hStatusBar, 0);
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_backup_cut_off").empty());
    EXPECT_EQ(0u, CloseVk());
}

// The log pane as a backup of many long lines leaves it, and as it shows the lines that came while
// it was collapsed: what the display shows is what the pane draws anew (no old lines where its
// scroll bars came, no thumb left where it was), and the newest line shows whole from its time on.
TEST_F(VkMainViewLongNames, TheLogPaneShowsTheLinesThatCameAndNothingOfEarlierOnes)
{
    StartVk();
    BackUp();
    EXPECT_EQ("", PictureColours::FindStalePaint(m_hLog, "vk_main_view_log_after_long_backup_stale"));
    EXPECT_EQ("", FindNewestLineOutOfView());
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_log_after_long_backup").empty());

    // Collapsed while a backup logs, then expanded again.
    ASSERT_TRUE(ClickLogCaption());
    ASSERT_FALSE(IsLogPaneExpanded());
    EXPECT_FALSE(CWindowDriver::IsVisible(m_hLog));
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_log_collapsed").empty());
    for (int nFile = 0; nFile < kLongNames; ++nFile)
        m_scratch.File(LongName(nFile), "changed " + std::to_string(nFile));
    BackUp();
    ASSERT_TRUE(ClickLogCaption());
    ASSERT_TRUE(IsLogPaneExpanded());
    ASSERT_TRUE(WaitFor([&] { return CWindowDriver::IsVisible(m_hLog); }, START_TIMEOUT_MS));
    EXPECT_EQ("", PictureColours::FindStalePaint(m_hLog, "vk_main_view_log_expanded_again_stale"));
    EXPECT_EQ("", FindNewestLineOutOfView());
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_log_expanded_again").empty());
    EXPECT_EQ(0u, CloseVk());

    // Started again on that long log: the pane shows its last screen first and puts the older
    // lines in above it, the thumb staying with the newest lines at the bottom.
    StartVk();
    ASSERT_TRUE(IsLogPaneExpanded()) << "vk did not keep the pane as it was left";
    ASSERT_TRUE(WaitForLogPaneToCatchUp()) << "the older lines did not come: " << FindLogPaneDifference() << " ("
                                           << ReadWholeFile(GetLogFilePath()).size() << " bytes)";
    EXPECT_EQ("", PictureColours::FindStalePaint(m_hLog, "vk_main_view_log_long_at_start_stale"));
    EXPECT_EQ("", FindNewestLineOutOfView());
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_log_long_at_start").empty());
    EXPECT_EQ(0u, CloseVk());
}

// A file that never reached the destination (its place there is taken), then deleted by the
// user: vk's Refresh finds nothing missing. The set's root shows Backed Up, the log says all
// files are identical, and the summary pad counts every file of the set identical.
TEST_F(VkMainView, AFileNeverStoredAndThenDeletedIsNotShownMissingLocally)
{
    const std::string strFile = "data\\part0\\never stored.txt";
    m_scratch.File(strFile, "This file never reaches the destination.");
    m_scratch.File("store\\" + strFile + "\\in the way.txt", "x");
    {
        CClient client;
        Connect(client);
        bool bStarted = false;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::StartBackup, CBackupFilter(), bStarted));
        ASSERT_TRUE(WaitFor([&] { return client.Status().nState == OPERATION_ERROR; }, OPERATION_TIMEOUT_MS))
            << client.Status().strStatus;
    }
    ASSERT_TRUE(::DeleteFileA(m_scratch.Path(strFile).c_str()));
    StartVk();
    const HWND hList = FindChildOfClass(m_hFrame, WC_LISTVIEWA);
    ASSERT_NE(nullptr, hList);
    ASSERT_TRUE(ClearLog());
    ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kViewRefresh));
    ASSERT_TRUE(WaitForLog("Refresh finished")) << ReadLongText(m_hLog);
    ASSERT_TRUE(WaitForIdleCommands());
    const std::string strLog = ReadLongText(m_hLog);
    EXPECT_EQ(std::string::npos, strLog.find("locally missing")) << strLog;
    EXPECT_NE(std::string::npos, strLog.find("All files are identical.")) << strLog;

    CClient client;
    Connect(client);
    COperationStatus status;
    ASSERT_TRUE(WaitFor([&] { return IsIdleOperationState((status = client.Status()).nState); }, OPERATION_TIMEOUT_MS));
    EXPECT_TRUE(WaitFor([&] { return CWindowDriver::ReadListItems(hList, 1) == std::vector<std::string>{"Backed Up"}; },
                        START_TIMEOUT_MS))
        << ::testing::PrintToString(CWindowDriver::ReadListItems(hList, 1));
    COperationStatus shown = status;
    shown.dIdenticalRatio = 1.0;
    EXPECT_TRUE(WaitForSummaryPad(m_hTasks, m_props, shown, "vk_main_view_expected_nothing_missing"))
        << "the summary pad does not count every file identical";
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_main_view_deleted_file_never_stored").empty());
    EXPECT_EQ(0u, CloseVk());
}

// The pad check looks at the display as it stands: a pad whose body was wiped and never drawn
// again (a change that nothing redrew) is found blank, though the panel would draw it whole if
// asked to paint. The same pads drawn whole pass.
TEST(VkMainViewPadCheck, APadThatNothingRedrewIsFoundBlank)
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = "C:\\backups\\store\\";
    COperationStatus status;
    // The size of vk's panel comes from a window of that size; the pads lie over it on the display.
    CWnd pattern;
    ASSERT_TRUE(pattern.CreateEx(0, RegisterWindowClass(0), "pattern", WS_POPUP, CRect(40, 40, 280, 600), nullptr, 0));
    CLocalPads shown;
    ASSERT_TRUE(shown.Create(pattern.m_hWnd, props, status, true));
    const HWND hPanel = shown.Panel().m_hWnd;
    EXPECT_EQ("", FindBlankPads(hPanel, props, status));

    const TaskGroup& group = shown.Panel().GetGroups().front();
    const RECT rcBody = {group.rcGroup.left + 1, group.rcHeader.bottom, group.rcGroup.right - 1,
                         group.rcGroup.bottom - 1};
    HDC hDC = ::GetDC(hPanel);
    const COLORREF crBack = ::GetPixel(hDC, rcBody.left + 1, rcBody.bottom - 2);
    HBRUSH hBack = ::CreateSolidBrush(crBack);
    ::FillRect(hDC, &rcBody, hBack);
    ::DeleteObject(hBack);
    ::ReleaseDC(hPanel, hDC);
    EXPECT_FALSE(CWindowDriver::SavePicture(shown.Host(), "vk_pads_one_left_blank_as_shown").empty());
    EXPECT_EQ(std::string(group.strCaption.GetString()) + " (0 rows)", FindBlankPads(hPanel, props, status));
    pattern.DestroyWindow();
}
