// The edit prompt: grey text in an empty, enabled, unfocused edit, 2 pixels higher before
// Windows XP; the edit menu with its states and commands; the dialogs' background brush; and the
// prompt's lifetime with its window.

#include "gui/controls/EditPrompt.h"

#include "gui/controls/EditMenuIds.h"
#include "gui/controls/ThemeManager.h"

#include "ControlsTestSupport.h"
#include "MenuProbe.h"
#include "PaintCanvas.h"
#include "support/WindowDriver.h"
#include "ui/TempObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// These tests put a prompt on an edit through SetEditPrompt and check it from outside: the grey
// pixels its erase leaves on an off-screen canvas, the states of its context menu, and the
// messages that reach the parent. Each test builds its own PromptWindow, a popup host with the
// edit under test and a second edit that holds the focus. The host notes the windows whose context
// menu messages climb up to it. Windows version codes are injected for one scope at a time, so one
// test's choice does not reach the next.
class CPromptHost : public CWnd
{
public:
    std::vector<HWND> m_contextMenus;

protected:
    DECLARE_MESSAGE_MAP()
    void OnContextMenu(CWnd* pWnd, CPoint) { m_contextMenus.push_back(pWnd ? pWnd->m_hWnd : nullptr); }
};

BEGIN_MESSAGE_MAP(CPromptHost, CWnd)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

const char* const kPrompt = "Please specify command path here";

// With TemporaryWrapper the member edit stays without a handle, so code that must work for both
// kinds of wrapper goes through hEdit.
struct PromptWindow
{
    CPromptHost host;
    CWnd edit;
    CWnd other;
    HWND hEdit = nullptr;

    enum EWrapper
    {
        PermanentWrapper,
        // As dialogs pass it: GetDlgItem's temporary, deleted at the next idle pass.
        TemporaryWrapper,
    };

    explicit PromptWindow(const char* pszClass = "EDIT", bool bVisible = true, EWrapper wrapper = PermanentWrapper)
    {
        host.CreateEx(0, nullptr, "Prompt", WS_POPUP | (bVisible ? WS_VISIBLE : 0), 50, 50, 300, 80, nullptr, nullptr);
        // This edit takes the focus, because the prompt is not drawn in a focused edit and the one
        // under test must start unfocused.
        other.CreateEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 45, 100, 20, host.m_hWnd, nullptr);
        ::SetFocus(other.m_hWnd);
        // Made with the plain API, so no permanent wrapper exists for the handle until Attach, and
        // the class can be something other than an edit.
        hEdit = ::CreateWindowExA(WS_EX_CLIENTEDGE, pszClass, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 260,
                                  24, host.m_hWnd, nullptr, nullptr, nullptr);
        ::SendMessageA(hEdit, WM_SETFONT, (WPARAM)::GetStockObject(DEFAULT_GUI_FONT), 0);
        if (wrapper == TemporaryWrapper)
        {
            // Nothing is attached to hEdit here, so FromHandle has to hand out a temporary
            // wrapper.
            SetEditPrompt(CWnd::FromHandle(hEdit), kPrompt);
            return;
        }
        edit.Attach(hEdit);
        SetEditPrompt(&edit, kPrompt);
    }
    ~PromptWindow()
    {
        // Destroying the host takes its child windows along; the check covers a host that is
        // already gone.
        if (::IsWindow(host.m_hWnd))
            host.DestroyWindow();
    }

    // The prompt's pixels as the edit's erase draws them.
    int GreyPixels(int* pTopRow = nullptr)
    {
        CRect rcClient;
        ::GetClientRect(hEdit, &rcClient);
        // The canvas has the size of the client area, so canvas and client coordinates are the
        // same.
        CPaintCanvas canvas(rcClient.Width(), rcClient.Height());
        ::SendMessageA(hEdit, WM_ERASEBKGND, (WPARAM)canvas.Handle(), 0);
        const COLORREF crGrey = ::GetSysColor(COLOR_GRAYTEXT);
        int nTop = -1;
        // Rows are scanned from the top and both loops stop at the first grey pixel, so nTop is
        // the highest grey row, or -1 when there is none.
        for (int y = 0; y < canvas.Height() && nTop < 0; ++y)
            for (int x = 0; x < canvas.Width() && nTop < 0; ++x)
                nTop = canvas.Pixel(x, y) == crGrey ? y : -1;
        if (pTopRow)
            *pTopRow = nTop;
        // The counter is shared by all PromptWindow objects, so every call saves its picture under
        // a new number.
        canvas.SavePng(std::string("editprompt-") + std::to_string(s_nShot++));
        return canvas.CountColor(rcClient, crGrey);
    }
    static inline int s_nShot = 0;
};

TEST(EditPromptTest, TheGreyPromptShowsOnlyInAnEmptyEnabledUnfocusedEdit)
{
    PromptWindow window;
    EXPECT_GT(window.GreyPixels(), 20);
    CWindowDriver::SaveScreenshot(window.host.m_hWnd, "editprompt-window");

    // Each case breaks one of the three conditions and then undoes it, so the cases do not depend
    // on each other and the prompt is also seen to come back.
    const struct
    {
        const char* pszCase;
        std::function<void(PromptWindow&)> change;
        std::function<void(PromptWindow&)> undo;
    } cases[] = {
        {"disabled", [](PromptWindow& w) { ::EnableWindow(w.edit.m_hWnd, FALSE); },
         [](PromptWindow& w) { ::EnableWindow(w.edit.m_hWnd, TRUE); }},
        {"one character", [](PromptWindow& w) { ::SetWindowTextA(w.edit.m_hWnd, "x"); },
         [](PromptWindow& w) { ::SetWindowTextA(w.edit.m_hWnd, ""); }},
        {"focused", [](PromptWindow& w) { ::SetFocus(w.edit.m_hWnd); },
         [](PromptWindow& w) { ::SetFocus(w.other.m_hWnd); }},
    };
    for (const auto& test : cases)
    {
        test.change(window);
        EXPECT_EQ(0, window.GreyPixels()) << test.pszCase;
        test.undo(window);
        EXPECT_GT(window.GreyPixels(), 20) << test.pszCase;
    }
}

// The heap hands freed blocks of a size to the next allocations of that size: blocks as large as
// a window wrapper, every word of them holding the focused window's handle, make a stale wrapper
// read as if it served the focused window.
std::vector<std::vector<HWND>> ReuseFreedWrappers(HWND hFocused)
{
    std::vector<std::vector<HWND>> blocks;
    // Reserved first, so that growing the outer vector does not allocate and free blocks of its
    // own between the fills.
    blocks.reserve(64);
    // The division rounds up to whole handles: a wrapper of 20 bytes with 8-byte handles would
    // give (20 + 7) / 8 = 3.
    for (int i = 0; i < 64; ++i)
        blocks.emplace_back((sizeof(CWnd) + sizeof(HWND) - 1) / sizeof(HWND), hFocused);
    return blocks;
}

TEST(EditPromptTest, ThePromptOutlivesTheTemporaryWrapperItWasGiven)
{
    PromptWindow window("EDIT", true, PromptWindow::TemporaryWrapper);
    TempObjects::Purge();
    // The order matters: the purge frees the wrapper, the fill takes its memory, and only then is
    // the edit redrawn. The named variable keeps the blocks allocated until the test ends.
    const auto blocks = ReuseFreedWrappers(::GetFocus());
    ::RedrawWindow(window.hEdit, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_GT(window.GreyPixels(), 20);
    CWindowDriver::SaveScreenshot(window.host.m_hWnd, "editprompt-after-idle");
}

TEST(EditPromptTest, BeforeWindowsXpThePromptSitsTwoPixelsHigher)
{
    PromptWindow window;
    int nTopXp = -1;
    int nTop2000 = -1;
    {
        // Each version code lives in its own scope, so the first is put back before the second is
        // set.
        CInjectedOSVersion xp(0x8004);
        window.GreyPixels(&nTopXp);
    }
    {
        CInjectedOSVersion w2000(0x8003);
        window.GreyPixels(&nTop2000);
    }
    // A value of -1 would mean that no grey was found; more than 2 also keeps the row two pixels
    // higher inside the canvas.
    ASSERT_GT(nTopXp, 2);
    EXPECT_EQ(nTopXp - 2, nTop2000);
}

TEST(EditPromptTest, TheEditMenuEnablesItsCommandsByTheTextAndSelection)
{
    PromptWindow window;
    CMenuProbe probe;
    // WM_CONTEXTMENU carries screen coordinates. The host lies at 50,50 and the edit at 10,10 in
    // it, so 80,80 is a point over the edit.
    auto openMenu = [&] {
        probe.Run([&] {
            ::SendMessageA(window.edit.m_hWnd, WM_CONTEXTMENU, (WPARAM)window.edit.m_hWnd, MAKELPARAM(80, 80));
        });
    };
    openMenu();
    ASSERT_TRUE(probe.m_bOpened);
    EXPECT_FALSE(probe.IsEnabled(ID_EDIT_COPY));
    EXPECT_FALSE(probe.IsEnabled(ID_EDIT_CUT));
    EXPECT_FALSE(probe.IsEnabled(ID_EDIT_DELETE));
    EXPECT_FALSE(probe.IsEnabled(ID_EDIT_SELECT_ALL_TEXT));
    EXPECT_FALSE(probe.IsEnabled(ID_EDIT_UNDO));
    // Expected even for an empty edit, and without the test putting anything on the clipboard.
    EXPECT_TRUE(probe.IsEnabled(ID_EDIT_PASTE));

    ::SetWindowTextA(window.edit.m_hWnd, "C:\\Tools\\run.cmd");
    ::SendMessageA(window.edit.m_hWnd, EM_SETSEL, 0, 3);
    openMenu();
    EXPECT_TRUE(probe.IsEnabled(ID_EDIT_COPY));
    EXPECT_TRUE(probe.IsEnabled(ID_EDIT_DELETE));
    // Three of the 16 characters are selected, so there is still something left to select.
    EXPECT_TRUE(probe.IsEnabled(ID_EDIT_SELECT_ALL_TEXT));

    // The commands come to the edit's window: Delete takes the selection, Select All the rest.
    window.edit.SendMsg(WM_COMMAND, ID_EDIT_DELETE);
    EXPECT_EQ("Tools\\run.cmd", CWindowDriver::ReadText(window.edit.m_hWnd));
    window.edit.SendMsg(WM_COMMAND, ID_EDIT_SELECT_ALL_TEXT);
    // Both start with values other than the expected ones, so an EM_GETSEL that fills in nothing
    // cannot pass.
    DWORD dwStart = 1, dwEnd = 0;
    ::SendMessageA(window.edit.m_hWnd, EM_GETSEL, (WPARAM)&dwStart, (LPARAM)&dwEnd);
    EXPECT_EQ(0u, dwStart);
    // Deleting the 3 selected characters from 16 leaves 13, and the end of a selection is
    // exclusive.
    EXPECT_EQ(13u, dwEnd);
}

TEST(EditPromptTest, AWindowThatIsNoEditKeepsItsOwnContextMenu)
{
    PromptWindow window("STATIC");
    CMenuProbe probe;
    probe.Run(
        [&] { ::SendMessageA(window.edit.m_hWnd, WM_CONTEXTMENU, (WPARAM)window.edit.m_hWnd, MAKELPARAM(80, 80)); });
    EXPECT_FALSE(probe.m_bOpened);
    // The default window procedure passes WM_CONTEXTMENU on to the parent with the child's handle
    // still in wParam, which is what the host recorded.
    EXPECT_EQ(std::vector<HWND>{window.edit.m_hWnd}, window.host.m_contextMenus);
}

TEST(EditPromptTest, DialogsAndStaticsGetTheLightBrushOthersNothing)
{
    CPaintCanvas canvas(4, 4);
    // An unusual background colour, so that any change made by GetCtlColorBrush shows.
    const COLORREF crBefore = ::SetBkColor(canvas.Handle(), RGB(1, 2, 3));
    EXPECT_EQ(nullptr, GetCtlColorBrush(canvas.DC(), nullptr, CTLCOLOR_EDIT));
    EXPECT_EQ(RGB(1, 2, 3), ::GetBkColor(canvas.Handle()));
    HBRUSH hDialog = GetCtlColorBrush(canvas.DC(), nullptr, CTLCOLOR_DLG);
    ASSERT_NE(nullptr, hDialog);
    EXPECT_EQ(GetThemeLightColor(), ::GetBkColor(canvas.Handle()));
    EXPECT_EQ(hDialog, GetCtlColorBrush(canvas.DC(), nullptr, CTLCOLOR_STATIC));
    ::SetBkColor(canvas.Handle(), crBefore);
}

TEST(EditPromptTest, ThePromptGoesWithItsWindowAfterTheLastMessage)
{
    for (int i = 0; i < 3; ++i)
    {
        PromptWindow window("EDIT", false);
        const HWND hEdit = window.edit.m_hWnd;
        // Detached before it is destroyed, so the cleanup cannot rest on the member edit. The
        // handle is copied beforehand because Detach clears it from the wrapper.
        window.edit.Detach();
        ::DestroyWindow(hEdit);
        // No permanent wrapper may remain mapped to the dead handle.
        EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hEdit));
        EXPECT_FALSE(::IsWindow(hEdit));
    }
}
}
