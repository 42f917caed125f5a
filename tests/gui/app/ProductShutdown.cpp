// The engine shut down while vk is open: from the tray menu, by vkstop and by the end of the
// session, with the main window alone and with the Properties sheet or the new-set wizard open.
// vk ends its modal run and then itself without asking anything, nothing the open sheet held
// reaches the set, and the engine started again has the set, its settings file and its backups
// whole.
#include "ProductScene.h"

#include "engine/vke/EngineResource.h"
#include "foundation/AppPaths.h"
#include "gui/wizard/LanHostInfoDlgIds.h"
#include "model/RegistryValue.h"
#include "gui/app/MainFrameIds.h"

#include <commctrl.h>

using namespace ProductTest;

namespace
{
const UINT kFileProperties = ID_FILE_PROPERTIES;

enum class Shutdown
{
    TrayMenu,
    VkStop,
    EndOfSession,
};

// What vk shows when the engine goes.
enum class Open
{
    MainWindow,
    PropertiesSheet,
    NewSetWizard,
};

struct ShutdownCase
{
    const char* pszName;
    Shutdown way;
    Open open;
};

// Named in the test's name and in ctest's list.
void PrintTo(const ShutdownCase& shutdown, std::ostream* pOut)
{
    *pOut << shutdown.pszName;
}

// A visible dialog of the process: the modal sheet or wizard it runs.
HWND FindDialogOf(DWORD dwProcess)
{
    return FindTopWindowOf(
        dwProcess, [](HWND hWnd) { return ::IsWindowVisible(hWnd) && Driver::ReadClassName(hWnd) == "#32770"; });
}

class ProductShutdown : public CProductScene, public ::testing::WithParamInterface<ShutdownCase>
{
protected:
    void SetUp() override
    {
        CProductScene::SetUp();
        ForgetFrameSettings();
        if (HasFatalFailure())
            return;
        if (GetParam().open == Open::NewSetWizard)
        {
            // A destination and no roots: vk opens the new-set wizard before its main window.
            StartEngine({});
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(m_vk.Start(Program("vk.exe"), "", m_installed.Path()));
            ASSERT_TRUE(WaitFor([&] { return (m_hDialog = FindDialogOf(VkId())) != nullptr; }, START_TIMEOUT_MS));
        }
        else
        {
            StartEngineWithBackedUpSet();
            if (HasFatalFailure())
                return;
            StartVk();
            if (HasFatalFailure())
                return;
            m_hFrame = FindWindowOf(VkId(), nullptr, "Vaultkeep");
            ASSERT_NE(nullptr, m_hFrame);
            if (GetParam().open == Open::PropertiesSheet)
                OpenPropertiesWithAnotherDestination();
        }
        m_strSettingsFile = ReadWholeFile(GetDataFilePath());
        ASSERT_FALSE(m_strSettingsFile.empty());
    }
    void TearDown() override
    {
        CProductScene::TearDown();
        ForgetFrameSettings();
    }

    DWORD VkId() const { return ::GetProcessId(m_vk.Process()); }

    // The sheet open on its Where page with a folder typed that the set does not have: a vk that
    // took the sheet's content on its way out would send it.
    void OpenPropertiesWithAnotherDestination()
    {
        Driver::WaitForPainted(m_hFrame);
        // vk drops Properties until it has seen the engine idle, which its toolbar shows: asked
        // for then, the sheet comes once.
        const HWND hToolBar = Driver::FindChild(m_hFrame, TOOLBARCLASSNAMEA, nullptr);
        ASSERT_NE(nullptr, hToolBar);
        ASSERT_TRUE(
            WaitFor([&] { return (Driver::ReadToolbarButtonState(hToolBar, kFileProperties) & TBSTATE_ENABLED) != 0; },
                    START_TIMEOUT_MS))
            << "vk did not offer Properties";
        ::PostMessageA(m_hFrame, WM_COMMAND, kFileProperties, 0);
        ASSERT_TRUE(WaitFor([&] { return (m_hDialog = FindWindowOf(VkId(), nullptr, "Backup Properties")) != nullptr; },
                            START_TIMEOUT_MS))
            << "the Properties sheet did not show";
        ::SendMessageA(m_hDialog, PSM_SETCURSEL, 1, 0);
        HWND hEdit = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
            return (hEdit = Driver::FindChildById(m_hDialog, IDC_LAN_FOLDER)) != nullptr && ::IsWindowVisible(hEdit);
            },
            START_TIMEOUT_MS))
            << "the Where page's folder";
        ASSERT_NE("", Driver::ReadText(hEdit));
        ::SendMessageA(hEdit, WM_SETTEXT, 0, (LPARAM)(m_installed / "elsewhere\\").c_str());
        Driver::SaveScreenshot(m_hDialog, "vk_properties_before_engine_shutdown");
    }

    // The end of the session as Windows runs it: every top-level window is asked, then told,
    // and after the answers the processes may be ended at any moment.
    void EndSession()
    {
        std::vector<HWND> windows = {FindEngineWindow()};
        for (HWND hWnd : {m_hFrame, m_hDialog})
            if (hWnd != nullptr)
                windows.push_back(hWnd);
        for (HWND hWnd : windows)
        {
            DWORD_PTR nAnswer = 0;
            ASSERT_NE(0, ::SendMessageTimeoutA(hWnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK,
                                               START_TIMEOUT_MS, &nAnswer));
            EXPECT_EQ((DWORD_PTR)TRUE, nAnswer);
        }
        // The engine, told first, ends as it answers, and vk, left without it, ends its sheet and
        // itself: a window of vk may be gone before its turn comes, and that is its end.
        for (HWND hWnd : windows)
        {
            DWORD_PTR nAnswer = 0;
            if (::SendMessageTimeoutA(hWnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, END_TIMEOUT_MS,
                                      &nAnswer) == 0)
            {
                EXPECT_FALSE(::IsWindow(hWnd)) << "a window that is still there did not answer the end of the session";
            }
        }
    }

    std::string m_strSettingsFile;
    HWND m_hDialog = nullptr;
};
}   // namespace

TEST_P(ProductShutdown, VkEndsWithTheEngineAndTheSetIsWholeAtTheNextStart)
{
    const DWORD dwVk = VkId();
    switch (GetParam().way)
    {
    case Shutdown::TrayMenu:
        ASSERT_TRUE(::PostMessageA(FindEngineWindow(), WM_COMMAND, MAKEWPARAM(ID_TRAY_SHUTDOWN, 0), 0));
        break;
    case Shutdown::VkStop:
    {
        ChannelTest::CChildProcess vkstop;
        ASSERT_TRUE(vkstop.Start(Program("vkstop.exe"), ""));
        EXPECT_EQ(0u, vkstop.Wait(START_TIMEOUT_MS));
        break;
    }
    case Shutdown::EndOfSession: EndSession(); break;
    }
    if (GetParam().way == Shutdown::EndOfSession)
    {
        // The engine stopped while it answered; vk, left without it, ends its sheet and itself
        // before Windows would end it.
        if (GetParam().open != Open::MainWindow)
        {
            EXPECT_EQ(0u, m_vk.Wait(END_TIMEOUT_MS));
            EXPECT_FALSE(::IsWindow(m_hDialog));
        }
        // Windows may end both at once now.
        m_pEngine->Kill();
        m_vk.Kill();
    }
    else
    {
        // Both end by themselves, vk after its sheet; vk never asks for an engine that was shut
        // down on purpose.
        EXPECT_EQ(0u, m_pEngine->WaitForEnd());
        EXPECT_EQ(0u, m_vk.Wait(END_TIMEOUT_MS));
        EXPECT_EQ(nullptr, FindWindowOf(dwVk, "#32770", "Connection Closed"));
        EXPECT_FALSE(::IsWindow(m_hDialog));
    }
    EXPECT_EQ(nullptr, FindEngineWindow());
    // A frame that closed saved its settings once the sheet had gone.
    if (m_hFrame != nullptr && GetParam().way != Shutdown::EndOfSession)
    {
        EXPECT_TRUE(HasPlacementSetting());
    }

    // The engine's settings file is the one it wrote before the sheet opened, byte for byte.
    EXPECT_TRUE(m_strSettingsFile == ReadWholeFile(GetDataFilePath())) << "the settings file changed";
    m_pEngine.reset(new CEngine);
    ASSERT_TRUE(m_pEngine->Start(m_installed.Path()));
    if (GetParam().open == Open::NewSetWizard)
    {
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        CStaticProperties props;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, props));
        EXPECT_EQ(m_set.host.strFolder, props.host.strFolder);
        EXPECT_TRUE(props.source.m_lstRoots.empty());
    }
    else
        ExpectSetKept();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ProductShutdown,
    ::testing::Values(ShutdownCase{"TrayMenu", Shutdown::TrayMenu, Open::MainWindow},
                      ShutdownCase{"VkStop", Shutdown::VkStop, Open::MainWindow},
                      ShutdownCase{"EndOfSession", Shutdown::EndOfSession, Open::MainWindow},
                      ShutdownCase{"TrayMenuWithPropertiesOpen", Shutdown::TrayMenu, Open::PropertiesSheet},
                      ShutdownCase{"VkStopWithPropertiesOpen", Shutdown::VkStop, Open::PropertiesSheet},
                      ShutdownCase{"EndOfSessionWithPropertiesOpen", Shutdown::EndOfSession, Open::PropertiesSheet},
                      ShutdownCase{"TrayMenuWithTheNewSetWizardOpen", Shutdown::TrayMenu, Open::NewSetWizard},
                      ShutdownCase{"VkStopWithTheNewSetWizardOpen", Shutdown::VkStop, Open::NewSetWizard},
                      ShutdownCase{"EndOfSessionWithTheNewSetWizardOpen", Shutdown::EndOfSession, Open::NewSetWizard}),
    [](const ::testing::TestParamInfo<ShutdownCase>& info) { return std::string(info.param.pszName); });
