// A user's first start: the first-install page opens once (a recording stand-in is the prefix's
// browser), and vk.exe, with no engine running, starts the engine beside it, whose tray icon
// shows the idle engine's picture.
#include "ProductScene.h"

#include "TrayPicture.h"

#include "engine/vke/EngineResource.h"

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
    DWORD RunFirstRun() const { return RunProgramToEnd("\"" + Program("vkfirstrun.exe") + "\""); }

    CSavedRegistryValue m_http;
    CSavedRegistryValue m_installedFlag;
};
}   // namespace

TEST_F(ProductFirstStart, TheInstallPageOpensOnceAndVkStartsTheEngineBesideIt)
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

    ASSERT_EQ(nullptr, FindEngineWindow());
    StartVk();
    ASSERT_TRUE(WaitFor([] { return FindEngineWindow() != nullptr; }, START_TIMEOUT_MS));
    Driver::SaveScreenshot(m_hFrame, "vk_first_start");

    // Without a desktop, wine shows the tray's icons in a window of their own; the engine's
    // idle picture is there.
    const HWND hTray = RaiseTrayWindow();
    ASSERT_NE(nullptr, hTray);
    const std::vector<IconPixel> idleXP = ReadEngineIcon(Program("vke.exe"), IDI_TRAY_IDLE_XP);
    const std::vector<IconPixel> idleClassic = ReadEngineIcon(Program("vke.exe"), IDI_TRAY_IDLE_CLASSIC);
    ASSERT_GT(idleXP.size(), 50u);
    ASSERT_GT(idleClassic.size(), 50u);
    EXPECT_TRUE(Driver::WaitFor([&] { return TrayShowsAnyOf(hTray, {idleXP, idleClassic}); }));
    Driver::SaveScreenshot(hTray, "tray_engine_idle");
}
