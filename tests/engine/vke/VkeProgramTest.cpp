// The real "vke.exe" under wine: one engine per session, a first start without settings, the
// request channel it serves, and the ways it ends (vkstop, the end of the session). The engine
// only knows the channel's plain names, its mutex and its window class, so these tests take
// their turn with every other test that uses them.

#include "VkeFirstStart.h"
#include "foundation/Event.h"
#include "support/WindowDriver.h"
#include "tests/support/EventState.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VkeTest;

namespace
{

// Wine shows the icons of the notification area as child windows of its own tray window.
std::vector<HWND> TrayIconWindows()
{
    std::vector<HWND> icons;
    for (HWND hTray = ::FindWindowExA(nullptr, nullptr, "__winex11_standalone_tray", nullptr); hTray != nullptr;
         hTray = ::FindWindowExA(nullptr, hTray, "__winex11_standalone_tray", nullptr))
    {
        for (HWND hIcon = ::FindWindowExA(hTray, nullptr, "__winex11_tray_icon", nullptr); hIcon != nullptr;
             hIcon = ::FindWindowExA(hTray, hIcon, "__winex11_tray_icon", nullptr))
        {
            if (::IsWindowVisible(hIcon))
                icons.push_back(hIcon);
        }
    }
    return icons;
}

// Colours of the engine's pictures: the steel of the vault door, the green of the busy badge and
// the red of the error badge.
enum TrayColour
{
    STEEL = 0x486084,
    BUSY_GREEN = 0x28a048,
    ERROR_RED = 0xc83028,
};

bool ShowsColour(HWND hIcon, DWORD nColour)
{
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    if (!CWindowDriver::Capture(hIcon, nWidth, nHeight, pixels))
        return false;
    for (DWORD nPixel : pixels)
        if ((nPixel & 0xFFFFFF) == nColour)
            return true;
    return false;
}

// A window of the user's program as the engine finds it: a top-level window whose title names the
// product, of a process that holds the program's mutex.
class CStandInGuiWindow
{
public:
    CStandInGuiWindow()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = ::DefWindowProcA;
        windowClass.hInstance = ::GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "VkeTestGuiStandIn";
        ::RegisterClassA(&windowClass);
        m_hWnd = ::CreateWindowA(windowClass.lpszClassName, (std::string(GetProductName()) + " - stand-in").c_str(),
                                 WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
        ::ShowWindow(m_hWnd, SW_SHOWMINIMIZED);
        m_hMutex = ::CreateMutexA(nullptr, FALSE, GetGuiFileName());
    }
    ~CStandInGuiWindow()
    {
        ::DestroyWindow(m_hWnd);
        ::CloseHandle(m_hMutex);
    }
    HWND Window() const { return m_hWnd; }

    // Answers what other processes ask of the window until the condition holds.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        return WaitFor(
            [&] {
                MSG msg;
                while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                    ::DispatchMessageA(&msg);
                return condition();
            },
            START_TIMEOUT_MS);
    }

private:
    HWND m_hWnd;
    HANDLE m_hMutex;
};

class VkeProgram : public CFirstStartTest
{
protected:
    VkeProgram() : CFirstStartTest("vkeprogram") {}
};

} // namespace

TEST_F(VkeProgram, FirstStartServesTheDefaultSetAndASecondEngineEndsWithMinusOne)
{
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    const HWND hWindow = FindEngineWindow();
    EXPECT_FALSE(::IsWindowVisible(hWindow));
    // One icon in the notification area, with the idle picture.
    ASSERT_TRUE(WaitFor([] { return TrayIconWindows().size() == 1; }, START_TIMEOUT_MS));
    const HWND hIcon = TrayIconWindows()[0];
    EXPECT_TRUE(WaitFor([&] { return ShowsColour(hIcon, STEEL); }, START_TIMEOUT_MS));
    EXPECT_FALSE(ShowsColour(hIcon, BUSY_GREEN));
    EXPECT_FALSE(ShowsColour(hIcon, ERROR_RED));

    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    CStaticProperties props;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, props));
    EXPECT_TRUE(props.source.m_lstRoots.empty());

    CEngine second;
    ASSERT_TRUE(second.Process().Start(ChannelTest::BinFolder() + "vke.exe", ""));
    EXPECT_EQ((DWORD)-1, second.WaitForEnd());

    // The first engine is untouched: same window, still serving.
    EXPECT_EQ(STILL_ACTIVE, engine.WaitForEnd(0));
    EXPECT_EQ(hWindow, FindEngineWindow());
    COperationStatus status;
    EXPECT_EQ(ERR_OK, client.Request(KernelCommand::GetStatus, true, status));
    EXPECT_TRUE(IsIdleOperationState(status.nState));
}

TEST_F(VkeProgram, VkStopEndsTheEngineAndTheConnectedProgramReadsItsClosingNotice)
{
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    COperationStatus status;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetStatus, true, status));

    ASSERT_TRUE(WaitFor([] { return TrayIconWindows().size() == 1; }, START_TIMEOUT_MS));

    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
    EXPECT_EQ(nullptr, FindEngineWindow());
    EXPECT_TRUE(WaitFor([] { return TrayIconWindows().empty(); }, START_TIMEOUT_MS));
    EXPECT_TRUE(client.Channel().PeerClosed());
}

TEST_F(VkeProgram, EndOfSessionEndsTheEngine)
{
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    const HWND hWindow = FindEngineWindow();
    DWORD_PTR nAnswer = 0;
    ASSERT_NE(0, ::SendMessageTimeoutA(hWindow, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK,
                                       START_TIMEOUT_MS, &nAnswer));
    EXPECT_EQ((DWORD_PTR)TRUE, nAnswer);
    EXPECT_EQ(STILL_ACTIVE, engine.WaitForEnd(0));
    // The engine has stopped by the time it answers, so the session may end the process now. Its
    // main thread, done stopping, may end the process before the answer comes back: a window that
    // is gone has ended, one that is still there must answer.
    if (::SendMessageTimeoutA(hWindow, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, END_TIMEOUT_MS, &nAnswer) ==
        0)
    {
        EXPECT_FALSE(::IsWindow(hWindow)) << "the engine's window is still there and did not answer";
    }
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// The tray's "open" command starts the user's program from the engine's own folder when it does
// not run, and brings the running one's window back instead of starting another.
TEST_F(VkeProgram, OpenCommandStartsTheProgramBesideTheEngineOrActivatesTheRunningOne)
{
    const WPARAM ID_TRAY_OPEN = 40001;
    CTestTempFolder installed("vkeopen");
    ASSERT_TRUE(::CopyFileA((ChannelTest::BinFolder() + "vke.exe").c_str(), (installed / "vke.exe").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileA((ChannelTest::BinFolder() + "CommandRecorder.exe").c_str(), (installed / "vk.exe").c_str(),
                            FALSE));
    CEngine engine;
    ASSERT_TRUE(engine.Start(installed.Path()));
    const HWND hEngine = FindEngineWindow();

    ASSERT_TRUE(::PostMessageA(hEngine, WM_COMMAND, ID_TRAY_OPEN, 0));
    // The copy beside this engine was started, not the one of the build.
    ASSERT_TRUE(WaitForRecordedCommands(installed / "vk.exe", 1));

    {
        CStandInGuiWindow gui;
        ASSERT_TRUE(::IsIconic(gui.Window()));
        ASSERT_TRUE(::PostMessageA(hEngine, WM_COMMAND, ID_TRAY_OPEN, 0));
        EXPECT_TRUE(gui.PumpUntil([&] { return !::IsIconic(gui.Window()); }));
    }
    // The window came back through the second command, which started nothing.
    EXPECT_EQ(1u, ReadRecordedCommands(installed / "vk.exe").size());

    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// A program that closes signals its closing block. When the engine takes that signal up only
// after the next program's request went over the block, it serves the request, and the request's
// own signal is still set once the answer is in the block. The engine must not read its answer
// back as a request: a refusal's answer, read as a request, would end its serving altogether.
TEST_F(VkeProgram, ASignalThatOutlastedItsRequestLeavesTheEngineServing)
{
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    CEvent requestSignal;
    ASSERT_EQ(ERR_OK, requestSignal.Open("client_event"));

    const int32_t nUnknownCommand = 99;
    CBufferStream request, reply;
    ASSERT_EQ(ERR_OK, WriteBytes(&request, &nUnknownCommand, sizeof(nUnknownCommand)));
    EXPECT_EQ(ERR_INVALID_ARG, ExchangeKernelRequest(client.Channel(), request, reply));
    requestSignal.Set();
    EXPECT_TRUE(WaitForEventTakenUp(requestSignal));

    CStaticProperties props;
    EXPECT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, props));
    COperationStatus status;
    EXPECT_EQ(ERR_OK, client.Request(KernelCommand::GetStatus, true, status));
}
