// A scheduled backup fires while vk shows its main view: the engine starts it by itself, and vk,
// which asked for nothing, follows it - the busy state in the title, the status bar, the
// toolbar and the status poller's progress, the engine's busy picture in the tray, the log pane
// with the backup's lines while it runs, never behind the file the status names, and "Backup
// Finished." at its end - and the set view's state of the root turns "Backed Up".
#include "PictureColours.h"
#include "ProductScene.h"
#include "TrayPicture.h"

#include "ScheduleTimes.h"
#include "engine/vke/EngineResource.h"
#include "foundation/OperationStatus.h"
#include "gui/app/MainFrameIds.h"
#include "gui/app/OperationStatusDlgIds.h"
#include "gui/app/OperationStatusPoller.h"

#include <commctrl.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

using namespace ProductTest;

namespace
{
// The least time between setting the schedule and its firing, for vk to start and show the set.
const int kLeadSeconds = 10;
// A backup that lasts a few of the tray's one-second updates, also when vk's answers to the test
// come slowly on a loaded machine.
const int kFiles = 3000;
const UINT kFileStop = ID_FILE_STOP;
const int kSetListId = 1234;

// The root's state in the set view's top level, or "<none>".
std::string RootState(HWND hList)
{
    const std::vector<std::string> states = Driver::ReadListItems(hList, 1);
    return states.size() == 1 ? states[0] : "<none>";
}

// What vk showed while the scheduled backup ran.
struct Seen
{
    bool bBusyTitle = false;
    bool bBusyState = false;
    bool bStopEnabled = false;
    bool bTrayBusy = false;
    // The log pane showed lines of the backup while it ran. The pane keeps only the newest lines,
    // and a backup of many files may push its start out before vk looks again.
    bool bLogMovedWhileBusy = false;
    // vk's title when the log pane first showed lines of the backup.
    std::string strLogMovedUnder;
    int nMostProgress = 0;
    // The first look at which vk named a file that its log did not show yet: the status it showed
    // and the last upload of its log then.
    std::string strStatusAheadOfLog;
};

const char kUploading[] = "Uploading file: ";

// The place in the backup's order (the folder's number, then the file's) of the last file that a
// text names as uploading; -1 when it names none.
int LastUploadOrder(const std::string& strText)
{
    const size_t nAt = strText.rfind(kUploading);
    if (nAt == std::string::npos)
        return -1;
    const std::string strLine = strText.substr(nAt, strText.find_first_of("\r\n", nAt) - nAt);
    const size_t nPart = strLine.rfind("part");
    const size_t nFile = strLine.rfind("file");
    if (nPart == std::string::npos || nFile == std::string::npos || nFile < nPart)
        return -1;
    return std::atoi(strLine.c_str() + nPart + 4) * 100000 + std::atoi(strLine.c_str() + nFile + 4);
}

// The last line of a text that names an upload.
std::string LastUploadLine(const std::string& strText)
{
    const size_t nAt = strText.rfind(kUploading);
    return nAt == std::string::npos ? std::string("<none>")
                                    : strText.substr(nAt, strText.find_first_of("\r\n", nAt) - nAt);
}

// A control of vk's hidden status poller: a dialog of its own, never shown, whose controls hold
// the status that the pads, the title and the log's caption show.
HWND FindPollerControl(DWORD dwProcess, int nId)
{
    const HWND hPoller = FindTopWindowOf(dwProcess, [](HWND hWnd) {
        return Driver::ReadClassName(hWnd) == "#32770" && ::GetDlgItem(hWnd, IDC_OVERALL_PROGRESS) != nullptr;
    });
    return hPoller != nullptr ? ::GetDlgItem(hPoller, nId) : nullptr;
}

// Looks at the tray on a thread of its own until it shows one of the pictures or the watch ends.
// The engine changes its tray picture at its one-second ticks, so a short backup shows its busy
// picture for a tick or two; a look between the slow reads and pictures of vk would miss it.
class CTrayWatch
{
public:
    CTrayWatch(HWND hTray, const std::vector<std::vector<IconPixel>>& icons)
        : m_thread([this, hTray, icons] {
              Driver::WaitFor([&] { return m_bEnd || (m_bSeen = TrayShowsAnyOf(hTray, icons)); }, OPERATION_TIMEOUT_MS);
          })
    {
    }
    ~CTrayWatch() { End(); }
    // Whether the tray showed one of the pictures; the watch ends first.
    bool End()
    {
        m_bEnd = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_bSeen;
    }

private:
    std::atomic<bool> m_bEnd{false};
    std::atomic<bool> m_bSeen{false};
    std::thread m_thread;
};

class ProductSchedule : public CProductScene
{
protected:
    static HWND ListOf(HWND hFrame) { return Driver::FindChildById(hFrame, kSetListId); }
    DWORD VkId() const { return ::GetProcessId(m_vk.Process()); }

    void SetUp() override
    {
        CProductScene::SetUp();
        if (HasFatalFailure())
            return;
        for (int nFile = 0; nFile < kFiles; ++nFile)
        {
            char szName[64];
            std::snprintf(szName, sizeof(szName), "data\\part%d\\file%04d.txt", nFile % 4, nFile);
            m_installed.File(szName, PatternBytes(100 + (size_t)(nFile % 40) * 10, (unsigned)nFile));
        }
        StartEngine({m_installed / "data\\"});
        if (HasFatalFailure())
            return;
        // The schedule's lead: a few times what vk takes to show the set on this machine now.
        const DWORD dwStart = ::GetTickCount();
        StartVk();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WaitFor([&] { return Driver::ReadListItems(ListOf(m_hFrame), 0).size() == 1; }, START_TIMEOUT_MS));
        const int nLead = std::max(kLeadSeconds, (int)(3 * (::GetTickCount() - dwStart) / 1000) + 5);
        ::PostMessageA(m_hFrame, WM_CLOSE, 0, 0);
        ASSERT_EQ(0u, m_vk.Wait(END_TIMEOUT_MS));
        {
            CClient client;
            ASSERT_EQ(ERR_OK, client.Connect());
            m_set.schedule.bEnabled = true;
            m_set.schedule.schedule.nType = ScheduleInfo::Once;
            m_set.schedule.schedule.stStart = UtcSecondsFromNow(nLead);
            ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, m_set));
        }
        StartVk();
        if (HasFatalFailure())
            return;
        Driver::WaitForPainted(m_hFrame);
        m_hList = ListOf(m_hFrame);
        m_hLog = Driver::FindChild(m_hFrame, "RICHEDIT", nullptr);
        m_hToolBar = Driver::FindChild(m_hFrame, TOOLBARCLASSNAMEA, nullptr);
        m_hStatusBar = Driver::FindChild(m_hFrame, STATUSCLASSNAMEA, nullptr);
        m_hProgress = FindPollerControl(VkId(), IDC_OVERALL_PROGRESS);
        m_hStatusText = FindPollerControl(VkId(), IDC_STATUS_TEXT);
        for (HWND hWnd : {m_hList, m_hLog, m_hToolBar, m_hStatusBar, m_hProgress, m_hStatusText})
            ASSERT_NE(nullptr, hWnd);
        m_hTray = RaiseTrayWindow();
        ASSERT_NE(nullptr, m_hTray);
    }

    // Looks at vk and the tray until the log says the backup finished.
    bool WatchTheBackup(Seen& seen)
    {
        const std::string strBusyTitle = std::string(GetOperationStateText(OPERATION_BACKUP)) + " - Vaultkeep";
        const std::vector<std::vector<IconPixel>> busy = {ReadEngineIcon(Program("vke.exe"), IDI_TRAY_BUSY_XP),
                                                          ReadEngineIcon(Program("vke.exe"), IDI_TRAY_BUSY_CLASSIC)};
        const std::string strLogBefore = Driver::ReadText(m_hLog);
        bool bPictured = false;
        CTrayWatch trayBusy(m_hTray, busy);
        const bool bEnded = WaitFor(
            [&] {
            const bool bBusy = Driver::ReadText(m_hFrame) == strBusyTitle;
            // The status first: the log read after it shows at least the file it names.
            const std::string strStatus = Driver::ReadText(m_hStatusText);
            const std::string strLog = Driver::ReadText(m_hLog);
            if (seen.strStatusAheadOfLog.empty() && LastUploadOrder(strStatus) > LastUploadOrder(strLog))
                seen.strStatusAheadOfLog =
                    "\"" + strStatus + "\" while the log was at \"" + LastUploadLine(strLog) + "\"";
            seen.bBusyTitle |= bBusy;
            seen.bBusyState |= Driver::ReadStatusPane(m_hStatusBar, 1) ==
                               std::string("State: ") + GetOperationStateText(OPERATION_BACKUP);
            seen.bStopEnabled |= (Driver::ReadToolbarButtonState(m_hToolBar, kFileStop) & TBSTATE_ENABLED) != 0;
            seen.bLogMovedWhileBusy |= bBusy && strLog != strLogBefore;
            if (seen.strLogMovedUnder.empty() && strLog != strLogBefore)
                seen.strLogMovedUnder = Driver::ReadText(m_hFrame);
            seen.nMostProgress = std::max(seen.nMostProgress, (int)::SendMessageA(m_hProgress, PBM_GETPOS, 0, 0));
            // A picture waits for vk to finish painting, which on a loaded machine can outlast the
            // backup: it is taken once the busy signs that matter have been seen.
            if (bBusy && !bPictured && seen.nMostProgress > 0 && seen.bBusyState && seen.bLogMovedWhileBusy)
            {
                Driver::SaveScreenshot(m_hFrame, "vk_main_view_scheduled_backup_running");
                Driver::SaveScreenshot(m_hTray, "tray_engine_busy");
                bPictured = true;
            }
            return strLog.find("Backup Finished.") != std::string::npos;
            },
            OPERATION_TIMEOUT_MS);
        seen.bTrayBusy = trayBusy.End();
        return bEnded;
    }

    HWND m_hList = nullptr;
    HWND m_hLog = nullptr;
    HWND m_hToolBar = nullptr;
    HWND m_hStatusBar = nullptr;
    HWND m_hProgress = nullptr;
    HWND m_hStatusText = nullptr;
    HWND m_hTray = nullptr;
};
}   // namespace

TEST_F(ProductSchedule, AScheduledBackupShowsInTheMainViewTheLogTheSetViewAndTheTray)
{
    ASSERT_TRUE(WaitFor([&] { return Driver::ReadListItems(m_hList, 0).size() == 1; }, START_TIMEOUT_MS));
    const std::string strBefore = RootState(m_hList);
    EXPECT_NE("Backed Up", strBefore);
    EXPECT_EQ("Vaultkeep", Driver::ReadText(m_hFrame)) << "vk took longer to start than the schedule's lead";
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(m_hFrame)) << "unpainted in vk_main_view_before_scheduled_backup";
    Driver::SaveScreenshot(m_hFrame, "vk_main_view_before_scheduled_backup");

    Seen seen;
    ASSERT_TRUE(WatchTheBackup(seen)) << Driver::ReadText(m_hLog);
    EXPECT_TRUE(seen.bBusyTitle);
    EXPECT_TRUE(seen.bBusyState);
    EXPECT_TRUE(seen.bStopEnabled);
    EXPECT_TRUE(seen.bLogMovedWhileBusy) << "the log pane followed the backup; its lines showed under the title \""
                                         << seen.strLogMovedUnder << "\"";
    EXPECT_GT(seen.nMostProgress, 0);
    EXPECT_TRUE(seen.bTrayBusy);
    // One story: the status never names a file that the log does not show yet.
    EXPECT_EQ("", seen.strStatusAheadOfLog) << "vk showed the status";

    EXPECT_TRUE(WaitFor([&] { return RootState(m_hList) == "Backed Up"; }, OPERATION_TIMEOUT_MS))
        << strBefore << " -> " << RootState(m_hList);
    EXPECT_TRUE(WaitFor([&] { return Driver::ReadText(m_hFrame) == "Vaultkeep"; }, OPERATION_TIMEOUT_MS));
    // The engine looks at the set again after the backup before it is finished.
    const std::string strFinished = std::string("State: ") + GetOperationStateText(OPERATION_FINISHED);
    EXPECT_TRUE(WaitFor([&] { return Driver::ReadStatusPane(m_hStatusBar, 1) == strFinished; }, OPERATION_TIMEOUT_MS))
        << Driver::ReadStatusPane(m_hStatusBar, 1);
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(m_hFrame)) << "unpainted in vk_main_view_after_scheduled_backup";
    Driver::SaveScreenshot(m_hFrame, "vk_main_view_after_scheduled_backup");

    // The destination holds every file of the set.
    const FileTree source = ReadTree(m_installed / "data\\");
    const FileTree stored = ReadTree(m_installed / "dest\\");
    size_t nCopies = 0;
    for (const auto& copy : stored)
        for (const char* pszPart : {"part0\\", "part1\\", "part2\\", "part3\\"})
        {
            const size_t nAt = copy.first.find(pszPart);
            if (nAt != std::string::npos)
            {
                const auto it = source.find(copy.first.substr(nAt));
                nCopies += it != source.end() && it->second == copy.second;
            }
        }
    EXPECT_EQ(source.size(), nCopies);
}
