// Context menus: the command-UI pass before the menu shows, where the keyboard's menu opens, and
// the chosen command reaching the owner.

#include "gui/controls/ContextMenu.h"

#include "ControlsTestIds.h"
#include "ui/CmdUI.h"
#include "ui/Wnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// The owner: Restore Selected is disabled and Refresh checked by their update handlers; Backup
// Selected and Remove have none.
class CContextOwner : public CWnd
{
public:
    // Runs from the timer while the menu is open, when the test's own code is held up inside the
    // tracking call.
    std::function<void()> m_onTimer;
    std::vector<UINT> m_commands;
    // Command ids in the order in which their update handlers ran, which shows both that each ran
    // once and in which sequence.
    std::vector<UINT> m_updated;

protected:
    DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR nID)
    {
        // A timer repeats until it is killed; stopping it before the callback makes the action run
        // once for each SetTimer.
        KillTimer(nID);
        if (m_onTimer)
            m_onTimer();
    }
    void OnUpdateRestore(CCmdUI* pCmdUI)
    {
        m_updated.push_back(pCmdUI->m_nID);
        pCmdUI->Enable(FALSE);
    }
    void OnUpdateRefresh(CCmdUI* pCmdUI)
    {
        m_updated.push_back(pCmdUI->m_nID);
        pCmdUI->SetCheck(1);
    }
    void OnBackupSelected() { m_commands.push_back(ID_TEST_BACKUP_SELECTED); }
};

BEGIN_MESSAGE_MAP(CContextOwner, CWnd)
    ON_WM_TIMER()
    ON_UPDATE_COMMAND_UI(ID_TEST_RESTORE_SELECTED, OnUpdateRestore)
    ON_UPDATE_COMMAND_UI(ID_TEST_REFRESH, OnUpdateRefresh)
    ON_COMMAND(ID_TEST_BACKUP_SELECTED, OnBackupSelected)
END_MESSAGE_MAP()

HWND FindOpenPopup()
{
    HWND hPopup = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            char szClass[16] = {};
            ::GetClassNameA(hWnd, szClass, sizeof(szClass));
            // "#32768" is the system's window class for menus. The visibility check passes over a
            // menu window that exists but is not shown.
            if (lstrcmpA(szClass, "#32768") != 0 || !::IsWindowVisible(hWnd))
                return TRUE;
            *(HWND*)lParam = hWnd;
            // Ends the enumeration at the first match; if there is none, hPopup stays null.
            return FALSE;
        },
        (LPARAM)&hPopup);
    return hPopup;
}

struct OwnerWindow
{
    CContextOwner owner;
    OwnerWindow()
    {
        owner.CreateEx(0, nullptr, "Context owner", WS_POPUP | WS_VISIBLE, 200, 150, 300, 200, nullptr, nullptr);
        // Menu tracking expects its owner in the foreground; otherwise the menu may not close or
        // take keys properly.
        owner.SetForegroundWindow();
    }
    ~OwnerWindow() { owner.DestroyWindow(); }
    // Runs the menu; while it is open, action gets the popup window.
    UINT Track(POINT pt, BOOL bReturnCommand, const std::function<void(HWND)>& action)
    {
        // Captures action by reference, which holds because tracking returns only after the menu
        // has closed, and the callback is cleared right after that.
        owner.m_onTimer = [&]() {
            HWND hPopup = FindOpenPopup();
            action(hPopup);
        };
        // The menu's own message loop delivers the timer 300 ms later, while the call below is
        // still blocked. The action has to close the menu or choose an item, or Track does not
        // return.
        owner.SetTimer(1, 300);
        UINT nResult = TrackContextMenu(&owner, &owner, &pt, IDR_TEST_CONTEXT_MENU, bReturnCommand);
        owner.m_onTimer = nullptr;
        return nResult;
    }
    void PumpMessages()
    {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
    }
};

// GetMenuState returns 0xFFFFFFFF for a command the menu does not have, so every flag then reads
// as set.
UINT StateOf(HMENU hMenu, UINT nCommand)
{
    return ::GetMenuState(hMenu, nCommand, MF_BYCOMMAND);
}
}   // namespace

TEST(ContextMenuTest, UpdateHandlersRunBeforeTheMenuShowsAndItemsWithoutOneStayEnabled)
{
    OwnerWindow window;
    // Each value starts as the opposite of what is expected, so the checks fail if the action
    // never runs.
    UINT nRestore = 0, nRefresh = 0, nBackupSelected = MF_GRAYED, nRemove = MF_GRAYED;
    window.Track(CPoint(250, 200), FALSE, [&](HWND hPopup) {
        // The popup window hands out its menu through MN_GETHMENU. The states are read while it is
        // open, after the update pass and before the menu goes away.
        HMENU hMenu = hPopup ? (HMENU)::SendMessageA(hPopup, MN_GETHMENU, 0, 0) : nullptr;
        nRestore = StateOf(hMenu, ID_TEST_RESTORE_SELECTED);
        nRefresh = StateOf(hMenu, ID_TEST_REFRESH);
        nBackupSelected = StateOf(hMenu, ID_TEST_BACKUP_SELECTED);
        nRemove = StateOf(hMenu, ID_TEST_REMOVE);
        ::EndMenu();
    });
    EXPECT_TRUE(nRestore & MF_GRAYED);
    EXPECT_TRUE(nRefresh & MF_CHECKED);
    EXPECT_FALSE(nBackupSelected & (MF_GRAYED | MF_DISABLED));
    EXPECT_FALSE(nRemove & (MF_GRAYED | MF_DISABLED));
    // Each update handler ran once, in the order of the items (separators are offered as 0).
    EXPECT_EQ((std::vector<UINT>{ID_TEST_RESTORE_SELECTED, ID_TEST_REFRESH}), window.owner.m_updated);
}

TEST(ContextMenuTest, TheKeyboardsMenuOpensFivePixelsIntoTheClientArea)
{
    OwnerWindow window;
    POINT ptClient = {0, 0};
    window.owner.ClientToScreen(&ptClient);
    // (-1, -1) is the position WM_CONTEXTMENU carries when the menu was called up from the
    // keyboard. A real mouse position, like the one below, comes back unchanged.
    const POINT ptKeyboard = {-1, -1};
    const POINT pt = GetContextMenuPoint(&window.owner, &ptKeyboard);
    EXPECT_EQ(ptClient.x + 5, pt.x);
    EXPECT_EQ(ptClient.y + 5, pt.y);
    const POINT ptMouse = {321, 234};
    EXPECT_EQ(321, GetContextMenuPoint(&window.owner, &ptMouse).x);

    RECT rcPopup = {};
    // Passes the raw keyboard position, not pt, so this also checks that TrackContextMenu does the
    // conversion itself.
    window.Track(ptKeyboard, FALSE, [&](HWND hPopup) {
        ::GetWindowRect(hPopup, &rcPopup);
        ::EndMenu();
    });
    EXPECT_EQ(pt.x, rcPopup.left);
    EXPECT_EQ(pt.y, rcPopup.top);
}

TEST(ContextMenuTest, TheChosenCommandReachesTheOwnerOrIsReturned)
{
    OwnerWindow window;
    // The keys are posted, so the action returns at once and the menu's loop then handles them:
    // Down highlights the first item, Return chooses it.
    auto chooseFirst = [](HWND hPopup) {
        ::PostMessageA(hPopup, WM_KEYDOWN, VK_DOWN, 0);
        ::PostMessageA(hPopup, WM_KEYDOWN, VK_RETURN, 0);
    };
    EXPECT_EQ((UINT)ID_TEST_BACKUP_SELECTED, window.Track(CPoint(250, 200), TRUE, chooseFirst));
    // Delivers whatever is still queued first, so that a command posted by mistake would show up
    // in the check below.
    window.PumpMessages();
    EXPECT_TRUE(window.owner.m_commands.empty()) << "a returned command is not sent";
    window.Track(CPoint(250, 200), FALSE, chooseFirst);
    window.PumpMessages();
    EXPECT_EQ(std::vector<UINT>{ID_TEST_BACKUP_SELECTED}, window.owner.m_commands);
}
