// The main frame in this process, on a thread of its own: its toolbar buttons and its menu bar
// drawn in the theme (rendered into bitmaps and checked pixel by pixel), the frame on the display
// in each state (screenshots), and F1 and Help > Contents asking the help viewer for the
// contents of vk.chm beside the program.

#include "gui/app/HelpCommands.h"
#include "gui/app/MainFrame.h"
#include "gui/app/MainFrameIds.h"
#include "gui/app/ModuleFolder.h"
#include "gui/controls/MenuXP.h"
#include "gui/controls/ThemeManager.h"
#include "tests/gui/controls/PaintCanvas.h"
#include "ui/WinApp.h"

#include "support/PngWriter.h"
#include "support/UiThread.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace
{
// WM_APP + 0x321 is 0x8321, inside the range from 0x8000 to 0xBFFF that Windows leaves to
// applications, so it cannot collide with a system message or a registered one.
const UINT kRunOnFrame = WM_APP + 0x321;
// Canvases are filled with this magenta before drawing, so a pixel that still has it was left
// untouched by the painter.
const COLORREF kMarker = RGB(255, 0, 255);

// The frame with a plain client window of its own; kRunOnFrame runs a function on the frame's thread,
// also inside a menu's or dialog's own loop.
class CTestFrame : public CMainFrame
{
protected:
    CWnd* CreateView() override
    {
        m_pClient.reset(new CWnd);
        if (!m_pClient->Create("STATIC", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, AFX_IDW_PANE_FIRST))
            return nullptr;
        return m_pClient.get();
    }
    // lParam points to a std::function owned by the sender. It must arrive by SendMessage, which
    // holds the sender until the call returns; a posted message could outlive the function it
    // points to.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kRunOnFrame)
        {
            (*reinterpret_cast<std::function<void()>*>(lParam))();
            return 0;
        }
        return CMainFrame::WindowProc(message, wParam, lParam);
    }

private:
    // Owns the client's CWnd object, which therefore lives until the frame object is destroyed or
    // CreateView runs again.
    std::unique_ptr<CWnd> m_pClient;
};

// The application answers About as vk's does (its dialog is tested on its own), so the Help menu
// offers it as vk's does.
class CAboutAnsweringApp : public CWinApp
{
public:
    CAboutAnsweringApp() : CWinApp("Main frame test") {}

protected:
    DECLARE_MESSAGE_MAP()
    void OnAppAbout() {}
};

BEGIN_MESSAGE_MAP(CAboutAnsweringApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

struct HelpRequest
{
    HWND hOwner = nullptr;
    std::string strFile;
    UINT nCommand = 0;
    DWORD_PTR dwData = 0;
    // Calls since the record was last reset. The tests wait for this to become 1 before they read
    // the other fields.
    int nCount = 0;
};
HelpRequest g_help;

HWND WINAPI RecordHelpRequest(HWND hOwner, LPCSTR pszFile, UINT nCommand, DWORD_PTR dwData)
{
    g_help.hOwner = hOwner;
    // A std::string cannot be built from a null pointer, so a request without a file is recorded
    // as an empty name.
    g_help.strFile = pszFile != nullptr ? pszFile : "";
    g_help.nCommand = nCommand;
    g_help.dwData = dwData;
    ++g_help.nCount;
    return nullptr;
}

// Each test gets a new frame. The test body runs on the test's thread while RunFrame pumps
// messages on another, so the two meet through SendMessage, OnFrame and the atomic members.
class MainFrameWindow : public ::testing::Test
{
protected:
    // The stored settings are deleted before the frame's thread starts, so values that an earlier
    // run left under these keys cannot reach the new frame.
    void SetUp() override
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, "SOFTWARE\\Halvorix\\Vaultkeep\\Settings\\Main");
        ::RegDeleteTreeA(HKEY_CURRENT_USER, "SOFTWARE\\Halvorix\\Vaultkeep\\Settings\\View");
        m_pUi.reset(new CUiThread([this] { RunFrame(); }));
        // Waits for either outcome: without m_bFailed, a frame that failed to load would be
        // noticed only when the wait gave up. The assertion after it then tells the two apart.
        ASSERT_TRUE(CWindowDriver::WaitFor([this] { return m_hFrame != nullptr || m_bFailed; }));
        ASSERT_NE(nullptr, (HWND)m_hFrame);
        m_hToolBar = ::GetDlgItem(m_hFrame, AFX_IDW_TOOLBAR);
        ASSERT_NE(nullptr, m_hToolBar);
        CWindowDriver::WaitForPainted(m_hFrame);
    }
    void TearDown() override
    {
        // The thread object goes first, so the help function is replaced only after the object
        // that ran the frame has been destroyed.
        m_pUi.reset();
        SetHtmlHelpFunction(nullptr);
    }

    // The menu bar where the system put it, on its items' rows, in the frame's window coordinates.
    CRect MenuBar() const
    {
        // GetMenuBarInfo fails unless the structure's size is filled in beforehand.
        MENUBARINFO bar = {sizeof(bar)};
        CRect rcWindow, rcFirst;
        ::GetWindowRect(m_hFrame, &rcWindow);
        // On failure the result is an empty rectangle, which the callers test for before they use
        // any coordinate.
        if (!::GetMenuBarInfo(m_hFrame, OBJID_MENU, 0, &bar) ||
            !::GetMenuItemRect(m_hFrame, ::GetMenu(m_hFrame), 0, &rcFirst))
            return CRect();
        // Left and right come from the bar, top and bottom from its first item. Both are in screen
        // coordinates, so the window's origin is subtracted: in a window at (40, 40), an item
        // whose top is at 70 on the screen gets a top of 30.
        CRect rcBar(bar.rcBar.left, rcFirst.top, bar.rcBar.right, rcFirst.bottom);
        rcBar.OffsetRect(-rcWindow.left, -rcWindow.top);
        return rcBar;
    }

    // The body of the frame's thread. It creates the frame, publishes it to the test, pumps
    // messages until the loop ends, and destroys the window here because Windows lets only the
    // creating thread do that.
    void RunFrame()
    {
        CAboutAnsweringApp app;
        // Installed before the frame and its menus exist, and removed after the window is
        // destroyed, so the hook spans the window's whole life.
        CMenuXP::InstallHook();
        CTestFrame* pFrame = new CTestFrame;
        if (!pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
        {
            m_bFailed = true;
            return;
        }
        ::SetWindowPos(pFrame->m_hWnd, nullptr, 40, 40, 640, 420, SWP_NOZORDER);
        pFrame->ShowWindow(SW_SHOWNORMAL);
        pFrame->UpdateWindow();
        // Stored before m_hFrame on purpose. SetUp waits for the atomic handle, so once the test's
        // thread sees it, this plain pointer has been written too.
        m_pFrame = pFrame;
        m_hFrame = pFrame->m_hWnd;
        MSG msg;
        // GetMessage returns 0 for WM_QUIT and -1 for an error; comparing with > 0 ends the loop
        // in both cases.
        while (::GetMessageA(&msg, nullptr, 0, 0) > 0)
        {
            // Keyboard shortcuts have to be looked for before dispatch. A message that was handled
            // here is skipped, so it does not reach its window a second time.
            if (PreTranslateThroughParents(&msg))
                continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ::DestroyWindow(m_hFrame);
        CMenuXP::UninstallHook();
    }

    // Runs on the frame's thread and waits for it.
    void OnFrame(std::function<void()> work) { ::SendMessageA(m_hFrame, kRunOnFrame, 0, (LPARAM)&work); }

    // The toolbar's TB_GETITEMRECT and TB_SETHOTITEM take a button's position, not its command, so
    // the command is translated first. An unknown command gives -1.
    int ButtonIndex(UINT nCommand) { return (int)::SendMessageA(m_hToolBar, TB_COMMANDTOINDEX, nCommand, 0); }
    CRect ButtonRect(UINT nCommand)
    {
        // The toolbar writes straight into this rectangle from the frame's thread. That works
        // because both threads share one process; these messages are not marshalled between
        // processes.
        CRect rc;
        ::SendMessageA(m_hToolBar, TB_GETITEMRECT, ButtonIndex(nCommand), (LPARAM)&rc);
        return rc;
    }
    // One stage of the toolbar's custom drawing, sent to the frame as the toolbar sends it.
    LRESULT SendCustomDraw(CPaintCanvas& canvas, DWORD dwStage, UINT nCommand, const RECT& rc)
    {
        NMTBCUSTOMDRAW draw = {};
        draw.nmcd.hdr.hwndFrom = m_hToolBar;
        draw.nmcd.hdr.idFrom = AFX_IDW_TOOLBAR;
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = dwStage;
        draw.nmcd.hdc = canvas.Handle();
        draw.nmcd.rc = rc;
        // In the item stages a toolbar puts the button's command id here, not its index. For the
        // stages of the whole bar the tests pass 0.
        draw.nmcd.dwItemSpec = nCommand;
        // Sent, not posted, so the drawing is finished on return and the result is the frame's own
        // CDRF_ answer.
        return ::SendMessageA(m_hFrame, WM_NOTIFY, AFX_IDW_TOOLBAR, (LPARAM)&draw);
    }
    // The button drawn into a canvas of the toolbar's size that starts as the marker colour.
    void DrawButton(CPaintCanvas& canvas, UINT nCommand)
    {
        canvas.Clear(kMarker);
        // CDRF_SKIPDEFAULT tells the toolbar to draw nothing itself, so what is on the canvas must
        // be the complete button.
        EXPECT_EQ(CDRF_SKIPDEFAULT, SendCustomDraw(canvas, CDDS_ITEMPREPAINT, nCommand, ButtonRect(nCommand)));
    }
    // TB_SETSTATE replaces the whole state instead of adding to it. A state of 0 therefore
    // disables the button, and a pressed one must be given TBSTATE_ENABLED again.
    void SetButtonState(UINT nCommand, BYTE nState)
    {
        ::SendMessageA(m_hToolBar, TB_SETSTATE, nCommand, MAKELPARAM(nState, 0));
    }

    std::unique_ptr<CUiThread> m_pUi;
    // Set by the frame's thread and polled by the test's thread, hence atomic, like m_bFailed.
    std::atomic<HWND> m_hFrame{nullptr};
    std::atomic<bool> m_bFailed{false};
    // The tests use it inside OnFrame, so that the frame object's methods run on the thread that
    // owns its window.
    CMainFrame* m_pFrame = nullptr;
    HWND m_hToolBar = nullptr;
};

CRect ToolBarRect(HWND hToolBar)
{
    CRect rc;
    ::GetClientRect(hToolBar, &rc);
    return rc;
}

// The colour that a painter's fill puts at (x, y) of rc.
COLORREF ReferenceColor(const std::function<void(CDC*, const RECT*)>& fill, const RECT& rc, int x, int y)
{
    // The fill gets the same rectangle as the real drawing, since a gradient's colour at a point
    // depends on where the rectangle begins and ends. The canvas starts at (0, 0) and reaches one
    // pixel past rc: a right edge of 8 gives a width of 9.
    CPaintCanvas reference(rc.right + 1, rc.bottom + 1, kMarker);
    fill(reference.DC(), &rc);
    return reference.Pixel(x, y);
}

// The pixels of the rectangle with a colour of their own, not a grey (the marker does not count).
int CountColoured(const CPaintCanvas& canvas, const RECT& rc)
{
    int nCount = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
        {
            const COLORREF cr = canvas.Pixel(x, y);
            const int nMax = std::max({GetRValue(cr), GetGValue(cr), GetBValue(cr)});
            const int nMin = std::min({GetRValue(cr), GetGValue(cr), GetBValue(cr)});
            // The spread between the strongest and weakest channel measures colour. RGB(200, 150,
            // 120) has a spread of 80 and counts; RGB(128, 128, 128) has 0 and does not. The
            // marker's spread is 255, so it has to be excluded by name.
            nCount += cr != kMarker && nMax - nMin > 40 ? 1 : 0;
        }
    return nCount;
}

// The pixels of the rectangle in which the two canvases differ.
int CountDifferent(const CPaintCanvas& a, const CPaintCanvas& b, const RECT& rc)
{
    int nCount = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            nCount += a.Pixel(x, y) != b.Pixel(x, y) ? 1 : 0;
    return nCount;
}
}   // namespace

TEST_F(MainFrameWindow, ToolbarBackgroundAndButtonsAreDrawnInTheThemeForEachState)
{
    ASSERT_TRUE(IsHighColorDisplay());
    const CRect rcBar = ToolBarRect(m_hToolBar);
    CPaintCanvas canvas(rcBar.Width(), rcBar.Height(), kMarker);

    // The background: the bar's vertical gradient, the asked rectangle and the indent before it.
    CRect rcAsked(rcBar);
    // Leaves ten columns out of the request. The frame must fill them as well, which is why the
    // gradient is sampled at x = 2, inside the indent.
    rcAsked.left = 10;
    // This answer makes the toolbar send the drawing stages for each button; without it the frame
    // would never be asked to draw them.
    EXPECT_EQ(CDRF_NOTIFYITEMDRAW, SendCustomDraw(canvas, CDDS_PREPAINT, 0, rcAsked));
    CRect rcFilled(rcAsked);
    rcFilled.left = 0;
    const auto fillBar = [](CDC* pDC, const RECT* pRect) { GetThemePainter()->FillVertGradient(pDC, pRect); };
    for (int y : {1, rcBar.Height() / 2, rcBar.Height() - 2})
        EXPECT_EQ(ReferenceColor(fillBar, rcFilled, 2, y), canvas.Pixel(2, y)) << y;
    // No marker left means that the fill covered the whole bar, not just the sampled points.
    EXPECT_EQ(0, canvas.CountColor(rcBar, kMarker));
    canvas.SavePng("frame_toolbar_background");
    // The frame answers for these item stages as well, so the toolbar adds nothing of its own
    // around a button. The stage after the whole bar is left to the default.
    for (DWORD dwStage : {CDDS_ITEMPOSTPAINT, CDDS_ITEMPREERASE, CDDS_ITEMPOSTERASE})
        EXPECT_EQ(CDRF_SKIPDEFAULT, SendCustomDraw(canvas, dwStage, ID_FILE_BACKUP, ButtonRect(ID_FILE_BACKUP)));
    EXPECT_EQ(CDRF_DODEFAULT, SendCustomDraw(canvas, CDDS_POSTPAINT, 0, rcBar));

    const CRect rcButton = ButtonRect(ID_FILE_BACKUP);
    CRect rcFace(rcButton);
    rcFace.top += 1;
    const int yMiddle = (rcButton.top + rcButton.bottom) / 2;
    // The picture is looked for from 3 to 35 pixels into the button and the text from 40 on, so
    // neither count picks up the other.
    const CRect rcText(rcButton.left + 40, rcButton.top, rcButton.right, rcButton.bottom);

    // Normal: no face; the picture and the text only.
    SetButtonState(ID_FILE_BACKUP, TBSTATE_ENABLED);
    ::SendMessageA(m_hToolBar, TB_SETHOTITEM, (WPARAM)-1, 0);
    DrawButton(canvas, ID_FILE_BACKUP);
    EXPECT_EQ(kMarker, canvas.Pixel(rcButton.left + 1, yMiddle));
    EXPECT_EQ(kMarker, canvas.Pixel(rcButton.left, yMiddle));
    EXPECT_LT(0,
              canvas.CountOther(CRect(rcButton.left + 3, rcButton.top, rcButton.left + 35, rcButton.bottom), {kMarker}))
        << "no picture";
    // Counts pure black only; pixels blended at the letters' edges do not match, so the limit is a
    // low one.
    const int nEnabledText = canvas.CountColor(rcText, RGB(0, 0, 0));
    EXPECT_LT(10, nEnabledText) << "no text";
    canvas.SavePng("frame_toolbar_button_normal");

    // Hot: the hot gradient inside a 1-pixel frame of the border colour.
    ::SendMessageA(m_hToolBar, TB_SETHOTITEM, ButtonIndex(ID_FILE_BACKUP), 0);
    DrawButton(canvas, ID_FILE_BACKUP);
    const COLORREF crHot = ReferenceColor(DrawHotGradient, rcFace, rcFace.left + 1, yMiddle);
    EXPECT_EQ(crHot, canvas.Pixel(rcFace.left + 1, yMiddle));
    EXPECT_EQ(GetThemeBorderColor(), canvas.Pixel(rcFace.left, yMiddle));
    // A RECT's right edge is exclusive, so the frame's last column is right - 1.
    EXPECT_EQ(GetThemeBorderColor(), canvas.Pixel(rcFace.right - 1, yMiddle));
    EXPECT_EQ(GetThemeBorderColor(), canvas.Pixel((rcFace.left + rcFace.right) / 2, rcFace.top));
    EXPECT_EQ(kMarker, canvas.Pixel(rcButton.left + 1, rcButton.top)) << "the face starts a pixel down";
    canvas.SavePng("frame_toolbar_button_hot");

    // Pressed wins over hot.
    SetButtonState(ID_FILE_BACKUP, TBSTATE_ENABLED | TBSTATE_PRESSED);
    DrawButton(canvas, ID_FILE_BACKUP);
    const COLORREF crPressed = ReferenceColor(DrawPressedGradient, rcFace, rcFace.left + 1, yMiddle);
    // If both gradients had the same colour at this point, the next check could not tell a pressed
    // face from a hot one.
    EXPECT_NE(crHot, crPressed);
    EXPECT_EQ(crPressed, canvas.Pixel(rcFace.left + 1, yMiddle));
    EXPECT_EQ(GetThemeBorderColor(), canvas.Pixel(rcFace.left, yMiddle));
    canvas.SavePng("frame_toolbar_button_pressed");

    // Disabled: greyed text and picture, no black; a button that went disabled under the mouse
    // (still the hot item) has no face either.
    const CRect rcPicture(rcButton.left + 3, rcButton.top, rcButton.left + 35, rcButton.bottom);
    EXPECT_LT(20, CountColoured(canvas, rcPicture)) << "the enabled picture has its colours";
    for (bool bHot : {false, true})
    {
        // The hot item is set while the button is still enabled and the button is disabled
        // afterwards, in the order in which it happens under a resting mouse.
        SetButtonState(ID_FILE_BACKUP, TBSTATE_ENABLED);
        ::SendMessageA(m_hToolBar, TB_SETHOTITEM, bHot ? ButtonIndex(ID_FILE_BACKUP) : (WPARAM)-1, 0);
        SetButtonState(ID_FILE_BACKUP, 0);
        DrawButton(canvas, ID_FILE_BACKUP);
        EXPECT_EQ(0, canvas.CountColor(rcText, RGB(0, 0, 0))) << bHot;
        EXPECT_LT(10, canvas.CountOther(rcText, {kMarker})) << "no greyed text " << bHot;
        EXPECT_EQ(kMarker, canvas.Pixel(rcButton.left + 1, yMiddle)) << bHot;
        EXPECT_LT(20, canvas.CountOther(rcPicture, {kMarker})) << "no picture " << bHot;
        EXPECT_EQ(0, CountColoured(canvas, rcPicture)) << "the picture is not greyed " << bHot;
        canvas.SavePng(bHot ? "frame_toolbar_button_disabled_hot" : "frame_toolbar_button_disabled");
    }
    ::SendMessageA(m_hToolBar, TB_SETHOTITEM, (WPARAM)-1, 0);
    SetButtonState(ID_FILE_BACKUP, TBSTATE_ENABLED);

    // A change of the system's colours forgets the theme's colours and gradients and repaints
    // the whole frame.
    size_t nGradientsBefore = 0, nGradientsAfter = 0;
    bool bFrameInvalid = false, bToolBarInvalid = false;
    // All steps run in one call on the frame's thread. Its message loop cannot fetch a WM_PAINT in
    // between, which would validate the windows before their update regions are read.
    OnFrame([&] {
        ::ValidateRect(m_hFrame, nullptr);
        ::ValidateRect(m_hToolBar, nullptr);
        // Drawing one gradient puts something in the cache, so that a count of 0 afterwards shows
        // it was emptied and not that it had never been filled.
        CPaintCanvas scratch(8, 8);
        const CRect rcScratch(0, 0, 8, 8);
        DrawHotGradient(scratch.DC(), &rcScratch);
        nGradientsBefore = CThemeManager::Instance().GetCachedGradientCount();
        ::SendMessageA(m_hFrame, WM_SYSCOLORCHANGE, 0, 0);
        nGradientsAfter = CThemeManager::Instance().GetCachedGradientCount();
        bFrameInvalid = ::GetUpdateRect(m_hFrame, nullptr, FALSE) != FALSE;
        bToolBarInvalid = ::GetUpdateRect(m_hToolBar, nullptr, FALSE) != FALSE;
    });
    EXPECT_LT(0u, nGradientsBefore);
    EXPECT_EQ(0u, nGradientsAfter);
    EXPECT_TRUE(bFrameInvalid);
    EXPECT_TRUE(bToolBarInvalid);
}

TEST_F(MainFrameWindow, MenuBarIsPaintedFlatWithItsItemsActiveAndInactive)
{
    CRect rcWindow;
    ::GetWindowRect(m_hFrame, &rcWindow);
    // The canvases have the size of the whole window, not of the bar, because the bar is painted
    // at its place in window coordinates.
    CPaintCanvas active(rcWindow.Width(), rcWindow.Height(), kMarker);
    CPaintCanvas inactive(rcWindow.Width(), rcWindow.Height(), kMarker);
    // SetActiveWindow works on windows of the calling thread, so activating and painting both
    // happen on the frame's thread.
    OnFrame([&] {
        ::SetActiveWindow(m_hFrame);
        m_pFrame->PaintMenuBar(active.DC());
    });
    HWND hOther = nullptr;
    OnFrame([&] {
        // The frame covers x from 40 to 680, so a window at 700 takes the activation without lying
        // over it.
        hOther = ::CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 700, 40, 80, 40, nullptr, nullptr,
                                   nullptr, nullptr);
        ::SetActiveWindow(hOther);
        m_pFrame->PaintMenuBar(inactive.DC());
    });

    const CRect rcBar = MenuBar();
    ASSERT_FALSE(rcBar.IsRectEmpty());
    const int y0 = rcBar.top;
    const int x0 = rcBar.left;
    const int cyMenu = rcBar.Height();
    CRect rcHelp;
    ASSERT_TRUE(::GetMenuItemRect(m_hFrame, ::GetMenu(m_hFrame), 3, &rcHelp));
    rcHelp.OffsetRect(-rcWindow.left, -rcWindow.top);
    // The empty stretch of the bar to the right of Help, the last of the four items. The right
    // border is taken to be as wide as the left: with a width of 640 and x0 of 8 it ends at 632.
    const CRect rcRest(rcHelp.right, y0, rcWindow.Width() - x0, y0 + cyMenu);
    const auto fillBar = [](CDC* pDC, const RECT* pRect) { GetThemePainter()->FillBarGradient(pDC, pRect); };
    // Stops before the bar's last row, which holds the border line and not the gradient.
    for (int y = y0; y < y0 + cyMenu - 1; y += 4)
        EXPECT_EQ(ReferenceColor(fillBar, rcRest, rcRest.left + 5, y), active.Pixel(rcRest.left + 5, y)) << y;
    // The line under the bar, from frame to frame.
    const CRect rcLine(x0, y0 + cyMenu - 1, rcWindow.Width() - x0, y0 + cyMenu);
    EXPECT_EQ(rcRest.right - rcRest.left,
              active.CountColor(CRect(rcRest.left, rcLine.top, rcRest.right, rcLine.bottom), GetThemeBorderColor()));
    EXPECT_EQ(kMarker, active.Pixel(x0 - 1, y0 + 2)) << "outside the bar";
    EXPECT_EQ(kMarker, active.Pixel(rcRest.right, y0 + 2)) << "outside the bar";
    // Every item drawn, and drawn otherwise when the frame is inactive.
    for (int nItem = 0; nItem < 4; ++nItem)
    {
        CRect rcItem;
        ::GetMenuItemRect(m_hFrame, ::GetMenu(m_hFrame), nItem, &rcItem);
        rcItem.OffsetRect(-rcWindow.left, -rcWindow.top);
        EXPECT_EQ(0, active.CountColor(rcItem, kMarker)) << nItem;
        // The same item painted in both states has to differ in more than 10 pixels, so a painter
        // that ignored the activation would fail here.
        EXPECT_LT(10, CountDifferent(active, inactive, rcItem)) << nItem;
    }
    active.SavePng("frame_menubar_active");
    inactive.SavePng("frame_menubar_inactive");
    OnFrame([&] { ::DestroyWindow(hOther); });
}

TEST_F(MainFrameWindow, TheFrameOnTheDisplayShowsTheFlatMenuBarInEachState)
{
    const CRect rcBar = MenuBar();
    ASSERT_FALSE(rcBar.IsRectEmpty());
    const int x0 = rcBar.left;
    // Relative to the window's top, so it stays valid when the frame is resized; lineShown takes
    // the width from each new capture.
    const int yLine = rcBar.bottom - 1;
    // The bar's bottom line at the right end, where Windows' own menu bar has none.
    const auto lineShown = [&] {
        int nWidth = 0, nHeight = 0;
        std::vector<DWORD> pixels;
        if (!CWindowDriver::Capture(m_hFrame, nWidth, nHeight, pixels))
            return false;
        // Pixels are stored row by row. With a width of 640 and x0 of 8 this reads column 628,
        // four pixels short of the bar's right end.
        const DWORD dw = pixels[yLine * nWidth + nWidth - x0 - 4];
        // A captured pixel holds red in its high byte and blue in its low one, the reverse of a
        // COLORREF, so 0x112233 has to become RGB(0x11, 0x22, 0x33) before the comparison.
        return RGB((dw >> 16) & 0xFF, (dw >> 8) & 0xFF, dw & 0xFF) == GetThemeBorderColor();
    };
    OnFrame([&] { ::SetForegroundWindow(m_hFrame); });
    // The display is repainted some time after the request, so the line is polled for and not
    // checked once.
    EXPECT_TRUE(CWindowDriver::WaitFor(lineShown)) << "the bar's line, shown at first";
    CWindowDriver::SaveScreenshot(m_hFrame, "frame_normal");

    // Resizing repaints the frame in the look.
    OnFrame([&] { ::SetWindowPos(m_hFrame, nullptr, 0, 0, 700, 460, SWP_NOMOVE | SWP_NOZORDER); });
    EXPECT_TRUE(CWindowDriver::WaitFor(lineShown)) << "the bar's line, resized";

    ::SendMessageA(m_hToolBar, TB_SETHOTITEM, ButtonIndex(ID_FILE_BACKUP), 0);
    CWindowDriver::SaveScreenshot(m_hFrame, "frame_toolbar_hot");
    ::SendMessageA(m_hToolBar, TB_SETHOTITEM, (WPARAM)-1, 0);
    SetButtonState(ID_VIEW_REFRESH, TBSTATE_ENABLED | TBSTATE_PRESSED);
    CWindowDriver::SaveScreenshot(m_hFrame, "frame_toolbar_pressed");
    for (UINT nCommand : {ID_FILE_BACKUP, ID_VIEW_REFRESH, ID_FILE_STOP, ID_FILE_PROPERTIES})
        SetButtonState(nCommand, 0);
    CWindowDriver::SaveScreenshot(m_hFrame, "frame_toolbar_disabled");

    // Another window active: the frame's bar stays flat.
    HWND hOther = nullptr;
    OnFrame([&] {
        // The resized frame ends at x = 740, so this window lies beside it and the bar stays
        // visible.
        hOther = ::CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE | WS_BORDER, 760, 40, 120, 60, nullptr,
                                   nullptr, nullptr, nullptr);
        ::SetForegroundWindow(hOther);
    });
    // Any window other than the frame will do, as the check is about the frame being inactive.
    EXPECT_TRUE(CWindowDriver::WaitFor([&] { return ::GetForegroundWindow() != m_hFrame; }));
    EXPECT_TRUE(CWindowDriver::WaitFor(lineShown)) << "the bar's line, inactive";
    CWindowDriver::SaveScreenshot(m_hFrame, "frame_inactive");
    OnFrame([&] {
        ::DestroyWindow(hOther);
        ::SetForegroundWindow(m_hFrame);
    });
    EXPECT_TRUE(CWindowDriver::WaitFor(lineShown)) << "the bar's line, active again";

    // Each menu open over the frame.
    const char* kMenus[] = {"file", "view", "tools", "help"};
    const char kKeys[] = {'f', 'v', 't', 'h'};
    // The key is posted because an open menu runs a loop of its own; a sent message would not
    // return until the menu was closed.
    for (int i = 0; i < 4; ++i)
    {
        ::PostMessageA(m_hFrame, WM_SYSCOMMAND, SC_KEYMENU, kKeys[i]);
        // #32768 is the window class that Windows uses for popup menus.
        EXPECT_NE(nullptr, CWindowDriver::WaitForShownWindow("#32768", nullptr)) << kMenus[i];
        CWindowDriver::SaveScreenshot(m_hFrame, std::string("frame_menu_") + kMenus[i]);
        if (kKeys[i] == 'h')
        {
            // Starts as greyed, so the check fails if the state is never read.
            UINT nState = MF_GRAYED;
            // Works while the menu is open because the menu's loop still delivers sent messages to
            // the frame.
            OnFrame([&] { nState = ::GetMenuState(::GetSubMenu(::GetMenu(m_hFrame), 3), ID_APP_ABOUT, MF_BYCOMMAND); });
            EXPECT_EQ(0u, nState & (MF_GRAYED | MF_DISABLED)) << "About Vaultkeep... is offered";
        }
        ::PostMessageA(m_hFrame, WM_CANCELMODE, 0, 0);
        // The menu must be gone before the next key is posted. A menu window that still exists but
        // is hidden counts as closed.
        EXPECT_TRUE(CWindowDriver::WaitFor([] {
            const HWND hMenu = CWindowDriver::FindTopWindow("#32768", nullptr);
            return hMenu == nullptr || !::IsWindowVisible(hMenu);
        })) << kMenus[i];
    }
    EXPECT_TRUE(CWindowDriver::WaitFor(lineShown)) << "the bar's line, after the menus";
}

TEST_F(MainFrameWindow, AWindowOverTheMenuBarKeepsItsPixelsWhileTheFramePaintsTheBar)
{
    // An owned window over the bar, as a wizard or a dialog of the frame sits.
    const COLORREF kCover = RGB(0, 160, 80);
    CRect rcItem;
    ASSERT_TRUE(::GetMenuItemRect(m_hFrame, ::GetMenu(m_hFrame), 0, &rcItem));
    // In screen coordinates, as a popup window needs them. The cover is 320 pixels wide and
    // reaches 6 pixels above the item and 30 below it, so the bar passes behind it.
    const CRect rcCover(rcItem.left + 10, rcItem.top - 6, rcItem.left + 330, rcItem.bottom + 30);
    HWND hCover = nullptr;
    OnFrame([&] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.hbrBackground = ::CreateSolidBrush(kCover);
        wc.lpszClassName = "VkTestCover";
        ::RegisterClassA(&wc);
        // Passing the frame as parent of a WS_POPUP window makes it the owner, and Windows keeps
        // an owned window above its owner.
        hCover = ::CreateWindowExA(0, "VkTestCover", "", WS_POPUP, rcCover.left, rcCover.top, rcCover.Width(),
                                   rcCover.Height(), m_hFrame, nullptr, wc.hInstance, nullptr);
        ::ShowWindow(hCover, SW_SHOWNA);
        ::UpdateWindow(hCover);
    });
    ASSERT_NE(nullptr, hCover);
    ASSERT_TRUE(CWindowDriver::WaitForPainted(hCover));

    // The frame paints its bar anew, as it does when it is activated or deactivated.
    OnFrame([&] {
        ::SendMessageA(m_hFrame, WM_NCACTIVATE, FALSE, 0);
        ::SendMessageA(m_hFrame, WM_NCPAINT, 1, 0);
        // Called without a canvas, unlike in the test of the items, so the bar is painted for the
        // display, where it could run over the cover.
        m_pFrame->PaintMenuBar();
    });
    ASSERT_TRUE(CWindowDriver::WaitForPainted(m_hFrame));
    std::vector<DWORD> pixels;
    // Reads the display itself, so anything the frame painted over the cover would show up among
    // these pixels.
    ASSERT_TRUE(CWindowDriver::CaptureDisplay(rcCover, pixels));
    ::CreateDirectoryA("screenshots", nullptr);
    WritePng("screenshots\\frame_menubar_under_a_window.png", rcCover.Width(), rcCover.Height(), pixels.data(),
             {{"Test", "MainFrameWindow.AWindowOverTheMenuBarKeepsItsPixelsWhileTheFramePaintsTheBar"},
              {"Title", "a window over the frame's menu bar"},
              {"Class", "VkTestCover"}});
    // The cover's colour in the byte order of the captured pixels: RGB(0, 160, 80) becomes
    // 0x00A050.
    const DWORD dwCover = (GetRValue(kCover) << 16) | (GetGValue(kCover) << 8) | GetBValue(kCover);
    // The top byte carries no colour and is masked off. A single pixel of another colour is enough
    // to fail.
    EXPECT_EQ(0, std::count_if(pixels.begin(), pixels.end(), [&](DWORD dw) { return (dw & 0xFFFFFF) != dwCover; }));
    OnFrame([&] { ::DestroyWindow(hCover); });
}

TEST_F(MainFrameWindow, F1AndHelpContentsAskForTheContentsOfTheHelpFileBesideTheProgram)
{
    // Installed before the key is pressed, so the request is recorded instead of opening a viewer.
    SetHtmlHelpFunction(RecordHelpRequest);
    // The record is global and keeps its values from one request to the next, so it is cleared
    // before each one; the count can then be compared with 1.
    g_help = HelpRequest();
    OnFrame([&] { ::SetFocus(m_hFrame); });
    // The key goes to a child of the frame and not to the frame itself, so F1 has to work from
    // inside the window as well.
    CWindowDriver::PressKey(::GetWindow(m_hFrame, GW_CHILD), VK_F1);
    ASSERT_TRUE(CWindowDriver::WaitFor([] { return g_help.nCount == 1; }));
    EXPECT_EQ(GetModuleFolder() + "vk.chm", g_help.strFile);
    // The help window is asked for with the desktop as owner, not the frame.
    EXPECT_EQ(::GetDesktopWindow(), g_help.hOwner);
    EXPECT_EQ(0x0001u, g_help.nCommand);   // HH_DISPLAY_TOC
    EXPECT_EQ(0u, g_help.dwData);

    g_help = HelpRequest();
    // Help > Contents by the keyboard, the menu's mnemonics going through the flat menus' owner.
    ::PostMessageA(m_hFrame, WM_SYSCOMMAND, SC_KEYMENU, 'h');
    // The popup has to be on the display before the letter is posted, since the letter is
    // addressed to the menu's own window.
    const HWND hPopup = CWindowDriver::WaitForShownWindow("#32768", nullptr);
    ASSERT_NE(nullptr, hPopup);
    ::PostMessageA(hPopup, WM_CHAR, 'c', 0);
    ASSERT_TRUE(CWindowDriver::WaitFor([] { return g_help.nCount == 1; }));
    EXPECT_EQ(GetModuleFolder() + "vk.chm", g_help.strFile);
    EXPECT_EQ(0x0001u, g_help.nCommand);
}
