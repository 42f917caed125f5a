// The engine shut down while vk waits in a loop of the system's over its main window: a question
// of a command, a file dialog, the folder browser or a popup menu. vk ends the loop as if it
// was cancelled, carries the command no further and then ends itself, saving its window's
// settings, without asking or reporting anything; the set stays as it was, and so does the
// folder the browser remembers, though a folder was highlighted in it.
#include "ProductScene.h"

#include "foundation/AppPaths.h"
#include "foundation/Event.h"
#include "gui/app/MainFrameIds.h"
#include "gui/app/MainViewIds.h"
#include "gui/wizard/LanHostInfoDlgIds.h"
#include "gui/wizard/SourceMenusIds.h"
#include "model/FolderBrowser.h"
#include "model/RegistryValue.h"

#include <commctrl.h>

#include <atomic>
#include <set>
#include <thread>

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

// The texts of the windows of the process that showed while it was watched, apart from those
// shown when the watch began. A message box shown and ended by the program itself lasts only
// moments, shorter than any look that the machine's load may delay: besides the looks, the watch
// hears of every window the process creates (wine tells an out-of-context hook of each), and a
// dialog among them counts whether or not a look still finds it.
class CShownWindowsWatch
{
public:
    explicit CShownWindowsWatch(DWORD dwProcess) : m_dwProcess(dwProcess)
    {
        for (HWND hWnd : Shown())
            m_before.insert(hWnd);
        m_hooked.Create(true, false);
        m_thread = std::thread([this] {
            s_pWatch = this;
            const HWINEVENTHOOK hHook =
                ::SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, &CShownWindowsWatch::OnCreated,
                                  m_dwProcess, 0, WINEVENT_OUTOFCONTEXT);
            m_bHooked = hHook != nullptr;
            m_hooked.Set();
            while (!m_bStop)
            {
                MSG msg;
                while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                    ::DispatchMessageA(&msg);
                for (HWND hWnd : Shown())
                    Note(hWnd);
                ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            }
            if (hHook != nullptr)
                ::UnhookWinEvent(hHook);
            s_pWatch = nullptr;
        });
        m_hooked.Wait(INFINITE);
    }
    ~CShownWindowsWatch() { Stop(); }
    // Whether the watch hears of created windows (the looks alone can miss a short box).
    bool IsHooked() const { return m_bHooked; }
    std::vector<std::string> Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_texts;
    }

private:
    static void CALLBACK OnCreated(HWINEVENTHOOK, DWORD, HWND hWnd, LONG nObject, LONG, DWORD, DWORD)
    {
        // A window gone before its class could be read may be any of wine's own; dialogs are read
        // while they live, and the process's dialogs are what counts.
        if (s_pWatch != nullptr && nObject == OBJID_WINDOW && Driver::ReadClassName(hWnd) == "#32770")
            s_pWatch->Note(hWnd);
    }

    void Note(HWND hWnd)
    {
        if (m_before.count(hWnd) == 0 && m_seen.insert(hWnd).second)
            m_texts.push_back(Driver::ReadClassName(hWnd) + " \"" + Driver::ReadText(hWnd) + "\" " +
                              ::testing::PrintToString(Driver::ReadChildTexts(hWnd)));
    }

    std::vector<HWND> Shown() const
    {
        struct Search
        {
            DWORD dwProcess;
            std::vector<HWND> windows;
        } search = {m_dwProcess, {}};
        ::EnumWindows(
            [](HWND hWnd, LPARAM lParam) -> BOOL {
                Search* pSearch = reinterpret_cast<Search*>(lParam);
                DWORD dwProcess = 0;
                ::GetWindowThreadProcessId(hWnd, &dwProcess);
                if (dwProcess == pSearch->dwProcess && ::IsWindowVisible(hWnd) &&
                    Driver::ReadClassName(hWnd) == "#32770")
                    pSearch->windows.push_back(hWnd);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.windows;
    }

    static CShownWindowsWatch* s_pWatch;
    DWORD m_dwProcess;
    std::set<HWND> m_before, m_seen;
    std::vector<std::string> m_texts;
    std::atomic<bool> m_bStop{false};
    bool m_bHooked = false;
    CEvent m_hooked;
    std::thread m_thread;
};

CShownWindowsWatch* CShownWindowsWatch::s_pWatch = nullptr;

std::string ReadLastPath()
{
    return CRegistryValue(GetLastPathValue()).GetString();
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
        // The browser opens at the folder remembered last, within the installed one.
        CRegistryValue(GetLastPathValue()).SetString(m_installed.Path());
    }
    void TearDown() override
    {
        CRunningProduct::TearDown();
        ForgetFrameSettings();
        ::RegDeleteKeyValueA(HKEY_CURRENT_USER, "SOFTWARE\\Halvorix\\Vaultkeep\\Settings", "LastPath");
    }

    // Another folder than the remembered one highlighted in the browser's tree.
    bool HighlightAnotherFolder(HWND hBrowser)
    {
        const HWND hTree = Driver::FindChild(hBrowser, WC_TREEVIEWA, nullptr);
        if (hTree == nullptr)
            return false;
        const LRESULT hStart = ::SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_CARET, 0);
        return Driver::WaitFor(
            [&] {
            if (::SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_CARET, 0) != hStart)
                return true;
            Driver::PressKey(hTree, hStart == 0 ? VK_HOME : VK_UP);
            ::Sleep(100);
            return false;
            },
            START_TIMEOUT_MS);
    }

    DWORD VkId() const { return ::GetProcessId(m_vk.Process()); }

    // vk drops a command that its update handler disables, as it does these until it has seen
    // the engine idle: each is enabled on the condition that enables Properties, which the
    // toolbar shows. The command then goes once, and nothing of it can come twice.
    bool WaitUntilTheCommandsAreTaken()
    {
        const HWND hToolBar = Driver::FindChild(m_hFrame, TOOLBARCLASSNAMEA, nullptr);
        return Driver::WaitFor(
            [&] { return (Driver::ReadToolbarButtonState(hToolBar, ID_FILE_PROPERTIES) & TBSTATE_ENABLED) != 0; },
            START_TIMEOUT_MS);
    }

    // The command, and the window of its loop once it shows.
    HWND OpenWith(UINT nCommand, const char* pszClass)
    {
        if (!WaitUntilTheCommandsAreTaken())
            return nullptr;
        ::PostMessageA(m_hFrame, WM_COMMAND, nCommand, 0);
        HWND hLoop = nullptr;
        Driver::WaitFor([&] { return (hLoop = FindShownOf(VkId(), pszClass)) != nullptr; }, START_TIMEOUT_MS);
        return hLoop;
    }

    // Properties with another folder on the Where page, then OK: vk asks whether the backups at
    // the old place stay.
    HWND OpenTheKeepQuestion()
    {
        if (!WaitUntilTheCommandsAreTaken())
            return nullptr;
        ::PostMessageA(m_hFrame, WM_COMMAND, ID_FILE_PROPERTIES, 0);
        HWND hSheet = nullptr;
        Driver::WaitFor([&] { return (hSheet = FindWindowOf(VkId(), nullptr, "Backup Properties")) != nullptr; },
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
    if (GetParam().loop == Loop::FolderBrowser)
    {
        ASSERT_TRUE(HighlightAnotherFolder(hLoop));
    }
    Driver::SaveScreenshot(m_hFrame, std::string("vk_loop_before_engine_shutdown_") + GetParam().pszName);
    const std::string strLastPath = ReadLastPath();
    CShownWindowsWatch shown(VkId());
    ASSERT_TRUE(shown.IsHooked()) << "the watch hears of no window vk creates";

    ChannelTest::CChildProcess vkstop;
    ASSERT_TRUE(vkstop.Start(Program("vkstop.exe"), ""));
    EXPECT_EQ(0u, vkstop.Wait(START_TIMEOUT_MS));
    EXPECT_EQ(0u, m_pEngine->WaitForEnd());

    // vk leaves on its own and at once: no hang after the loop, no question, no report.
    EXPECT_EQ(0u, m_vk.Wait(END_TIMEOUT_MS)) << "vk did not end after the engine";
    EXPECT_EQ(std::vector<std::string>(), shown.Stop()) << "vk showed something after its loop";
    EXPECT_EQ(strLastPath, ReadLastPath()) << "the browser's highlighted folder was taken as chosen";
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
