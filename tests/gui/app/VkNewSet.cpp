// The real "vk.exe" with the real "vke.exe" holding no set: the new-set wizard opens before the
// main window, the set the user describes in it reaches the engine, the set view shows it, the
// balloon points at Backup once, and the first backup copies the set to its folder.

#include "NewSetWizardDriver.h"
#include "PictureColours.h"
#include "ProductScene.h"
#include "VkFrameWait.h"
#include "gui/app/MainFrameIds.h"
#include "tests/gui/wizard/QuietFolder.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

using namespace ProductTest;

namespace
{
const char kSettingsKey[] = "SOFTWARE\\Halvorix\\Vaultkeep\\Settings";
const char kBalloonKey[] = "SOFTWARE\\Halvorix\\Vaultkeep\\Info";
const UINT kFileBackup = ID_FILE_BACKUP;
const int kListId = 1234;

void ForgetViewSettings()
{
    for (const char* pszSub : {"\\Main", "\\View", "\\Log", "\\Mdi"})
        ::RegDeleteTreeA(HKEY_CURRENT_USER, (std::string(kSettingsKey) + pszSub).c_str());
    ::RegDeleteKeyValueA(HKEY_CURRENT_USER, kSettingsKey, "LastPath");
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kBalloonKey);
}

std::string Lower(std::string strText)
{
    std::transform(strText.begin(), strText.end(), strText.begin(),
                   [](char ch) { return (char)std::tolower((unsigned char)ch); });
    return strText;
}

// The balloon window of the process, shown or not: vk makes it hidden with its frame, with its own
// check box.
HWND FindBalloonWindow(DWORD dwProcess)
{
    return FindTopWindowOf(
        dwProcess, [](HWND hWnd) { return Driver::FindChild(hWnd, "Button", "Do not show this again") != nullptr; });
}

// vk asks for the balloon as it makes its frame, before the frame shows: the balloon window takes
// the close button's "Hide" at once and shows a moment later. One that keeps its own "Close" was
// not asked for, and nothing else shows it.
bool IsBalloonAskedFor(HWND hBalloon)
{
    return Driver::FindChild(hBalloon, "Button", "Hide") != nullptr;
}

// The balloon of the process once it shows.
HWND FindBalloon(DWORD dwProcess)
{
    const HWND hBalloon = FindBalloonWindow(dwProcess);
    return hBalloon != nullptr && ::IsWindowVisible(hBalloon) && IsBalloonAskedFor(hBalloon) ? hBalloon : nullptr;
}

// The screen rectangle of the toolbar button with the command.
RECT ToolbarButtonRect(HWND hToolBar, UINT nCommand)
{
    RECT rc = {};
    CRemoteBuffer buffer(hToolBar, sizeof(RECT));
    if (buffer.IsValid() && buffer.Send(TB_GETRECT, nCommand) && buffer.Read(0, &rc, sizeof(rc)))
        ::MapWindowPoints(hToolBar, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// The installed programs, the engine started from there with no set, and the user's files.
class VkNewSet : public ProductTest::CProductScene
{
protected:
    VkNewSet() : m_sources("vk_newset_") {}

    void SetUp() override
    {
        CProductScene::SetUp();
        if (HasFatalFailure())
            return;
        ForgetViewSettings();
        m_sources.File("data\\a.txt", "alpha");
        m_sources.File("data\\deep\\b.bin", PatternBytes(70000, 11));
        m_sources.File("data\\deep\\deeper\\c.txt", "gamma");
        m_sources.File("single.txt", "a file on its own");
        m_installed.Folder("store");
        m_choice.strFolder = m_sources / "data";
        m_choice.strFile = m_sources / "single.txt";
        m_choice.strDestination = m_installed / "store\\";
        m_pEngine.reset(new CEngine);
        ASSERT_TRUE(m_pEngine->Start(m_installed.Path()));
    }
    void TearDown() override
    {
        CProductScene::TearDown();
        ForgetViewSettings();
    }

    DWORD Pid() { return ::GetProcessId(m_vk.Process()); }
    HWND WaitForFrame() { return WaitForVkFrame(Pid()); }
    DWORD CloseVk(HWND hFrame)
    {
        ::PostMessageA(hFrame, WM_CLOSE, 0, 0);
        return m_vk.Wait(END_TIMEOUT_MS);
    }

    // The engine's set, read while vk is connected (the channel may be taken for a moment).
    CStaticProperties ReadEngineSet()
    {
        CStaticProperties props;
        CClient client;
        EXPECT_EQ(ERR_OK, client.Connect());
        EXPECT_TRUE(WaitFor([&] { return client.Request(KernelCommand::GetProperties, true, props) == ERR_OK; },
                            START_TIMEOUT_MS));
        return props;
    }

    // Each source file has a copy with the same bytes in the destination whose path ends in the
    // file's path below the set's root ("data\a.txt", "single.txt").
    void ExpectStoreHoldsTheSources()
    {
        FileTree sources;
        for (const auto& file : ReadTree(m_sources / "data\\"))
            sources["data\\" + file.first] = file.second;
        sources["single.txt"] = ReadWholeFile(m_choice.strFile);
        const FileTree stored = ReadTree(m_choice.strDestination);
        for (const auto& file : sources)
        {
            const std::string strEnd = "\\" + Lower(file.first);
            const auto copy = std::find_if(stored.begin(), stored.end(), [&](const FileTree::value_type& candidate) {
                const std::string strPath = "\\" + Lower(candidate.first);
                return strPath.size() >= strEnd.size() &&
                       strPath.compare(strPath.size() - strEnd.size(), std::string::npos, strEnd) == 0;
            });
            ASSERT_NE(stored.end(), copy) << file.first << " not among " << ::testing::PrintToString(TreeNames(stored));
            EXPECT_TRUE(copy->second == file.second) << file.first << " differs from its copy";
        }
    }

    CQuietFolder m_sources;   // the folder browser's selection stays where it is put
    NewSetWizard::SetChoice m_choice;
};

}   // namespace

TEST_F(VkNewSet, TheWizardsSetReachesTheEngineTheBalloonPointsAtBackupOnceAndTheFirstBackupCopiesIt)
{
    StartVk();
    NewSetWizard::CDriver wizard(Pid());
    ASSERT_TRUE(wizard.MakeSet(m_choice));
    const HWND hFrame = WaitForFrame();
    ASSERT_NE(nullptr, hFrame);

    // The engine holds what the wizard was given.
    const CStaticProperties props = ReadEngineSet();
    EXPECT_EQ(HostInfo::PROTOCOL_LOCAL, props.host.nProtocol);
    EXPECT_EQ(Lower(m_choice.strDestination), Lower(props.host.strFolder));
    SourceList roots;
    props.source.GetRoots(roots);
    std::vector<std::string> rootPaths;
    for (const SourceInfo& root : roots)
        rootPaths.push_back(Lower(root.strLocalPath));
    std::sort(rootPaths.begin(), rootPaths.end());
    EXPECT_EQ((std::vector<std::string>{Lower(m_choice.strFolder + "\\"), Lower(m_choice.strFile)}), rootPaths);

    // The balloon points at the Backup button until the user hides it.
    const HWND hToolBar = Driver::FindChild(hFrame, TOOLBARCLASSNAMEA, nullptr);
    ASSERT_NE(nullptr, hToolBar);
    const HWND hAsked = FindBalloonWindow(Pid());
    ASSERT_NE(nullptr, hAsked) << "vk made no balloon window";
    EXPECT_TRUE(IsBalloonAskedFor(hAsked)) << "vk did not ask for the balloon as it made its frame";
    HWND hBalloon = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (hBalloon = FindBalloon(Pid())) != nullptr; }, START_TIMEOUT_MS));
    Driver::SaveScreenshot(hBalloon, "vk_new_set_balloon");
    Driver::SaveScreenshot(hFrame, "vk_new_set_frame_with_balloon");
    RECT rcBalloon = {}, rcShared = {};
    ::GetWindowRect(hBalloon, &rcBalloon);
    const RECT rcBackup = ToolbarButtonRect(hToolBar, kFileBackup);
    EXPECT_TRUE(::IntersectRect(&rcShared, &rcBalloon, &rcBackup)) << "the balloon does not reach the Backup button";
    Driver::Click(Driver::FindChild(hBalloon, "Button", "Hide"));
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(hBalloon); }, START_TIMEOUT_MS));

    // The set view lists the two roots; Backup copies them.
    const HWND hList = Driver::FindChildById(hFrame, kListId);
    ASSERT_NE(nullptr, hList);
    std::vector<std::string> names;
    EXPECT_TRUE(WaitFor(
        [&] {
        names = Driver::ReadListItems(hList, 0);
        std::sort(names.begin(), names.end());
        return names == std::vector<std::string>{"data", "single.txt"};
        },
        START_TIMEOUT_MS))
        << ::testing::PrintToString(names);
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(hFrame)) << "unpainted in vk_new_set_view";
    Driver::SaveScreenshot(hFrame, "vk_new_set_view");
    const HWND hLog = Driver::FindChild(hFrame, "RICHEDIT", nullptr);
    ASSERT_NE(nullptr, hLog);
    ASSERT_TRUE(WaitFor([&] { return (Driver::ReadToolbarButtonState(hToolBar, kFileBackup) & TBSTATE_ENABLED) != 0; },
                        START_TIMEOUT_MS));
    ASSERT_TRUE(Driver::ClickToolbarButton(hToolBar, kFileBackup));
    ASSERT_TRUE(WaitFor([&] { return Driver::ReadText(hLog).find("Backup Finished.") != std::string::npos; },
                        OPERATION_TIMEOUT_MS))
        << Driver::ReadText(hLog);
    ExpectStoreHoldsTheSources();
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(hFrame)) << "unpainted in vk_new_set_first_backup";
    Driver::SaveScreenshot(hFrame, "vk_new_set_first_backup");
    EXPECT_EQ(0u, CloseVk(hFrame));

    // A later start has the set: no wizard, and the balloon stays away.
    StartVk();
    const HWND hAgain = WaitForFrame();
    ASSERT_NE(nullptr, hAgain);
    EXPECT_TRUE(WaitFor([&] { return Driver::ReadListItems(Driver::FindChildById(hAgain, kListId), 0).size() == 2; },
                        START_TIMEOUT_MS));
    // Its frame has shown, so vk has decided: the balloon is not asked for.
    const HWND hQuiet = FindBalloonWindow(Pid());
    ASSERT_NE(nullptr, hQuiet) << "vk made no balloon window";
    EXPECT_FALSE(IsBalloonAskedFor(hQuiet)) << "vk asked for the balloon again";
    EXPECT_FALSE(::IsWindowVisible(hQuiet)) << "the balloon shows again";
    EXPECT_EQ(nullptr, NewSetWizard::FindDialogOf(Pid(), {}));
    EXPECT_EQ(0u, CloseVk(hAgain));
}
