// A user's first start: the first-install page opens once (a recording stand-in is the prefix's
// browser); vk.exe, with no engine running, starts the engine beside it, whose tray icon shows the
// idle engine's picture; the new-set wizard makes the first set, and the tray shows the engine
// busy while the first backup runs and idle again after it.
#include "NewSetWizardDriver.h"
#include "PictureColours.h"
#include "ProductScene.h"
#include "tests/gui/wizard/QuietFolder.h"

#include "TrayPicture.h"

#include "engine/vke/EngineResource.h"
#include "gui/app/MainFrameIds.h"

using namespace ProductTest;

namespace
{
const char* const kPage = "http://www.example.com/firstinstall.shtml";

class ProductFirstStart : public CProductScene
{
protected:
    ProductFirstStart()
        : m_http(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", nullptr),
          m_installedFlag(HKEY_CURRENT_USER, "SOFTWARE\\Halvorix\\Vaultkeep", "installed")
    {
    }

    void SetUp() override
    {
        CProductScene::SetUp();
        ASSERT_TRUE(::CopyFileA((ChannelTest::BinFolder() + "CommandRecorder.exe").c_str(), Browser().c_str(), FALSE));
        m_http.SetText("\"" + Browser() + "\" \"%1\"");
        m_installedFlag.Remove();
    }

    std::string Browser() const { return m_installed / "browser.exe"; }
    // Whether the tray shows one of the engine's two pictures of a state.
    bool TrayShows(HWND hTray, int nXPIcon, int nClassicIcon) const
    {
        const std::vector<IconPixel> xp = ReadEngineIcon(Program("vke.exe"), nXPIcon);
        const std::vector<IconPixel> classic = ReadEngineIcon(Program("vke.exe"), nClassicIcon);
        EXPECT_GT(xp.size(), 50u);
        EXPECT_GT(classic.size(), 50u);
        return TrayShowsAnyOf(hTray, {xp, classic});
    }
    DWORD RunFirstRun() const { return RunProgramToEnd("\"" + Program("vkfirstrun.exe") + "\""); }

    CSavedRegistryValue m_http;
    CSavedRegistryValue m_installedFlag;
};
}   // namespace

TEST_F(ProductFirstStart, TheInstallPageOpensOnceVkStartsTheEngineAndTheWizardsFirstSetIsBackedUp)
{
    EXPECT_EQ(0u, RunFirstRun());
    EXPECT_EQ(0u, RunFirstRun());
    // A run after the flag was removed opens the page again: once its address is recorded, a
    // second page of the runs before would have been recorded as well.
    m_installedFlag.Remove();
    EXPECT_EQ(0u, RunFirstRun());
    ASSERT_TRUE(WaitForRecordedCommands(Browser(), 2));
    const std::vector<std::string> opened = ReadRecordedCommands(Browser());
    ASSERT_EQ(2u, opened.size());
    for (const std::string& strOpened : opened)
        EXPECT_EQ(0u, strOpened.find("\"" + Browser() + "\" \"" + kPage)) << strOpened;

    // Enough files for a backup that outlasts the tray's one-second look at the engine, where the
    // folder browser's selection stays where it is put.
    CQuietFolder user("vk_firstset_");
    for (int nFile = 0; nFile < 3000; ++nFile)
        user.File("data\\part" + std::to_string(nFile % 10) + "\\file" + std::to_string(nFile) + ".txt",
                  PatternBytes(300 + nFile % 700, (unsigned)nFile));
    user.File("notes.txt", "the user's own notes");
    m_installed.Folder("backups");

    ASSERT_EQ(nullptr, FindEngineWindow());
    StartVk();
    ASSERT_TRUE(WaitFor([] { return FindEngineWindow() != nullptr; }, START_TIMEOUT_MS));
    Driver::SaveScreenshot(m_hFrame, "vk_first_start");

    // Without a desktop, wine shows the tray's icons in a window of their own; the engine's
    // idle picture is there.
    const HWND hTray = RaiseTrayWindow();
    ASSERT_NE(nullptr, hTray);
    EXPECT_TRUE(Driver::WaitFor([&] { return TrayShows(hTray, IDI_TRAY_IDLE_XP, IDI_TRAY_IDLE_CLASSIC); }));
    Driver::SaveScreenshot(hTray, "tray_engine_idle");

    // The wizard vk opened for the empty set makes the first set; its first backup shows in the
    // tray as the engine's busy picture, then the idle one again.
    NewSetWizard::CDriver wizard(::GetProcessId(m_vk.Process()));
    ASSERT_TRUE(wizard.MakeSet({user / "data", user / "notes.txt", m_installed / "backups\\"}));
    HWND hFrame = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] { return (hFrame = FindWindowOf(::GetProcessId(m_vk.Process()), nullptr, "Vaultkeep")) != nullptr; },
        START_TIMEOUT_MS));
    const HWND hToolBar = Driver::FindChild(hFrame, TOOLBARCLASSNAMEA, nullptr);
    const HWND hLog = Driver::FindChild(hFrame, "RICHEDIT", nullptr);
    ASSERT_TRUE(hToolBar && hLog);
    const UINT kBackup = ID_FILE_BACKUP;
    // The engine compares the new set with its record first, as the log shows; Backup, enabled
    // until vk's next poll sees that refresh, would be refused meanwhile as the engine is busy.
    ASSERT_TRUE(WaitFor([&] { return Driver::ReadText(hLog).find("Refresh finished") != std::string::npos; },
                        OPERATION_TIMEOUT_MS))
        << Driver::ReadText(hLog);
    ASSERT_TRUE(WaitFor([&] { return (Driver::ReadToolbarButtonState(hToolBar, kBackup) & TBSTATE_ENABLED) != 0; },
                        OPERATION_TIMEOUT_MS));
    ASSERT_TRUE(Driver::ClickToolbarButton(hToolBar, kBackup));
    // A box of vk's (a start the engine refused) would wait for an answer: the test says what it reads.
    HWND hBox = nullptr;
    const bool bStarted = Driver::WaitFor(
        [&] {
        hBox = FindWindowOf(::GetProcessId(m_vk.Process()), "#32770", "Vaultkeep");
        return hBox != nullptr || TrayShows(hTray, IDI_TRAY_BUSY_XP, IDI_TRAY_BUSY_CLASSIC);
        },
        OPERATION_TIMEOUT_MS);
    if (!bStarted)
        Driver::SaveScreenshot(hFrame, "vk_first_backup_not_started");
    EXPECT_TRUE(bStarted) << "Backup's button state " << Driver::ReadToolbarButtonState(hToolBar, kBackup);
    if (hBox != nullptr)
        Driver::SaveScreenshot(hBox, "vk_first_backup_box");
    ASSERT_EQ(nullptr, hBox) << ::testing::PrintToString(Driver::ReadChildTexts(hBox));
    Driver::SaveScreenshot(hTray, "tray_engine_busy");
    ASSERT_TRUE(WaitFor([&] { return Driver::ReadText(hLog).find("Backup Finished.") != std::string::npos; },
                        OPERATION_TIMEOUT_MS))
        << Driver::ReadText(hLog);
    EXPECT_TRUE(
        Driver::WaitFor([&] { return TrayShows(hTray, IDI_TRAY_IDLE_XP, IDI_TRAY_IDLE_CLASSIC); }, START_TIMEOUT_MS));
    Driver::SaveScreenshot(hTray, "tray_engine_idle_after_backup");
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(hFrame)) << "unpainted in vk_first_backup";
    Driver::SaveScreenshot(hFrame, "vk_first_backup");
    const FileTree stored = ReadTree(m_installed / "backups\\");
    EXPECT_EQ(3001, std::count_if(stored.begin(), stored.end(), [](const FileTree::value_type& file) {
                  return file.first.size() > 4 && file.first.compare(file.first.size() - 4, 4, ".txt") == 0;
              }));
}

// Wine's notification-area window has a close box (wine frames it itself on a display without a
// window manager). Closed, it hides every icon in it for the rest of wine's session: the engine,
// still running, shows it again with its icon and so keeps its menu within reach.
TEST_F(ProductFirstStart, TheEnginesIconComesBackWhenTheNotificationWindowIsClosed)
{
    StartEngine({});
    const HWND hTray = RaiseTrayWindow();
    ASSERT_NE(nullptr, hTray);
    ASSERT_TRUE(Driver::WaitFor([&] { return TrayShows(hTray, IDI_TRAY_IDLE_XP, IDI_TRAY_IDLE_CLASSIC); }));
    for (int nRound = 1; nRound <= 2; ++nRound)
    {
        SCOPED_TRACE(nRound);
        // What the close box sends.
        ::SendMessageA(hTray, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(Driver::WaitFor([&] {
            return ::IsWindowVisible(hTray) && TrayShows(hTray, IDI_TRAY_IDLE_XP, IDI_TRAY_IDLE_CLASSIC);
        })) << "the notification window stayed hidden";
    }
    Driver::SaveScreenshot(hTray, "tray_engine_idle_after_close");
    // The window stays closed for the rest of wine's session: an engine that starts later adds its
    // icon to it hidden, and shows it.
    RunVkStop();
    ASSERT_TRUE(WaitFor([] { return FindEngineWindow() == nullptr; }, END_TIMEOUT_MS));
    StartEngine({});
    const HWND hLater = RaiseTrayWindow();
    ASSERT_NE(nullptr, hLater) << "the notification window stayed hidden for the engine started after its close";
    EXPECT_TRUE(Driver::WaitFor([&] { return TrayShows(hLater, IDI_TRAY_IDLE_XP, IDI_TRAY_IDLE_CLASSIC); }));
}
