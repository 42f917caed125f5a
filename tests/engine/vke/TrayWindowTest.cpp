// The engine's hidden window on a thread of the test, over a kernel of the test's own: the icon
// it adds and keeps in step, its menus by state, its commands and the end of the session.

#include "FakeKernel.h"
#include "engine/vke/EngineResource.h"
#include "engine/vke/EngineWindow.h"
#include "engine/vke/TrayIcon.h"
#include "foundation/AppPaths.h"
#include "foundation/Mutex.h"
#include "foundation/Tracer.h"
#include "support/UiThread.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct MenuItem
{
    UINT nId;
    std::string strText;
    bool operator==(const MenuItem& other) const { return nId == other.nId && strText == other.strText; }
};

std::ostream& operator<<(std::ostream& out, const MenuItem& item) { return out << item.nId << " " << item.strText; }

std::vector<MenuItem> ReadMenuItems(HMENU hMenu)
{
    std::vector<MenuItem> items;
    for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i)
    {
        char szText[128] = "";
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE;
        info.dwTypeData = szText;
        info.cch = sizeof(szText);
        ::GetMenuItemInfoA(hMenu, i, TRUE, &info);
        items.push_back({(info.fType & MFT_SEPARATOR) ? 0u : info.wID, szText});
    }
    return items;
}

const std::vector<MenuItem> BUSY_MENU = {
    {ID_TRAY_OPEN, "&Open Vaultkeep..."}, {ID_TRAY_RUNSTOP, "&Stop"}, {0, ""}, {ID_TRAY_SHUTDOWN, "&Shutdown Vaultkeep"}};
const std::vector<MenuItem> IDLE_MENU = {{ID_TRAY_OPEN, "&Open Vaultkeep..."},
                                         {ID_TRAY_RUNSTOP, "&Run Backup Now"},
                                         {0, ""},
                                         {ID_TRAY_SHUTDOWN, "&Shutdown Vaultkeep"}};

// A visible pop-up menu window of this process, or null.
HWND FindOpenMenu()
{
    HWND hFound = nullptr;
    ::EnumWindows(
        [](HWND hWnd, LPARAM pFound) -> BOOL {
            DWORD dwProcess = 0;
            ::GetWindowThreadProcessId(hWnd, &dwProcess);
            char szClass[16] = "";
            ::GetClassNameA(hWnd, szClass, sizeof(szClass));
            if (dwProcess == ::GetCurrentProcessId() && ::IsWindowVisible(hWnd) && std::string(szClass) == "#32768")
                *reinterpret_cast<HWND*>(pFound) = hWnd;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&hFound));
    return hFound;
}

class TrayWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeKernel::Reset();
        StartWindow();
    }

    // The window's thread, as the engine starts it; the window is there once this returns.
    void StartWindow()
    {
        m_window = std::make_unique<CUiThread>([] {
            RegisterTracedThread();
            EngineWindowThread(nullptr);
            UnregisterTracedThread();
        });
        ASSERT_TRUE(CWindowDriver::WaitFor([] { return GetTrayIcon().GetWindow() != nullptr; }));
        m_hWnd = GetTrayIcon().GetWindow();
    }

    void TearDown() override { EndWindow(); }

    void EndWindow()
    {
        m_window.reset();
        ::UnregisterClassA(GetEngineFileName(), ::GetModuleHandleA(nullptr));
    }

    // One tick of the window's timer, handled before this returns.
    int Tick()
    {
        ::SendMessageA(m_hWnd, WM_TIMER, 1, 0);
        return GetTrayIcon().GetLastIcon();
    }

    // Opens the tray menu as a right-click on the icon does; returns the menu window.
    HWND OpenMenu()
    {
        ::PostMessageA(m_hWnd, WM_TRAYNOTIFY, TRAY_ICON_ID, WM_RBUTTONDOWN);
        HWND hMenu = nullptr;
        CWindowDriver::WaitFor([&] { return (hMenu = FindOpenMenu()) != nullptr; });
        return hMenu;
    }

    void PressKey(HWND hMenu, UINT nKey)
    {
        ::PostMessageA(hMenu, WM_KEYDOWN, nKey, 0);
        ::PostMessageA(hMenu, WM_KEYUP, nKey, 0xC0000000);
    }

    // Whether the window's thread recorded the check point.
    bool WindowThreadTraced(const std::string& strText)
    {
        const DWORD nThread = ::GetWindowThreadProcessId(m_hWnd, nullptr);
        CCritSecLock listLock(GetTracedThreadListLock());
        for (ThreadTrace* pTrace : GetTracedThreadList())
        {
            CCritSecLock lock(pTrace->lock);
            if (pTrace->nThreadID != nThread)
                continue;
            for (const CheckPointEntry& entry : pTrace->entries)
                if (entry.strText == strText)
                    return true;
        }
        return false;
    }

    std::unique_ptr<CUiThread> m_window;
    HWND m_hWnd = nullptr;
};

} // namespace

TEST_F(TrayWindow, HiddenWindowOfTheEnginesClassWithoutTitleAddsTheIcon)
{
    EXPECT_EQ(m_hWnd, ::FindWindowA(GetEngineFileName(), nullptr));
    EXPECT_FALSE(::IsWindowVisible(m_hWnd));
    // No title: the user's program is found by a title with the product name in it.
    EXPECT_EQ("", CWindowDriver::ReadText(m_hWnd));
    EXPECT_TRUE(GetTrayIcon().IsShown());
}

TEST_F(TrayWindow, TicksSendThePictureOfTheEnginesStateAndSendItAgainAfterTheAreaIsMadeAnew)
{
    EXPECT_EQ(0, GetTrayIcon().GetLastIcon());
    EXPECT_EQ(IDI_TRAY_IDLE_XP, Tick());
    FakeKernel::bBusy = true;
    EXPECT_EQ(IDI_TRAY_BUSY_XP, Tick());
    FakeKernel::bBusy = false;
    FakeKernel::bError = true;
    EXPECT_EQ(IDI_TRAY_ERROR_XP, Tick());
    {
        // The user's program starts: the failure has been seen.
        CMutex gui;
        ASSERT_EQ(ERR_OK, gui.Create(GetGuiFileName()));
        EXPECT_EQ(IDI_TRAY_IDLE_XP, Tick());
    }
    EXPECT_EQ(IDI_TRAY_IDLE_XP, Tick());

    ::SendMessageA(m_hWnd, ::RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_EQ(0, GetTrayIcon().GetLastIcon());
    EXPECT_EQ(IDI_TRAY_IDLE_XP, Tick());
}

// Hidden, the window never takes the activation from the window the user works in: neither as the
// engine starts nor as it adds its icon to a notification area made anew. A dialog of vk that then
// closed by itself (Connection Closed, as the engine came back) left the keys with no window.
TEST_F(TrayWindow, TheHiddenWindowLeavesTheActivationWhereItIs)
{
    const HWND hUser = ::CreateWindowExA(0, "STATIC", "The user's window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                         300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hUser);
    for (const bool bStart : {true, false})
    {
        SCOPED_TRACE(bStart ? "the engine's start" : "the notification area made anew");
        ::SetForegroundWindow(hUser);
        ASSERT_EQ(hUser, ::GetForegroundWindow());
        if (bStart)
        {
            EndWindow();
            StartWindow();
        }
        else
        {
            // A notification area made anew holds none of the old icons.
            RemoveTrayIcon(m_hWnd);
            ::SendMessageA(m_hWnd, ::RegisterWindowMessageA("TaskbarCreated"), 0, 0);
        }
        EXPECT_TRUE(GetTrayIcon().IsShown());
        EXPECT_EQ(hUser, ::GetForegroundWindow())
            << "the activation went to \"" << CWindowDriver::ReadClassName(::GetForegroundWindow()) << "\"";
    }
    ::DestroyWindow(hUser);
}

TEST_F(TrayWindow, RunStopStartsABackupWhenIdleAndStopsTheRunningOne)
{
    ::SendMessageA(m_hWnd, WM_COMMAND, ID_TRAY_RUNSTOP, 0);
    EXPECT_EQ(1, FakeKernel::nBackups);
    EXPECT_EQ(0, FakeKernel::nAborts);
    FakeKernel::bBusy = true;
    ::SendMessageA(m_hWnd, WM_COMMAND, ID_TRAY_RUNSTOP, 0);
    EXPECT_EQ(1, FakeKernel::nBackups);
    EXPECT_EQ(1, FakeKernel::nAborts);
    // Commands the window does not know change nothing.
    ::SendMessageA(m_hWnd, WM_COMMAND, 40010, 0);
    EXPECT_EQ(1, FakeKernel::nBackups);
    EXPECT_EQ(1, FakeKernel::nAborts);
    EXPECT_EQ(0, FakeKernel::nStops);
}

TEST_F(TrayWindow, AnExceptionInACommandStopsAtTheWindowProcedureAndTheWindowGoesOn)
{
    FakeKernel::nBackups = 0;
    FakeKernel::onBackup = [] { throw std::runtime_error("backup refused"); };
    ::SendMessageA(m_hWnd, WM_COMMAND, ID_TRAY_RUNSTOP, 0);
    FakeKernel::onBackup = nullptr;
    EXPECT_EQ(1, FakeKernel::nBackups);
    EXPECT_TRUE(WindowThreadTraced("! tray window: backup refused"));
    EXPECT_EQ(IDI_TRAY_IDLE_XP, Tick());
    ::SendMessageA(m_hWnd, WM_COMMAND, ID_TRAY_RUNSTOP, 0);
    EXPECT_EQ(2, FakeKernel::nBackups);
}

TEST_F(TrayWindow, OpenRestoresTheRunningUsersProgram)
{
    CMutex gui;
    ASSERT_EQ(ERR_OK, gui.Create(GetGuiFileName()));
    HWND hMain = ::CreateWindowExA(0, "STATIC", "Backup Set - Vaultkeep", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                                   nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hMain);
    ::ShowWindow(hMain, SW_MINIMIZE);
    ASSERT_TRUE(::IsIconic(hMain));
    ::SendMessageA(m_hWnd, WM_COMMAND, ID_TRAY_OPEN, 0);
    EXPECT_FALSE(::IsIconic(hMain));
    EXPECT_TRUE(::IsWindowVisible(hMain));
    ::DestroyWindow(hMain);
}

TEST_F(TrayWindow, ShutdownRemovesTheIconClosesTheWindowAndStopsTheKernel)
{
    // As the shut-down helper does it: posted, from outside.
    ::PostMessageA(m_hWnd, WM_COMMAND, ID_TRAY_SHUTDOWN, 0);
    ASSERT_TRUE(m_window->WaitDone());
    EXPECT_EQ(1, FakeKernel::nStops);
    EXPECT_FALSE(::IsWindow(m_hWnd));
    EXPECT_FALSE(GetTrayIcon().IsShown());
}

TEST_F(TrayWindow, EndOfSessionWaitsUntilTheEngineHasStopped)
{
    std::atomic<bool> bSettingsWritten{false};
    std::thread stopping;
    // The engine's main thread: the backup ends and the settings are written a while after the
    // stop, and only then is the stop confirmed.
    FakeKernel::onStop = [&] {
        stopping = std::thread([&] {
            ::Sleep(500);
            bSettingsWritten = true;
            SignalEngineStopped();
        });
    };
    EXPECT_EQ(TRUE, ::SendMessageA(m_hWnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    EXPECT_EQ(0, FakeKernel::nStops);
    EXPECT_EQ(0, ::SendMessageA(m_hWnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF));
    EXPECT_EQ(1, FakeKernel::nStops);
    EXPECT_TRUE(bSettingsWritten);
    stopping.join();
    FakeKernel::onStop = nullptr;
    // The entry function then ends the window thread before the kernel goes.
    EXPECT_TRUE(CloseEngineWindow(CWindowDriver::kDefaultTimeout))
        << "the engine's window thread did not end after its close";
    EXPECT_TRUE(m_window->WaitDone());
    EXPECT_FALSE(GetTrayIcon().IsShown());
}

struct MenuCase
{
    bool bBusy;
    std::vector<MenuItem> items;
};

class TrayMenu : public TrayWindow, public ::testing::WithParamInterface<MenuCase>
{
};

TEST_P(TrayMenu, RightClickShowsTheMenuOfTheStateWithOpenAsDefault)
{
    FakeKernel::bBusy = GetParam().bBusy;
    HWND hMenuWindow = OpenMenu();
    ASSERT_NE(nullptr, hMenuWindow);
    HMENU hMenu = (HMENU)::SendMessageA(hMenuWindow, MN_GETHMENU, 0, 0);
    EXPECT_EQ(GetParam().items, ReadMenuItems(hMenu));
    EXPECT_EQ((UINT)ID_TRAY_OPEN, ::GetMenuDefaultItem(hMenu, FALSE, 0));
    PressKey(hMenuWindow, VK_ESCAPE);
    EXPECT_TRUE(CWindowDriver::WaitFor([] { return FindOpenMenu() == nullptr; }));
    EXPECT_EQ(0, FakeKernel::nBackups + FakeKernel::nAborts + FakeKernel::nStops);
}

INSTANTIATE_TEST_SUITE_P(States, TrayMenu, ::testing::Values(MenuCase{true, BUSY_MENU}, MenuCase{false, IDLE_MENU}),
                         [](const ::testing::TestParamInfo<MenuCase>& info) {
                             return std::string(info.param.bBusy ? "Busy" : "Idle");
                         });

TEST_F(TrayWindow, RunBackupNowChosenFromTheMenuStartsABackup)
{
    HWND hMenuWindow = OpenMenu();
    ASSERT_NE(nullptr, hMenuWindow);
    PressKey(hMenuWindow, VK_DOWN);
    PressKey(hMenuWindow, VK_DOWN);
    PressKey(hMenuWindow, VK_RETURN);
    EXPECT_TRUE(CWindowDriver::WaitFor([] { return FakeKernel::nBackups == 1; }));
    EXPECT_TRUE(CWindowDriver::WaitFor([] { return FindOpenMenu() == nullptr; }));
}
