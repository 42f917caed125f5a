// The frame window with menu, toolbar and status bar: command-UI updates on idle and when a
// menu opens, accelerators, bar toggles, tooltips' texts, the context menu, and Exit.
#include "DemoFrame.h"
#include "support/PngWriter.h"
#include "support/UiThread.h"
#include "support/WindowDriver.h"

#include "ui/FileDialog.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <iterator>

namespace
{
typedef CWindowDriver Driver;

struct RunningFrame
{
    CDemoFrame* pFrame = nullptr;
    CUiThread thread;
    HWND hFrame = nullptr, hToolbar = nullptr, hStatus = nullptr;

    RunningFrame()
        : thread([this]() {
              CWinApp app("Demo");
              pFrame = new CDemoFrame;
              if (!pFrame->LoadFrame(IDR_DEMO_FRAME))
                  return;
              app.m_pMainWnd = pFrame;
              pFrame->SetWindowPos(HWND_TOP, 60, 60, 480, 300, SWP_SHOWWINDOW);
              app.Run();
          })
    {
        hFrame = Driver::WaitForShownWindow(nullptr, "Demo Frame");
        if (hFrame)
        {
            hToolbar = Driver::FindChild(hFrame, TOOLBARCLASSNAMEA, nullptr);
            hStatus = Driver::FindChild(hFrame, STATUSCLASSNAMEA, nullptr);
        }
    }

    bool ButtonEnabled(UINT nID) const { return Driver::ReadToolbarButtonState(hToolbar, nID) & TBSTATE_ENABLED; }
    bool ButtonChecked(UINT nID) const { return Driver::ReadToolbarButtonState(hToolbar, nID) & TBSTATE_CHECKED; }
};
}

TEST(UiFrameTest, MenuToolbarAndStatusBarFollowTheUpdateHandlers)
{
    RunningFrame run;
    ASSERT_NE(nullptr, run.hFrame);
    ASSERT_NE(nullptr, run.hToolbar);
    ASSERT_NE(nullptr, run.hStatus);

    // Flag off: the action is disabled everywhere, and its accelerator does nothing.
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadStatusPane(run.hStatus, 0) == "Ready"; }));
    EXPECT_EQ("Flag: off", Driver::ReadStatusPane(run.hStatus, 1));
    EXPECT_TRUE(Driver::WaitFor([&]() { return !run.ButtonEnabled(ID_DEMO_ACTION); }));
    EXPECT_TRUE(Driver::ReadMenuState(run.hFrame, ID_DEMO_ACTION) & MF_GRAYED);
    EXPECT_FALSE(Driver::ReadMenuState(run.hFrame, ID_DEMO_FLAG) & MF_CHECKED);
    Driver::PressKey(run.hFrame, VK_F5);

    // Flag on through the menu: the next idle pass enables, checks and relabels.
    ASSERT_TRUE(Driver::ChooseMenu(run.hFrame, { "File", "Flag" }));
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadStatusPane(run.hStatus, 1) == "Flag: on"; }));
    EXPECT_TRUE(Driver::WaitFor([&]() { return run.ButtonEnabled(ID_DEMO_ACTION) && run.ButtonChecked(ID_DEMO_FLAG); }));
    EXPECT_FALSE(Driver::ReadMenuState(run.hFrame, ID_DEMO_ACTION) & MF_GRAYED);
    EXPECT_TRUE(Driver::ReadMenuState(run.hFrame, ID_DEMO_FLAG) & MF_CHECKED);
    EXPECT_EQ(0, run.pFrame->m_nActions);   // the key pressed while disabled did nothing

    Driver::PressKey(run.hFrame, VK_F5);
    EXPECT_TRUE(Driver::WaitFor([&]() { return run.pFrame->m_nActions == 1; }));
    Driver::ClickToolbarButton(run.hToolbar, ID_DEMO_ACTION);
    EXPECT_TRUE(Driver::WaitFor([&]() { return run.pFrame->m_nActions == 2; }));
    const std::string strShot = Driver::SaveScreenshot(run.hFrame, "DemoFrame");
    const PngTexts expected = {
        {"Test", "UiFrameTest.MenuToolbarAndStatusBarFollowTheUpdateHandlers"},
        {"Title", "Demo Frame"},
        {"Class", Driver::ReadClassName(run.hFrame)},
    };
    EXPECT_EQ(expected, ReadPngTexts(strShot));

    // View > Status Bar hides the bar and unchecks the item.
    EXPECT_TRUE(Driver::ReadMenuState(run.hFrame, ID_VIEW_STATUS_BAR) & MF_CHECKED);
    ASSERT_TRUE(Driver::ChooseMenu(run.hFrame, { "View", "Status Bar" }));
    EXPECT_TRUE(Driver::WaitFor([&]() { return !Driver::IsVisible(run.hStatus); }));
    EXPECT_FALSE(Driver::ReadMenuState(run.hFrame, ID_VIEW_STATUS_BAR) & MF_CHECKED);

    // File > Exit ends the application's loop.
    ASSERT_TRUE(Driver::ChooseMenu(run.hFrame, { "File", "Exit" }));
    EXPECT_TRUE(run.thread.WaitDone());
}

// The layout made before the frame is shown leaves room for the bars: showing the frame then
// moves no child.
TEST(UiFrameTest, TheLayoutBeforeTheFrameIsShownIsTheLayoutShown)
{
    CWinApp app("Demo");
    CDemoFrame* pFrame = new CDemoFrame;
    ASSERT_TRUE(pFrame->LoadFrame(IDR_DEMO_FRAME));
    const HWND hFrame = pFrame->m_hWnd;
    const HWND hView = ::GetDlgItem(hFrame, AFX_IDW_PANE_FIRST);
    ASSERT_NE(nullptr, hView);
    ASSERT_FALSE(::IsWindowVisible(hFrame));
    auto placeOf = [&](HWND hWnd) {
        RECT rc = {};
        ::GetWindowRect(hWnd, &rc);
        ::MapWindowPoints(nullptr, hFrame, (POINT*)&rc, 2);
        return rc;
    };
    const RECT rcHidden = placeOf(hView);
    const RECT rcToolbar = placeOf(Driver::FindChild(hFrame, TOOLBARCLASSNAMEA, nullptr));
    EXPECT_GE(rcHidden.top, rcToolbar.bottom) << "the view starts below the toolbar";

    pFrame->ShowWindow(SW_SHOWNOACTIVATE);
    const RECT rcShown = placeOf(hView);
    EXPECT_TRUE(::EqualRect(&rcHidden, &rcShown))
        << rcHidden.top << "," << rcHidden.bottom << " then " << rcShown.top << "," << rcShown.bottom;
    ::DestroyWindow(hFrame);
}

TEST(UiFrameTest, ContextMenuShowsTheStatesOfTheUpdateHandlers)
{
    RunningFrame run;
    ASSERT_NE(nullptr, run.hFrame);
    run.pFrame->m_bFlag = true;

    ::PostMessageA(run.hFrame, WM_CONTEXTMENU, (WPARAM)run.hFrame, MAKELPARAM(120, 120));
    HWND hPopup = Driver::WaitForShownWindow("#32768", nullptr);
    ASSERT_NE(nullptr, hPopup);
    HMENU hMenu = (HMENU)::SendMessageA(hPopup, MN_GETHMENU, 0, 0);
    ASSERT_NE(nullptr, hMenu);
    EXPECT_FALSE(::GetMenuState(hMenu, ID_DEMO_ACTION, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(::GetMenuState(hMenu, ID_DEMO_FLAG, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(Driver::SaveScreenshot(hPopup, "DemoContextMenu").empty());

    // Choosing the first item sends its command to the frame.
    Driver::PressKey(hPopup, VK_DOWN);
    Driver::PressKey(hPopup, VK_RETURN);
    EXPECT_TRUE(Driver::WaitFor([&]() { return run.pFrame->m_nActions == 1; }));

    ::PostMessageA(run.hFrame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(run.thread.WaitDone());
}

// Keys that edit text go to an edit box that takes input, never to the frame's accelerator of the
// same key; the frame's other keys, a read-only box's copy and the frame's own keys stay the
// frame's.
TEST(UiFrameTest, EditingKeysInAnEditBoxAreNotTheFramesAccelerators)
{
    const WORD kDelete = 40101, kCopy = 40102, kPaste = 40103, kRefresh = 40104;
    ACCEL accelerators[] = {
        {FVIRTKEY, VK_DELETE, kDelete},          {FVIRTKEY | FCONTROL, 'C', kCopy},
        {FVIRTKEY | FCONTROL, 'V', kPaste},      {FVIRTKEY | FSHIFT, VK_INSERT, kPaste},
        {FVIRTKEY | FCONTROL, VK_INSERT, kCopy}, {FVIRTKEY, VK_F5, kRefresh},
    };
    CDemoFrame* pFrame = new CDemoFrame;
    ASSERT_TRUE(pFrame->LoadFrame(IDR_DEMO_FRAME));
    const HACCEL hTable = ::CreateAcceleratorTableA(accelerators, (int)std::size(accelerators));
    ASSERT_NE(nullptr, hTable);
    pFrame->m_hAccelTable = hTable;
    const HWND hEdit = ::CreateWindowExA(0, "EDIT", "text", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, pFrame->m_hWnd,
                                         nullptr, nullptr, nullptr);
    const HWND hReadOnly = ::CreateWindowExA(0, "EDIT", "text", WS_CHILD | WS_VISIBLE | ES_READONLY, 0, 30, 100, 20,
                                             pFrame->m_hWnd, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hEdit && hReadOnly);

    const struct
    {
        const char* pszKey;
        HWND hTarget;
        UINT nKey;
        UINT nModifier;   // 0, VK_CONTROL or VK_SHIFT
        bool bFramesCommand;
    } kCases[] = {
        {"Delete in the edit box", hEdit, VK_DELETE, 0, false},
        {"Ctrl+C in the edit box", hEdit, 'C', VK_CONTROL, false},
        {"Ctrl+V in the edit box", hEdit, 'V', VK_CONTROL, false},
        {"Shift+Insert in the edit box", hEdit, VK_INSERT, VK_SHIFT, false},
        {"Ctrl+Insert in the edit box", hEdit, VK_INSERT, VK_CONTROL, false},
        {"F5 in the edit box", hEdit, VK_F5, 0, true},
        {"Ctrl+C in a read-only box", hReadOnly, 'C', VK_CONTROL, true},
        {"Delete on the frame", pFrame->m_hWnd, VK_DELETE, 0, true},
    };
    for (const auto& c : kCases)
    {
        BYTE keys[256] = {};
        if (c.nModifier != 0)
            keys[c.nModifier] = 0x80;
        ASSERT_TRUE(::SetKeyboardState(keys));
        MSG msg = {c.hTarget, WM_KEYDOWN, c.nKey, 1};
        EXPECT_EQ(c.bFramesCommand, pFrame->PreTranslateMessage(&msg) != FALSE) << c.pszKey;
    }
    BYTE keys[256] = {};
    ::SetKeyboardState(keys);
    pFrame->m_hAccelTable = nullptr;
    ::DestroyAcceleratorTable(hTable);
    pFrame->DestroyWindow();
}

namespace
{
const UINT ID_LOOP_COMMAND = 40201;

enum class LoopKind
{
    MessageBox,
    PopupMenu,
    FileDialog,
    SystemFileDialog,
    FolderBrowser,
};

// The loop's result as "nothing chosen" (IDCANCEL, 0 or FALSE) or "chosen" (anything else).
const INT_PTR kChosen = 1;
const INT_PTR kNothingChosen = 0;

// What the command saw once its loop had returned.
struct LoopOutcome
{
    std::atomic<bool> bReturned{false};
    std::atomic<bool> bFrameAlive{false};
    std::atomic<bool> bClosePending{false};
    std::atomic<INT_PTR> nResult{-1};
    // A question asked after the loop, while the close waits: its answer and whether it showed.
    std::atomic<int> nLaterAnswer{-1};
    std::atomic<bool> bLaterQuestionShown{false};
};

// Counts the dialogs that the thread creates while it lives.
class CDialogCreationCount
{
public:
    CDialogCreationCount() { s_nCreated = 0; m_hHook = ::SetWindowsHookExA(WH_CBT, &Hook, nullptr, ::GetCurrentThreadId()); }
    ~CDialogCreationCount() { ::UnhookWindowsHookEx(m_hHook); }
    int Created() const { return s_nCreated; }

private:
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam)
    {
        if (nCode == HCBT_CREATEWND)
        {
            const CBT_CREATEWNDA* pCreate = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
            if (pCreate->lpcs->hwndParent == nullptr || !(pCreate->lpcs->style & WS_CHILD))
                ++s_nCreated;
        }
        return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
    }
    static thread_local int s_nCreated;
    HHOOK m_hHook;
};
thread_local int CDialogCreationCount::s_nCreated = 0;

// The folder the browser highlights as it opens: ended as chosen, it would give this one.
int CALLBACK SelectAtStart(HWND hBrowser, UINT nMessage, LPARAM, LPARAM)
{
    if (nMessage == BFFM_INITIALIZED)
        ::SendMessageA(hBrowser, BFFM_SETSELECTIONA, TRUE, (LPARAM) "C:\\windows");
    return 0;
}

// A frame whose command asks for the frame's close (as the engine's end does) and then waits in a
// loop of the system's, as a command waits for its question.
class CLoopFrame : public CFrameWnd
{
public:
    CLoopFrame(LoopKind kind, LoopOutcome& outcome) : m_kind(kind), m_outcome(outcome) {}

protected:
    DECLARE_MESSAGE_MAP()
    void OnLoopCommand()
    {
        PostMsg(WM_CLOSE);
        m_outcome.nResult = RunLoop();
        m_outcome.bFrameAlive = m_hWnd != nullptr && ::IsWindow(m_hWnd);
        m_outcome.bClosePending = IsClosePending();
        CDialogCreationCount dialogs;
        m_outcome.nLaterAnswer = MsgBox("Nobody should see this question.", nullptr, MB_YESNO);
        m_outcome.bLaterQuestionShown = dialogs.Created() > 0;
        m_outcome.bReturned = true;
    }

private:
    INT_PTR RunLoop()
    {
        switch (m_kind)
        {
        case LoopKind::MessageBox:
        {
            const int nAnswer = MsgBox("Nobody answers this question.", nullptr, MB_YESNO);
            return nAnswer == IDYES || nAnswer == IDNO ? kChosen : kNothingChosen;
        }
        case LoopKind::PopupMenu:
        {
            HMENU hMenu = ::CreatePopupMenu();
            ::AppendMenuA(hMenu, MF_STRING, 1, "Nobody chooses this");
            const BOOL nCommand = ::TrackPopupMenu(hMenu, TPM_RETURNCMD, 80, 80, 0, m_hWnd, nullptr);
            ::DestroyMenu(hMenu);
            return nCommand != 0 ? kChosen : kNothingChosen;
        }
        case LoopKind::FileDialog:
        {
            CFileDialog dialog(TRUE, nullptr, "typed.txt", OFN_HIDEREADONLY, "All Files|*.*|", this);
            return dialog.DoModal() == IDOK ? kChosen : kNothingChosen;
        }
        case LoopKind::SystemFileDialog:
        {
            // The system's own call, a name in its box: the dialog ends as if cancelled.
            char szName[MAX_PATH] = "typed.txt";
            OPENFILENAMEA ofn = {};
            ofn.lStructSize = sizeof(ofn);
            ofn.hwndOwner = m_hWnd;
            ofn.lpstrFile = szName;
            ofn.nMaxFile = sizeof(szName);
            ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
            return ::GetOpenFileNameA(&ofn) ? kChosen : kNothingChosen;
        }
        case LoopKind::FolderBrowser:
        {
            BROWSEINFOA info = {};
            info.hwndOwner = m_hWnd;
            info.lpszTitle = "Nobody chooses a folder";
            info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
            info.lpfn = &SelectAtStart;
            const HRESULT hrCom = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            LPITEMIDLIST pItem = ::SHBrowseForFolderA(&info);
            if (pItem)
                ::CoTaskMemFree(pItem);
            if (SUCCEEDED(hrCom))
                ::CoUninitialize();
            return pItem != nullptr ? kChosen : kNothingChosen;
        }
        }
        return -1;
    }

    LoopKind m_kind;
    LoopOutcome& m_outcome;
};

BEGIN_MESSAGE_MAP(CLoopFrame, CFrameWnd)
ON_COMMAND(ID_LOOP_COMMAND, OnLoopCommand)
END_MESSAGE_MAP()
}   // namespace

// A close that arrives while a command waits in a message box, a popup menu, a file dialog or the
// folder browser ends the loop as cancelled: the loop reports that nothing was chosen (not the
// name in the box nor the highlighted folder), and a question asked after it is answered IDCANCEL
// without showing. The frame lives on until the command has returned, then closes, and the
// thread's message loop ends.
TEST(UiFrameTest, ACloseDuringASystemLoopEndsTheLoopAsCancelledAndWaitsForTheCommand)
{
    const struct
    {
        const char* pszName;
        LoopKind kind;
    } kLoops[] = {{"message box", LoopKind::MessageBox},
                  {"popup menu", LoopKind::PopupMenu},
                  {"file dialog", LoopKind::FileDialog},
                  {"system file dialog", LoopKind::SystemFileDialog},
                  {"folder browser", LoopKind::FolderBrowser}};
    for (const auto& loop : kLoops)
    {
        SCOPED_TRACE(loop.pszName);
        LoopOutcome outcome;
        std::atomic<HWND> hFrame{nullptr};
        CUiThread thread([&]() {
            CWinApp app("Loop");
            CLoopFrame* pFrame = new CLoopFrame(loop.kind, outcome);
            if (!pFrame->LoadFrame(IDR_DEMO_FRAME))
                return;
            app.m_pMainWnd = pFrame;
            pFrame->SetWindowPos(HWND_TOP, 60, 60, 400, 300, SWP_SHOWWINDOW);
            hFrame = pFrame->m_hWnd;
            app.Run();
        });
        ASSERT_TRUE(Driver::WaitFor([&]() { return hFrame.load() != nullptr; }));
        ::PostMessageA(hFrame, WM_COMMAND, ID_LOOP_COMMAND, 0);
        EXPECT_TRUE(thread.WaitDone()) << "the loop or the frame did not end";
        EXPECT_TRUE(outcome.bReturned);
        EXPECT_TRUE(outcome.bFrameAlive) << "the frame went under the running command";
        EXPECT_TRUE(outcome.bClosePending);
        EXPECT_EQ(kNothingChosen, outcome.nResult.load()) << "the loop reported a choice";
        EXPECT_EQ(IDCANCEL, outcome.nLaterAnswer.load());
        EXPECT_FALSE(outcome.bLaterQuestionShown) << "a question was shown after the close began";
        EXPECT_FALSE(::IsWindow(hFrame));
    }
}
