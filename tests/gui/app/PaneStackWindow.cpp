// The pane stack in a window: its layout, the clicks on captions (also of a pane laid out shorter
// than its stored height), the drag of a caption's edge, the state kept in the registry and the
// route of commands to the focused pane.

#include "gui/app/PaneStack.h"

#include "gui/controls/ThemeManager.h"
#include "model/RegistryValue.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Checks a pane stack in a real 300 pixel wide popup by sending it mouse and command messages,
// then reading back its pane record and window rectangles. Each test builds its own StackWindow,
// which creates the host, the main pane and one captioned log pane, then lays them out. The tests
// work in the stack's client coordinates, so a caption position read from the record can be fed
// straight back as a click. Only the registry test leaves state outside its windows, and it
// deletes that key at its end.
typedef CWindowDriver Driver;
const int kLogPane = 2;
const UINT ID_TEST_COMMAND = 40001;

class CCommandPane : public CWnd
{
public:
    int m_nCommands = 0;

protected:
    DECLARE_MESSAGE_MAP()
    void OnTestCommand() { ++m_nCommands; }
    // Fills the whole client area and returns TRUE, which tells Windows that the background needs
    // no further erasing.
    BOOL OnEraseBkgnd(CDC* pDC)
    {
        CRect rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, RGB(255, 255, 255));
        return TRUE;
    }
};

BEGIN_MESSAGE_MAP(CCommandPane, CWnd)
ON_COMMAND(ID_TEST_COMMAND, OnTestCommand)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

struct StackWindow
{
    CWnd host;
    CCommandPane main;
    CCommandPane log;
    CPaneStack stack;

    explicit StackWindow(int nHeight = 400, int nLogHeight = 130, bool bVisible = false)
    {
        // A bare WS_POPUP has no border or title, so the client area is exactly 300 x nHeight and
        // the tests can calculate from nHeight directly.
        host.CreateEx(0, nullptr, "Pane stack", WS_POPUP | (bVisible ? WS_VISIBLE : 0), 10, 10, 300, nHeight, nullptr,
                      nullptr);
        main.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, host.m_hWnd, (HMENU)1);
        log.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, host.m_hWnd, (HMENU)2);
        stack.Create(&main, &host, 123);
        stack.AddPane(&log, kLogPane, nLogHeight, "Backup Log");
        stack.Layout();
    }
    // Runs before the members' destructors, so the child windows go down with the host while their
    // C++ objects still exist.
    ~StackWindow() { host.DestroyWindow(); }

    const CPaneStack::Pane& Log() const { return stack.GetPanes().front(); }
    // Converted from screen to stack coordinates, the system in which rcCaption is compared.
    CRect WindowRect(const CWnd& wnd) const
    {
        CRect rc;
        ::GetWindowRect(wnd.m_hWnd, &rc);
        ::MapWindowPoints(nullptr, stack.m_hWnd, (POINT*)&rc, 2);
        return rc;
    }
    void Press(int y) { stack.SendMsg(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, y)); }
    void Move(int y) { stack.SendMsg(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, y)); }
    void Release(int y) { stack.SendMsg(WM_LBUTTONUP, 0, MAKELPARAM(150, y)); }
    void Click(int y)
    {
        Press(y);
        Release(y);
    }
};

std::string RegistrySection()
{
    // The process id keeps test processes running at the same time out of each other's key.
    return "Settings\\PaneStackTest" + std::to_string(::GetCurrentProcessId());
}
}   // namespace

TEST(PaneStackWindow, LaysOutTheMainPaneAboveTheCaptionedPanes)
{
    const struct
    {
        int nClientHeight;
        int nStored;
        int nLaidOut;
    } cases[] = {
        {400, 130, 130},
        {400, 380, 300},   // at least 100 pixels stay above it
        {60, 130, 0},      // a client area too low: nothing negative
    };
    for (const auto& c : cases)
    {
        StackWindow window(c.nClientHeight, c.nStored);
        const int nBottom = c.nClientHeight;
        EXPECT_EQ(CRect(0, nBottom - c.nLaidOut, 300, nBottom), window.WindowRect(window.log)) << c.nStored;
        // The caption takes 24 pixels directly above its pane: with 400 and 380 the pane starts at
        // 100 and the caption spans 76 to 100, leaving 76 for the main pane.
        EXPECT_EQ(CRect(0, nBottom - c.nLaidOut - 24, 300, nBottom - c.nLaidOut), CRect(window.Log().rcCaption));
        EXPECT_EQ(std::max(nBottom - c.nLaidOut - 24, 0), window.WindowRect(window.main).Height());
        // Layout limits only what is shown; the stored 380 survives being laid out as 300.
        EXPECT_EQ(c.nStored, window.Log().nHeight);
    }
}

TEST(PaneStackWindow, ACaptionClickTogglesItsPaneAlsoWhenLaidOutShorter)
{
    for (int nStored : {130, 380})
    {
        StackWindow window(400, nStored);
        // The caption's middle, clear of the edge that would start a drag: 246 + 12 = 258 for 130,
        // 76 + 12 = 88 for 380.
        const int nCaption = window.Log().rcCaption.top + 12;
        window.Click(nCaption);
        EXPECT_EQ(1, window.Log().nState) << nStored;
        EXPECT_FALSE(Driver::IsVisible(window.log.m_hWnd));
        EXPECT_EQ(CRect(0, 376, 300, 400), CRect(window.Log().rcCaption));
        // The collapsed pane's caption sits at the bottom, 376 to 400, so 388 is its middle.
        window.Click(388);
        EXPECT_EQ(0, window.Log().nState) << nStored;
        EXPECT_EQ(nStored, window.Log().nHeight);
    }
}

TEST(PaneStackWindow, APressReleasedElsewhereTogglesNothing)
{
    StackWindow window;
    const int nCaption = window.Log().rcCaption.top + 12;
    window.Press(nCaption);
    window.Move(50);
    window.Release(50);
    EXPECT_EQ(0, window.Log().nState);
    window.Release(nCaption);   // no new press
    EXPECT_EQ(0, window.Log().nState);
}

TEST(PaneStackWindow, DraggingTheEdgeResizesAndDownToFifteenPixelsCollapses)
{
    StackWindow window;
    const int nTop = window.Log().rcCaption.top;   // 400 - 130 - 24
    // The top 4 pixels of the caption are its edge: a press there drags.
    window.Press(nTop + 2);
    // From 248 up to 198 is 50 pixels, so 130 grows to 180.
    window.Move(nTop - 48);
    EXPECT_EQ(180, window.Log().nHeight);
    // Movement counts from the press, not from the last move: 366 - 248 = 118, and 130 - 118 = 12,
    // under the collapse limit.
    window.Move(nTop + 120);
    window.Release(nTop + 120);
    EXPECT_EQ(12, window.Log().nHeight);
    EXPECT_EQ(1, window.Log().nState);
    window.Click(388);
    EXPECT_EQ(0, window.Log().nState);
    // Reopening uses the dragged height of 12, not the 130 from before the drag.
    EXPECT_EQ(CRect(0, 388, 300, 400), window.WindowRect(window.log));
}

TEST(PaneStackWindow, HeightsAndStatesComeBackFromTheRegistry)
{
    const std::string strSection = RegistrySection();
    {
        StackWindow window;
        window.stack.LoadState(strSection.c_str());   // nothing stored: as added
        EXPECT_EQ(130, window.Log().nHeight);
        EXPECT_EQ(0, window.Log().nState);
        window.Click(window.Log().rcCaption.top + 12);
        // Pressing and releasing the collapsed caption's edge without a move must change neither
        // height nor state, as the values loaded below show.
        window.Press(window.Log().rcCaption.top + 1);
        window.Release(window.Log().rcCaption.top + 1);
        window.stack.SaveState(strSection.c_str());
    }
    {
        // Added with 200, so a height of 130 can only have come from the registry.
        StackWindow window(400, 200);
        window.stack.LoadState(strSection.c_str());
        EXPECT_EQ(130, window.Log().nHeight);
        EXPECT_EQ(1, window.Log().nState);
        EXPECT_FALSE(Driver::IsVisible(window.log.m_hWnd));
    }
    GetAppRegValue(strSection.c_str(), nullptr).DeleteKey();
}

TEST(PaneStackWindow, CommandsGoToTheFocusedPaneElseToTheMainPane)
{
    StackWindow window(400, 130, true);
    ::SetFocus(window.log.m_hWnd);
    window.stack.SendMsg(WM_COMMAND, ID_TEST_COMMAND);
    EXPECT_EQ(1, window.log.m_nCommands);
    ::SetFocus(window.host.m_hWnd);
    // The host is no pane, so the command falls back to the main pane, and the log's count stays
    // at 1.
    window.stack.SendMsg(WM_COMMAND, ID_TEST_COMMAND);
    EXPECT_EQ(1, window.main.m_nCommands);
    EXPECT_EQ(1, window.log.m_nCommands);
}

TEST(PaneStackWindow, CaptionsAreDrawnWithTheirFrame)
{
    StackWindow window(300, 130, true);
    window.stack.SetPaneCaption(kLogPane, "Log: Backing up... [a.txt]");
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(Driver::Capture(window.host.m_hWnd, nWidth, nHeight, pixels));
    const COLORREF crBorder = CThemeManager::Instance().GetThemeBorderColor();
    // COLORREF keeps red in the low byte, the captured pixels keep blue there: RGB(1, 2, 3) is
    // 0x030201 but is compared as 0x010203.
    const DWORD dwBorder = (GetRValue(crBorder) << 16) | (GetGValue(crBorder) << 8) | GetBValue(crBorder);
    // The borderless host makes picture and client coordinates equal; the caption's top row is 300
    // - 130 - 24 = 146.
    EXPECT_EQ(dwBorder, pixels[(size_t)window.Log().rcCaption.top * nWidth + 150]);
    Driver::SaveScreenshot(window.host.m_hWnd, "pane_stack");
}
