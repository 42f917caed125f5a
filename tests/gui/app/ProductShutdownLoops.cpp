// The engine shut down while vk waits in a loop of the system's over its main window: a question
// of a command, a file dialog, the folder browser or a popup menu. vk ends the loop as if it
// was cancelled, carries the command no further and then ends itself, saving its window's
// settings, without asking anything; the set stays as it was.
#include "ProductScene.h"

#include "foundation/AppPaths.h"
#include "gui/app/MainFrameIds.h"
#include "gui/app/MainViewIds.h"
#include "gui/wizard/LanHostInfoDlgIds.h"
#include "gui/wizard/SourceMenusIds.h"
#include "model/RegistryValue.h"

#include <commctrl.h>

using namespace ProductTest;

namespace
{
enum class Loop
{
    Question,
    FileDialog,
    FolderBrowser,
    PopupMenu,
};

struct LoopCase
{
    const char* pszName;
    Loop loop;
};

void PrintTo(const LoopCase& loopCase, std::ostream* pOut)
{
    *pOut << loopCase.pszName;
}

// A shown top-level window of the process with the class.
HWND FindShownOf(DWORD dwProcess, const char* pszClass)
{
    return FindTopWindowOf(dwProcess, [pszClass](HWND hWnd) {
        return ::IsWindowVisible(hWnd) && Driver::ReadClassName(hWnd) == pszClass;
    });
}

class ProductShutdownLoops : public CRunningProduct, public ::testing::WithParamInterface<LoopCase>
{
protected:
    void SetUp() override
    {
        ForgetFrameSettings();
        CRunningProduct::SetUp();
        if (HasFatalFailure())
            return;
        Driver::WaitForPainted(m_hFrame);
        m_strSettingsFile = ReadWholeFile(GetDataFilePath());
        ASSERT_FALSE(m_strSettingsFile.empty());
    }
    void TearDown() override
    {
        CRunningProduct::TearDown();
        ForgetFrameSettings();
    }

    DWORD VkId() const { return ::GetProcessId(m_vk.Process()); }

    // The command posted until the window of its loop shows (vk may still be busy with its start).
    HWND OpenWith(UINT nCommand, const char* pszClass)
    {
        HWND hLoop = nullptr;
        Driver::WaitFor(
            [&] {
            ::PostMessageA(m_hFrame, WM_COMMAND, nCommand, 0);
            return Driver::WaitFor([&] { return (hLoop = FindShownOf(VkId(), pszClass)) != nullptr; }, 2000);
            },
            START_TIMEOUT_MS);
        return hLoop;
    }

    // Properties with another folder on the Where page, then OK: vk asks whether the backups at
    // the old place stay.
    HWND OpenTheKeepQuestion()
    {
        HWND hSheet = nullptr;
        Driver::WaitFor(
            [&] {
            ::PostMessageA(m_hFrame, WM_COMMAND, ID_FILE_PROPERTIES, 0);
            return Driver::WaitFor(
                [&] { return (hSheet = FindWindowOf(VkId(), nullptr, "Backup Properties")) != nullptr; }, 2000);
            },
            START_TIMEOUT_MS);
        if (hSheet == nullptr)
            return nullptr;
        ::SendMessageA(hSheet, PSM_SETCURSEL, 1, 0);
        HWND hEdit = nullptr;
        Driver::WaitFor(
            [&] {
            return (hEdit = Driver::FindChildById(hSheet, IDC_LAN_FOLDER)) != nullptr && ::IsWindowVisible(hEdit);
            },
            START_TIMEOUT_MS);
        if (hEdit == nullptr)
            return nullptr;
        ::SendMessageA(hEdit, WM_SETTEXT, 0, (LPARAM)(m_installed / "elsewhere\\").c_str());
        Driver::PressSheetButton(hSheet, PSBTN_OK);
        HWND hQuestion = nullptr;
        Driver::WaitFor(
            [&] {
            hQuestion = FindShownOf(VkId(), "#32770");
            return hQuestion != nullptr && hQuestion != hSheet;
            },
            START_TIMEOUT_MS);
        return hQuestion;
    }

    HWND OpenLoop(Loop loop)
    {
        switch (loop)
        {
        case Loop::Question: return OpenTheKeepQuestion();
        case Loop::FileDialog: return OpenWith(ID_TOOLS_LOAD_CONFIG, "#32770");
        case Loop::FolderBrowser: return OpenWith(ID_ADD_FOLDER, "#32770");
        case Loop::PopupMenu: return OpenWith(ID_ADD_TO_BACKUP_MENU, "#32768");
        }
        return nullptr;
    }

    std::string m_strSettingsFile;
};
}   // namespace

TEST_P(ProductShutdownLoops, VkEndsTheLoopAndItselfWhenTheEngineShutsDown)
{
    const HWND hLoop = OpenLoop(GetParam().loop);
    ASSERT_NE(nullptr, hLoop) << "the loop's window did not show";
    Driver::SaveScreenshot(m_hFrame, std::string("vk_loop_before_engine_shutdown_") + GetParam().pszName);

    ChannelTest::CChildProcess vkstop;
    ASSERT_TRUE(vkstop.Start(Program("vkstop.exe"), ""));
    EXPECT_EQ(0u, vkstop.Wait(START_TIMEOUT_MS));
    EXPECT_EQ(0u, m_pEngine->WaitForEnd());

    // vk leaves on its own and at once: no hang after the loop, no question, no report.
    EXPECT_EQ(0u, m_vk.Wait(END_TIMEOUT_MS)) << "vk did not end after the engine";
    EXPECT_FALSE(::IsWindow(hLoop));
    EXPECT_TRUE(HasPlacementSetting()) << "the frame did not close through its own close";
    EXPECT_TRUE(m_strSettingsFile == ReadWholeFile(GetDataFilePath())) << "the settings file changed";

    m_pEngine.reset(new CEngine);
    ASSERT_TRUE(m_pEngine->Start(m_installed.Path()));
    ExpectSetKept();
}

INSTANTIATE_TEST_SUITE_P(
    Loops, ProductShutdownLoops,
    ::testing::Values(LoopCase{"Question", Loop::Question}, LoopCase{"FileDialog", Loop::FileDialog},
                      LoopCase{"FolderBrowser", Loop::FolderBrowser}, LoopCase{"PopupMenu", Loop::PopupMenu}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.pszName); });
