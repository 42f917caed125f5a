// The waits of the user's program as a user meets them: the wait dialog with its abort
// question, and the hidden status dialog that polls the engine.

#include "gui/app/OperationStatusDlg.h"
#include "gui/app/OperationStatusDlgIds.h"
#include "gui/app/WaitDlg.h"
#include "gui/app/WaitDlgIds.h"

#include "ScriptedEngineRun.h"
#include "support/UiThread.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace
{
typedef CWindowDriver Driver;

// The dialog's thread calls IsDone while the test's thread reads the count and sets the answer, so
// both fields are atomic.
class CCountingCondition : public IWaitCondition
{
public:
    explicit CCountingCondition(bool bDone) : m_bDone(bDone) {}
    bool IsDone() override
    {
        ++m_nAsked;
        return m_bDone;
    }
    std::atomic<bool> m_bDone;
    std::atomic<int> m_nAsked{0};
};

// Runs the modal dialog on a thread of its own, which leaves the test's thread free to drive it.
// The members' order matters: the dialog is given the condition's address, and pThread, declared
// after everything its lambda uses, is destroyed before it.
struct OpenWait
{
    CCountingCondition condition;
    CWaitDlg dialog;
    // -2 means DoModal has not returned yet; it differs from IDOK (1) and IDCANCEL (2).
    std::atomic<INT_PTR> nResult{-2};
    std::unique_ptr<CUiThread> pThread;
    HWND hDialog = nullptr;

    explicit OpenWait(bool bDone)
        : condition(bDone), dialog(&condition, "Downloading", "Downloading the backup set's configuration...",
                                   "Stop waiting for the download?")
    {
        pThread.reset(new CUiThread([this]() { nResult = dialog.DoModal(); }));
        // "#32770" is the window class of Windows dialogs. The handle is null when none showed in
        // time, so each test asserts it first.
        hDialog = Driver::WaitForShownWindow("#32770", "Downloading");
    }
};

// Answers the abort question with the button and returns the question's texts.
std::vector<std::string> AnswerAbortQuestion(HWND hDialog, int nButton)
{
    Driver::Click(::GetDlgItem(hDialog, IDCANCEL));
    return Driver::AnswerMessageBox(hDialog, nButton);
}

// A text must match as a whole; a part of a longer one does not count.
bool Contains(const std::vector<std::string>& texts, const std::string& strText)
{
    return std::find(texts.begin(), texts.end(), strText) != texts.end();
}

} // namespace

TEST(WaitDialog, AbortAsksFirstAndOnlyYesEndsTheWait)
{
    // The condition stays unmet throughout, so only the answer to the question can end this wait.
    OpenWait wait(false);
    ASSERT_NE(nullptr, wait.hDialog);
    EXPECT_EQ("Downloading the backup set's configuration...", Driver::ReadText(::GetDlgItem(wait.hDialog, IDC_WAIT_TEXT)));
    EXPECT_EQ("&Abort", Driver::ReadText(::GetDlgItem(wait.hDialog, IDCANCEL)));

    EXPECT_TRUE(Contains(AnswerAbortQuestion(wait.hDialog, IDNO), "Stop waiting for the download?"));
    // No: the dialog stays and goes on asking its condition.
    const int nAsked = wait.condition.m_nAsked;
    // The count was taken after the question was answered, so a higher one can only come from the
    // dialog asking again.
    EXPECT_TRUE(Driver::WaitFor([&]() { return wait.condition.m_nAsked > nAsked; }));
    EXPECT_TRUE(::IsWindow(wait.hDialog));
    EXPECT_EQ(-2, wait.nResult);

    EXPECT_TRUE(Contains(AnswerAbortQuestion(wait.hDialog, IDYES), "Stop waiting for the download?"));
    // The thread stores nResult once DoModal returns, so it has to end before the result is read.
    ASSERT_TRUE(wait.pThread->WaitDone());
    EXPECT_EQ(IDCANCEL, wait.nResult);
}

TEST(WaitDialog, AConditionMetEndsItWithOk)
{
    // Starts unmet so that the dialog is surely up and found before the condition turns true; met
    // from the start, it could close before its window was seen.
    OpenWait wait(false);
    ASSERT_NE(nullptr, wait.hDialog);
    wait.condition.m_bDone = true;
    ASSERT_TRUE(wait.pThread->WaitDone());
    EXPECT_EQ(IDOK, wait.nResult);
    EXPECT_GE(wait.condition.m_nAsked, 1);
}

TEST(OperationStatusDialog, PollsOnItsTimerAndShowsTheLastAnswer)
{
    // The process id keeps the channel's names apart from those of another test process running at
    // once.
    const std::string strPrefix = "VaultkeepTest_StatusDlg_" + std::to_string(::GetCurrentProcessId()) + "_";
    CScriptedEngine engine(strPrefix);
    COperationStatus status;
    status.nState = OPERATION_BACKUP;
    status.dProgress = 0.5;
    status.strStatus = "Uploading a.txt";
    status.nElapsedSeconds = 7;
    CBufferStream stream;
    WriteOperationStatus(&stream, 3, status);
    engine.Reply(std::string(stream.GetData(), stream.GetLength()));   // the first poll, at once
    status.nState = OPERATION_FINISHED;
    status.dProgress = 1.0;
    CBufferStream finished;
    WriteOperationStatus(&finished, 3, status);
    engine.Reply(std::string(finished.GetData(), finished.GetLength()));  // the first tick
    ASSERT_TRUE(engine.Start());

    CEngineClient client;
    client.m_channel.SetObjectNamePrefix(strPrefix);
    ASSERT_EQ(ERR_OK, client.m_channel.Open(true));
    COperationStatusDlg dialog;
    std::atomic<HWND> hDialog{nullptr};
    // Creating, polling, pumping and destroying share this thread, because Windows delivers a
    // window's messages to the thread that created it and lets only that one destroy it. If Create
    // fails, hDialog stays null and the test reports it.
    CUiThread thread([&]() {
        if (!dialog.Create(IDD_OPERATION_STATUS))
            return;
        dialog.StartPolling(&client, nullptr);
        hDialog = dialog.m_hWnd;
        MSG msg;
        // The status is checked after a message is fetched but before it is dispatched. Once a
        // tick has brought OPERATION_FINISHED, the next message ends the loop undispatched, so no
        // third poll goes out and the engine's log holds two requests.
        while (::GetMessageA(&msg, nullptr, 0, 0) > 0 && dialog.GetStatus().nState != OPERATION_FINISHED)
            ::DispatchMessageA(&msg);
        dialog.DestroyWindow();
    });
    ASSERT_TRUE(thread.WaitDone());
    ASSERT_NE(nullptr, (HWND)hDialog);
    EXPECT_EQ(OPERATION_FINISHED, dialog.GetStatus().nState);
    EXPECT_EQ("Finished", dialog.GetPoller().m_strState);
    EXPECT_EQ(100, dialog.GetPoller().m_nProgress);
    EXPECT_EQ(2u, engine.Log().size());
}

// While the engine idles the poll brings the same answer every time: the hidden dialog leaves its
// controls alone then, and its tick calls for no idle work; a changed answer is shown again.
TEST(OperationStatusDialog, TheSameAnswerAgainRewritesNothingAndCallsForNoIdleWork)
{
    const std::string strPrefix = "VaultkeepTest_StatusSame_" + std::to_string(::GetCurrentProcessId()) + "_";
    CScriptedEngine engine(strPrefix);
    COperationStatus status;
    status.nState = OPERATION_READY;
    status.strStatus = "Waiting";
    CBufferStream same;
    WriteOperationStatus(&same, 3, status);
    engine.Reply(std::string(same.GetData(), same.GetLength()));   // the first poll, at once
    engine.Reply(std::string(same.GetData(), same.GetLength()));   // the first tick
    // Only the text changes and the state stays OPERATION_READY, so a new text alone has to count
    // as a changed answer.
    status.strStatus = "Scheduled";
    CBufferStream changed;
    WriteOperationStatus(&changed, 3, status);
    engine.Reply(std::string(changed.GetData(), changed.GetLength()));   // the second tick
    ASSERT_TRUE(engine.Start());

    CEngineClient client;
    client.m_channel.SetObjectNamePrefix(strPrefix);
    ASSERT_EQ(ERR_OK, client.m_channel.Open(true));
    COperationStatusDlg dialog;
    // What the control held after a timer tick, and whether the dialog called that tick quiet.
    struct Tick
    {
        std::string strShown;
        bool bQuiet;
    };
    std::vector<Tick> ticks;
    CUiThread thread([&]() {
        if (!dialog.Create(IDD_OPERATION_STATUS))
            return;
        // The first poll writes "Waiting" into the control, so the marker has to be set after this
        // call.
        dialog.StartPolling(&client, nullptr);
        // Whatever writes the control again overwrites this.
        ::SetDlgItemTextA(dialog.m_hWnd, IDC_STATUS_TEXT, "untouched");
        MSG msg;
        // The count is tested before GetMessageA, so the loop ends right after the second tick,
        // without waiting for a third that has no reply queued.
        while (ticks.size() < 2 && ::GetMessageA(&msg, nullptr, 0, 0) > 0)
        {
            ::DispatchMessageA(&msg);
            // Other messages are dispatched too, but only the dialog's own timer counts as a tick.
            if (msg.message != WM_TIMER || msg.hwnd != dialog.m_hWnd)
                continue;
            // Read after the dispatch, when the tick's handler has run, so the text is what that
            // tick left behind.
            char szShown[64] = "";
            ::GetDlgItemTextA(dialog.m_hWnd, IDC_STATUS_TEXT, szShown, sizeof(szShown));
            ticks.push_back({szShown, dialog.IsQuietTick(msg.wParam)});
        }
        dialog.DestroyWindow();
    });
    ASSERT_TRUE(thread.WaitDone());
    // Also stops the test before the indexing below when Create failed and no tick was recorded.
    ASSERT_EQ(2u, ticks.size());
    // The first tick brought "Waiting" again and left the marker alone; the second brought
    // "Scheduled" and replaced it.
    EXPECT_EQ("untouched", ticks[0].strShown);
    EXPECT_TRUE(ticks[0].bQuiet);
    EXPECT_EQ("Scheduled", ticks[1].strShown);
    EXPECT_FALSE(ticks[1].bQuiet);
    EXPECT_EQ("Scheduled", dialog.GetPoller().m_strStatusText);
}
