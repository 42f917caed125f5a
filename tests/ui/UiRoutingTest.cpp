// Command routing through the frame (active view, its panes, the frame, the application), handlers
// of a base class named in a derived map, and when the application's loop does its idle work.
#include "support/UiThread.h"
#include "support/WindowDriver.h"
#include "tests/support/OperationLimit.h"

#include "ui/FrameWnd.h"
#include "ui/QuietTimer.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace
{
const UINT ID_PANE_ONLY = 42001;
const UINT ID_VIEW_ONLY = 42002;
const UINT ID_FRAME_ONLY = 42003;
const UINT ID_APP_ONLY = 42004;
const UINT ID_EVERYONE = 42005;
const UINT ID_NOBODY = 42006;
const UINT ID_BASE_INHERITED = 42007;
const UINT ID_BASE_QUALIFIED = 42008;

std::vector<std::string> g_calls;

class CRouteApp : public CWinApp
{
public:
    CRouteApp() : CWinApp("Routing") {}
    std::atomic<int> nIdle{0};
    BOOL OnIdle(LONG lCount) override
    {
        if (lCount == 0)
            ++nIdle;
        return CWinApp::OnIdle(lCount);
    }
    // The loop's messages of one kind that it took, so that the test knows it has dealt with one.
    std::atomic<UINT> nCounted{WM_NULL};
    std::atomic<int> nTaken{0};
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == nCounted)
            ++nTaken;
        return CWinApp::PreTranslateMessage(pMsg);
    }

protected:
    DECLARE_MESSAGE_MAP()
    void OnApp() { g_calls.push_back("app"); }
};

BEGIN_MESSAGE_MAP(CRouteApp, CWinApp)
    ON_COMMAND(ID_APP_ONLY, OnApp)
    ON_COMMAND(ID_EVERYONE, OnApp)
END_MESSAGE_MAP()

class CRoutePane : public CWnd
{
protected:
    DECLARE_MESSAGE_MAP()
    void OnPane() { g_calls.push_back("pane"); }
};

BEGIN_MESSAGE_MAP(CRoutePane, CWnd)
    ON_COMMAND(ID_PANE_ONLY, OnPane)
    ON_COMMAND(ID_EVERYONE, OnPane)
END_MESSAGE_MAP()

// A view passes commands to its pane before its own map.
class CRouteView : public CWnd
{
public:
    CRoutePane m_pane;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo) override
    {
        if (m_pane.GetSafeHwnd() && m_pane.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

protected:
    DECLARE_MESSAGE_MAP()
    void OnView() { g_calls.push_back("view"); }
};

BEGIN_MESSAGE_MAP(CRouteView, CWnd)
    ON_COMMAND(ID_VIEW_ONLY, OnView)
    ON_COMMAND(ID_PANE_ONLY, OnView)
    ON_COMMAND(ID_EVERYONE, OnView)
END_MESSAGE_MAP()

// Handlers a base frame has but does not map itself.
class CRouteBaseFrame : public CFrameWnd
{
public:
    void OnBaseQualified() { g_calls.push_back("base qualified"); }

protected:
    void OnBaseInherited() { g_calls.push_back("base inherited"); }
};

class CRouteFrame : public CRouteBaseFrame
{
protected:
    DECLARE_MESSAGE_MAP()
    void OnFrame() { g_calls.push_back("frame"); }
};

BEGIN_MESSAGE_MAP(CRouteFrame, CRouteBaseFrame)
    ON_COMMAND(ID_FRAME_ONLY, OnFrame)
    ON_COMMAND(ID_VIEW_ONLY, OnFrame)
    ON_COMMAND(ID_EVERYONE, OnFrame)
    ON_COMMAND(ID_BASE_INHERITED, OnBaseInherited)
    ON_COMMAND(ID_BASE_QUALIFIED, CRouteBaseFrame::OnBaseQualified)
END_MESSAGE_MAP()

std::string Route(HWND hFrame, UINT nID)
{
    g_calls.clear();
    ::SendMessageA(hFrame, WM_COMMAND, MAKEWPARAM(nID, 0), 0);
    std::string strCalls;
    for (const std::string& strCall : g_calls)
        strCalls += (strCalls.empty() ? "" : ",") + strCall;
    return strCalls;
}
} // namespace

TEST(UiRoutingTest, CommandsGoToTheActiveViewItsPanesTheFrameAndTheApplicationInThisOrder)
{
    CRouteApp app;
    CRouteFrame* pFrame = new CRouteFrame;
    ASSERT_TRUE(pFrame->CreateEx(0, nullptr, "Routing", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    HWND hFrame = pFrame->m_hWnd;
    CRouteView view;
    ASSERT_TRUE(view.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 100, 100), pFrame, AFX_IDW_PANE_FIRST));
    ASSERT_TRUE(view.m_pane.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 50, 50), &view, 1));
    pFrame->SetActiveView(&view);

    struct Case
    {
        UINT nID;
        const char* pszHandledBy;
    };
    const Case cases[] = {
        {ID_PANE_ONLY, "pane"},   {ID_VIEW_ONLY, "view"}, {ID_FRAME_ONLY, "frame"},
        {ID_APP_ONLY, "app"},     {ID_EVERYONE, "pane"},  {ID_NOBODY, ""},
        {ID_BASE_INHERITED, "base inherited"},            {ID_BASE_QUALIFIED, "base qualified"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.pszHandledBy, Route(hFrame, test.nID)) << test.nID;

    // A view that has gone is asked no more.
    view.DestroyWindow();
    EXPECT_EQ(nullptr, pFrame->GetActiveView());
    EXPECT_EQ("frame", Route(hFrame, ID_VIEW_ONLY));
    EXPECT_EQ("frame", Route(hFrame, ID_EVERYONE));
    ::DestroyWindow(hFrame);
}

namespace
{
// The application's loop on a thread of its own, around one window of the given class; a timer of
// the given period is set on the window when it is not 0.
template <class TWnd>
class CLoopOnThread
{
public:
    explicit CLoopOnThread(UINT nTimerMs = 0)
        : m_thread([this, nTimerMs]() {
              CRouteApp app;
              m_pApp = &app;
              TWnd window;
              if (!window.CreateEx(0, nullptr, "Idle", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr))
              {
                  m_bMade = true;
                  return;
              }
              if (nTimerMs != 0)
                  window.SetTimer(1, nTimerMs);
              m_hWnd = window.m_hWnd;
              m_bMade = true;
              app.Run();
              window.DestroyWindow();
          })
    {
        // Until the thread has made its window or failed to.
        CWindowDriver::WaitFor([&] { return m_bMade.load(); });
    }

    CRouteApp* m_pApp = nullptr;
    std::atomic<HWND> m_hWnd{nullptr};
    std::atomic<bool> m_bMade{false};

private:
    CUiThread m_thread;
};
} // namespace

namespace
{
// Its timer 8 polls something that never changes.
class CQuietPollWnd : public CWnd, public IQuietTimer
{
public:
    bool IsQuietTick(UINT_PTR nIDEvent) const override { return nIDEvent == 8; }
};
} // namespace

TEST(UiRoutingTest, IdleWorkFollowsInputAndTimersButNotMouseMovesPaintsAndQuietTicks)
{
    CLoopOnThread<CQuietPollWnd> loop;
    const HWND hWnd = loop.m_hWnd;
    ASSERT_NE(nullptr, hWnd);
    CRouteApp* pApp = loop.m_pApp;

    // Round trips through the loop, once it has taken a message: a message that should bring no
    // idle work is followed by none, and one that should is followed by no second pass. The loop
    // may answer several of them as it looks for messages at its idle point, before its idle work,
    // so they do not show that the idle work has run: a message that brings it is waited for.
    auto settle = [&]() {
        for (int i = 0; i < 3; ++i)
            if (!::SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_BLOCK, CWindowDriver::kSendTimeout, nullptr))
                return false;
        return true;
    };
    struct Case
    {
        const char* pszName;
        UINT nMessage;
        WPARAM wParam;
        int nIdlePasses;
    };
    const Case cases[] = {
        {"mouse move", WM_MOUSEMOVE, 0, 0},
        {"mouse move over the frame", WM_NCMOUSEMOVE, HTCAPTION, 0},
        {"paint", WM_PAINT, 0, 0},
        {"caret blink", 0x0118, 0, 0},
        {"key", WM_KEYDOWN, VK_SPACE, 1},
        {"click", WM_LBUTTONDOWN, MK_LBUTTON, 1},
        {"timer", WM_TIMER, 7, 1},
        {"quiet tick", WM_TIMER, 8, 0},
        {"command", WM_COMMAND, ID_NOBODY, 1},
    };
    ASSERT_TRUE(CWindowDriver::WaitFor([&] { return pApp->nIdle >= 1; })) << "no idle work after the start";
    ASSERT_TRUE(settle()) << "the loop did not answer";
    for (const Case& test : cases)
    {
        pApp->nCounted = test.nMessage;
        int nBefore = pApp->nIdle;
        for (int i = 0; i < 3; ++i)
        {
            const int nTaken = pApp->nTaken;
            ::PostMessageA(hWnd, test.nMessage, test.wParam, MAKELPARAM(10, 10));
            ASSERT_TRUE(CWindowDriver::WaitFor([&] { return pApp->nTaken > nTaken; }))
                << test.pszName << ": the loop did not take the message";
            const int nDue = (i + 1) * test.nIdlePasses;
            ASSERT_TRUE(CWindowDriver::WaitFor([&] { return pApp->nIdle - nBefore >= nDue; }, OPERATION_LIMIT_MS))
                << test.pszName << ": no idle work after the message";
            ASSERT_TRUE(settle()) << test.pszName << ": the loop did not answer";
        }
        EXPECT_EQ(3 * test.nIdlePasses, pApp->nIdle - nBefore) << test.pszName;
    }
}

namespace
{
// A timer whose work takes longer than its period: its next WM_TIMER is always due.
class CBusyTimerWnd : public CWnd
{
protected:
    DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR) { ::Sleep(20); }
};

BEGIN_MESSAGE_MAP(CBusyTimerWnd, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()
} // namespace

TEST(UiRoutingTest, IdleWorkStillRunsWhileATimerKeepsTheQueueFull)
{
    CLoopOnThread<CBusyTimerWnd> loop(1);
    ASSERT_NE(nullptr, (HWND)loop.m_hWnd);
    CRouteApp* pApp = loop.m_pApp;

    const int nBefore = pApp->nIdle;
    EXPECT_TRUE(CWindowDriver::WaitFor([&] { return pApp->nIdle - nBefore >= 3; }))
        << (pApp->nIdle - nBefore) << " idle passes while the timer kept the queue full";
}
