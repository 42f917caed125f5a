// The task panel in a window: its groups and items as laid out and drawn, the wrapping of long
// texts, and the clicks on captions and links (a link's command goes to the main window once per
// press, also on a double-click).

#include "gui/app/StatusPads.h"
#include "gui/app/TaskPanel.h"

#include "gui/controls/ThemeManager.h"
#include "support/WindowDriver.h"
#include "ui/CmdUI.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
typedef CWindowDriver Driver;
const int ID_PROPERTIES = 32776;
const int ID_REFRESH = 32777;

class CCommandHost : public CWnd
{
public:
    std::vector<UINT> m_commands;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        m_commands.push_back(LOWORD(wParam));
        return TRUE;
    }
};

struct PanelWindow
{
    CWinApp app;
    CCommandHost host;
    CTaskPanel panel;
    int nSummary = -1;
    int nStatus = -1;

    explicit PanelWindow(bool bVisible = false, int nHeight = 400) : app("Task panel test")
    {
        host.CreateEx(0, nullptr, "Task panel", WS_POPUP | (bVisible ? WS_VISIBLE : 0), 10, 10, 220, nHeight, nullptr,
                      nullptr);
        app.m_pMainWnd = &host;
        panel.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 220, nHeight, host.m_hWnd, (HMENU)555);
        nSummary = panel.AddGroup("Backup Summary");
        nStatus = panel.AddGroup("Backup Status");
    }
    ~PanelWindow()
    {
        app.m_pMainWnd = nullptr;
        host.DestroyWindow();
    }

    void Fill(int nPercent)
    {
        panel.AddText(nSummary, "Destination: 127.0.0.1", false);
        panel.AddSeparator(nSummary);
        panel.AddLink(nSummary, ID_PROPERTIES, "Properties...");
        panel.AddText(nStatus, "Backing up...", true);
        panel.AddProgress(nStatus, nPercent);
        panel.AddLink(nStatus, ID_REFRESH, "Refresh");
        panel.Refresh();
    }
    const TaskGroup& Group(int n) const { return panel.GetGroups()[n]; }
    const TaskItem& Item(int nGroup, int nItem) const
    {
        auto it = Group(nGroup).lstItems.begin();
        std::advance(it, nItem);
        return *it;
    }
    CPoint Middle(const RECT& rc) const { return CPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2); }
    void Send(UINT nMessage, CPoint pt)
    {
        panel.SendMsg(nMessage, nMessage == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    }
    // The commands that reached the main window.
    std::vector<UINT> Posted()
    {
        MSG msg;
        while (::PeekMessageA(&msg, host.m_hWnd, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
        return host.m_commands;
    }
};

DWORD Pixel(COLORREF colour)
{
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}
}   // namespace

TEST(TaskPanelWindow, GroupsAndItemsAreLaidOutOneBelowTheOther)
{
    PanelWindow window;
    window.Fill(45);
    const TaskGroup& summary = window.Group(window.nSummary);
    const TaskGroup& status = window.Group(window.nStatus);
    EXPECT_TRUE(summary.bExpanded);
    EXPECT_EQ(CRect(0, 0, 219, 24), CRect(summary.rcHeader));
    EXPECT_EQ(24, window.Item(window.nSummary, 0).rcItem.top);
    EXPECT_EQ(10, window.Item(window.nSummary, 0).rcItem.left);
    EXPECT_EQ(8, CRect(window.Item(window.nSummary, 1).rcItem).Height());   // the separator
    EXPECT_EQ(summary.rcGroup.bottom + 4, status.rcGroup.top);
    EXPECT_EQ(window.Item(window.nStatus, 2).rcItem.bottom + 4, status.rcGroup.bottom);

    // A collapsed group is its header alone, and its links take no clicks.
    const CPoint ptLink = window.Middle(window.Item(window.nSummary, 2).rcItem);
    window.Send(WM_LBUTTONDOWN, window.Middle(summary.rcHeader));
    window.Send(WM_LBUTTONUP, window.Middle(summary.rcHeader));
    EXPECT_FALSE(summary.bExpanded);
    EXPECT_EQ(24, CRect(summary.rcGroup).Height());
    EXPECT_EQ(28, status.rcGroup.top);
    window.Send(WM_LBUTTONDOWN, ptLink);
    window.Send(WM_LBUTTONUP, ptLink);
    EXPECT_TRUE(window.Posted().empty());

    RECT rcLink = {};
    EXPECT_TRUE(window.panel.GetItemRect(ID_PROPERTIES, &rcLink));   // collapsed groups too
    EXPECT_FALSE(window.panel.GetItemRect(ID_PROPERTIES + 1000, &rcLink));
}

TEST(TaskPanelWindow, ALinkPostsItsCommandOncePerPressAlsoOnADoubleClick)
{
    PanelWindow window;
    window.Fill(0);
    const CPoint ptProperties = window.Middle(window.Item(window.nSummary, 2).rcItem);
    const CPoint ptRefresh = window.Middle(window.Item(window.nStatus, 2).rcItem);

    window.Send(WM_LBUTTONDOWN, ptProperties);
    window.Send(WM_LBUTTONUP, ptProperties);
    window.Send(WM_LBUTTONDBLCLK, ptProperties);
    window.Send(WM_LBUTTONUP, ptProperties);
    EXPECT_EQ(std::vector<UINT>{ID_PROPERTIES}, window.Posted());

    // Pressed on one link, released on another: nothing; the next release alone: nothing.
    window.Send(WM_LBUTTONDOWN, ptProperties);
    window.Send(WM_LBUTTONUP, ptRefresh);
    window.Send(WM_LBUTTONUP, ptProperties);
    EXPECT_EQ(std::vector<UINT>{ID_PROPERTIES}, window.Posted());

    // A caption pressed and released over the other caption toggles nothing.
    window.Send(WM_LBUTTONDOWN, window.Middle(window.Group(window.nSummary).rcHeader));
    window.Send(WM_LBUTTONUP, window.Middle(window.Group(window.nStatus).rcHeader));
    EXPECT_TRUE(window.Group(window.nSummary).bExpanded);
    EXPECT_TRUE(window.Group(window.nStatus).bExpanded);
    // A double-click on a caption toggles it once.
    const CPoint ptCaption = window.Middle(window.Group(window.nStatus).rcHeader);
    for (UINT nMessage : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
        window.Send(nMessage, ptCaption);
    EXPECT_FALSE(window.Group(window.nStatus).bExpanded);
}

// A panel lower than its groups (a small main window) scrolls, so that no link is out of reach;
// one tall enough has no scroll bar.
TEST(TaskPanelWindow, APanelLowerThanItsGroupsScrollsToEveryLink)
{
    PanelWindow window(true, 150);
    window.Fill(45);
    const auto hasScrollBar = [&] { return (::GetWindowLongA(window.panel.m_hWnd, GWL_STYLE) & WS_VSCROLL) != 0; };
    EXPECT_TRUE(hasScrollBar());
    CRect rcClient;
    window.panel.GetClientRect(&rcClient);
    const TaskItem& refresh = window.Item(window.nStatus, 2);
    EXPECT_GT(refresh.rcItem.bottom, rcClient.bottom) << "the last link lies below the panel";

    window.panel.SendMsg(WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_GE(refresh.rcItem.top, rcClient.top);
    EXPECT_LE(refresh.rcItem.bottom, rcClient.bottom);
    Driver::SaveScreenshot(window.host.m_hWnd, "task_panel_scrolled");
    window.Send(WM_LBUTTONDOWN, window.Middle(refresh.rcItem));
    window.Send(WM_LBUTTONUP, window.Middle(refresh.rcItem));
    EXPECT_EQ(std::vector<UINT>{ID_REFRESH}, window.Posted());

    window.panel.SendMsg(WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(0, window.Group(window.nSummary).rcHeader.top);
    window.panel.MoveWindow(0, 0, 220, 400);
    EXPECT_FALSE(hasScrollBar());
    EXPECT_EQ(CRect(0, 0, 219, 24), CRect(window.Group(window.nSummary).rcHeader));
}

TEST(TaskPanelWindow, LongTextsBreakAfterTheLastBreakThatFits)
{
    PanelWindow window;
    const int nGroup = window.nSummary;
    window.panel.AddText(nGroup, "Destination: C:\\Backups\\Documents and Settings\\Owner\\My Documents", false);
    window.panel.AddText(nGroup, std::string(80, 'w').c_str(), false);
    window.panel.Refresh();
    const std::string strWrapped = window.Item(nGroup, 0).strText.GetString();
    EXPECT_NE(std::string::npos, strWrapped.find('\n')) << strWrapped;
    size_t nStart = 0;
    CClientDC dc(&window.panel);
    CGdiSelection font(dc.m_hDC, CThemeManager::Instance().GetFont(dc.m_hDC, kFontText));
    for (size_t nEnd; (nEnd = strWrapped.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1)
    {
        const char cBreak = strWrapped[nEnd - 1];
        EXPECT_TRUE(cBreak == ' ' || cBreak == '\\') << strWrapped;
        EXPECT_LE(dc.GetTextExtent(strWrapped.c_str() + nStart, (int)(nEnd - nStart - 1)).cx, 220 - 24);
    }
    EXPECT_EQ(std::string(80, 'w'), window.Item(nGroup, 1).strText.GetString());

    // Before the panel has a size nothing is wrapped; once it has one, what it holds is wrapped
    // as if added then.
    CTaskPanel unsized;
    unsized.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window.host.m_hWnd, (HMENU)556);
    unsized.AddGroup("Backup Summary");
    unsized.AddText(0, "Destination: C:\\Backups\\Documents and Settings\\Owner\\My Documents", false);
    unsized.Refresh();
    const TaskItem& item = unsized.GetGroups()[0].lstItems.front();
    EXPECT_EQ(std::string::npos, std::string(item.strText.GetString()).find('\n'));
    unsized.MoveWindow(0, 0, 220, 400, FALSE);
    EXPECT_EQ(strWrapped, item.strText.GetString());
    unsized.DestroyWindow();
}

// A date and time of the pads stays whole on its line: the text breaks after its label, never
// inside the date ("12/" above "28/2026") nor between the time and its "PM".
TEST(TaskPanelWindow, ADateAndTimeIsNeverBrokenInside)
{
    const std::string strWhen = "12/28/2026 10:58:58 PM";
    const char* const labels[] = {"Last Run: ", "Next Run Time: ", "Started at: "};
    // The main window's panel, and a narrower one.
    for (const int nWidth : {197, 150})
    {
        PanelWindow window;
        window.panel.MoveWindow(0, 0, nWidth, 400, FALSE);
        for (const char* pszLabel : labels)
            window.panel.AddText(window.nSummary, (pszLabel + strWhen).c_str(), false);
        window.panel.Refresh();
        for (size_t n = 0; n < sizeof(labels) / sizeof(labels[0]); ++n)
        {
            const std::string strWrapped = window.Item(window.nSummary, (int)n).strText.GetString();
            EXPECT_NE(std::string::npos, strWrapped.find(strWhen)) << nWidth << ": " << strWrapped;
        }
    }
}

TEST(TaskPanelWindow, ProgressIsDrawnAsAGreenBarOfItsPercentage)
{
    for (int nPercent : {45, 150})
    {
        PanelWindow window(true);
        window.Fill(nPercent);
        const TaskItem& bar = window.Item(window.nStatus, 1);
        EXPECT_EQ(std::min(nPercent, 100), bar.nValue);
        int nWidth = 0, nHeight = 0;
        std::vector<DWORD> pixels;
        ASSERT_TRUE(Driver::Capture(window.host.m_hWnd, nWidth, nHeight, pixels));
        const RECT& rc = bar.rcItem;
        auto at = [&](int x, int y) { return pixels[(size_t)y * nWidth + x]; };
        EXPECT_EQ(0u, at(rc.left, rc.top));
        EXPECT_EQ(Pixel(RGB(0, 255, 0)), at(rc.left + 3, rc.top + 3));
        const int nBarRight = rc.left + 2 + (rc.right - rc.left - 4) * bar.nValue / 100;
        EXPECT_EQ(nPercent >= 100 ? Pixel(RGB(0, 255, 0)) : Pixel(RGB(255, 255, 255)),
                  at(nBarRight - 1 + (nPercent >= 100 ? 0 : 2), rc.bottom - 3));
        Driver::SaveScreenshot(window.host.m_hWnd, "task_panel_" + std::to_string(nPercent));
    }
}

namespace
{
// Counts the panel's paints.
class CCountingPanel : public CTaskPanel
{
public:
    int m_nPaints = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ERASEBKGND || message == WM_PAINT)
            ++m_nPaints;
        return CTaskPanel::WindowProc(message, wParam, lParam);
    }
};
}   // namespace

// The pads are filled again at each change of the engine's state: the same items again draw
// nothing and leave the link under the mouse hot; other items are laid out and drawn.
TEST(TaskPanelWindow, ARefillWithTheSameItemsDrawsNothingAndKeepsTheHotLink)
{
    CWinApp app("Task panel test");
    CWnd host;
    host.CreateEx(0, nullptr, "Task panel", WS_POPUP | WS_VISIBLE, 10, 10, 220, 300, nullptr, nullptr);
    CCountingPanel panel;
    panel.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 220, 300, host.m_hWnd, (HMENU)555);
    const int nGroup = panel.AddGroup("Backup Status");
    auto refill = [&](const char* pszState) {
        panel.ClearGroup(nGroup);
        panel.AddText(nGroup, pszState, true);
        panel.AddLink(nGroup, ID_REFRESH, "Refresh");
        panel.Refresh();
    };
    auto link = [&]() -> const TaskItem& { return panel.GetGroups()[nGroup].lstItems.back(); };
    refill("State: Idle");
    ::UpdateWindow(host.m_hWnd);
    const RECT rcLink = link().rcItem;
    panel.SendMsg(WM_MOUSEMOVE, 0, MAKELPARAM((rcLink.left + rcLink.right) / 2, (rcLink.top + rcLink.bottom) / 2));
    ASSERT_TRUE(link().bHot);
    ::UpdateWindow(host.m_hWnd);

    panel.m_nPaints = 0;
    refill("State: Idle");
    EXPECT_EQ(0, panel.m_nPaints);
    EXPECT_TRUE(link().bHot);
    EXPECT_EQ(CRect(rcLink), CRect(link().rcItem));

    refill("State: Backing up...");
    EXPECT_GT(panel.m_nPaints, 0);
    EXPECT_STREQ("State: Backing up...", panel.GetGroups()[nGroup].lstItems.front().strText.GetString());
    ::ReleaseCapture();
    host.DestroyWindow();
}

namespace
{
// A main window whose route disables one command, as the main view disables Properties while an
// operation runs.
class CDisablingHost : public CWnd
{
public:
    UINT m_nDisabled = 0;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo) override
    {
        if (nCode == CN_UPDATE_COMMAND_UI && nID == m_nDisabled)
        {
            static_cast<CCmdUI*>(pExtra)->Enable(FALSE);
            return TRUE;
        }
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
};

// What the panel puts on the screen when it is erased, read from a bitmap of our own.
std::vector<DWORD> ErasedPixels(CTaskPanel& panel, int& nWidth)
{
    CRect rcClient;
    panel.GetClientRect(&rcClient);
    nWidth = rcClient.Width();
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), rcClient.Width(), -rcClient.Height(), 1, 32, BI_RGB};
    void* pBits = nullptr;
    HDC hDC = ::CreateCompatibleDC(nullptr);
    HBITMAP hBitmap = ::CreateDIBSection(hDC, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HGDIOBJ hOld = ::SelectObject(hDC, hBitmap);
    panel.SendMsg(WM_ERASEBKGND, (WPARAM)hDC, 0);
    ::GdiFlush();
    const DWORD* pPixels = static_cast<const DWORD*>(pBits);
    std::vector<DWORD> pixels(pPixels, pPixels + (size_t)rcClient.Width() * rcClient.Height());
    ::SelectObject(hDC, hOld);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hDC);
    return pixels;
}

// The rows of rc that hold a dark pixel: the lines of text drawn there.
int CountDarkRows(const std::vector<DWORD>& pixels, int nWidth, const RECT& rc)
{
    int nRows = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
        {
            const DWORD dwPixel = pixels[(size_t)y * nWidth + x];
            if (((dwPixel >> 16) & 0xFF) + ((dwPixel >> 8) & 0xFF) + (dwPixel & 0xFF) < 3 * 100)
            {
                ++nRows;
                break;
            }
        }
    return nRows;
}

RECT BodyOf(const TaskGroup& group)
{
    return {group.rcGroup.left + 1, group.rcHeader.bottom, group.rcGroup.right - 1, group.rcGroup.bottom - 1};
}
}   // namespace

// The main window asks the links' states (its idle update) while the pads are being filled again:
// the panel goes on showing what it showed, never items that have no place yet, until the new
// ones are laid out and drawn.
TEST(TaskPanelWindow, ALinkStateAskedDuringARefillKeepsTheShownItemsOnScreen)
{
    CWinApp app("Task panel test");
    CDisablingHost host;
    host.CreateEx(0, nullptr, "Task panel", WS_POPUP | WS_VISIBLE, 10, 10, 220, 400, nullptr, nullptr);
    app.m_pMainWnd = &host;
    CTaskPanel panel;
    panel.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 220, 400, host.m_hWnd, (HMENU)555);
    const int nSummary = panel.AddGroup("Backup Summary");
    const int nStatus = panel.AddGroup("Backup Status");
    auto fill = [&](const char* pszElapsed) {
        panel.ClearGroup(nSummary);
        panel.AddText(nSummary, "Destination: C:\\Store", false);
        panel.AddText(nSummary, "Files Indentical: 0%", false);
        panel.AddSeparator(nSummary);
        panel.AddLink(nSummary, ID_PROPERTIES, "Properties...");
        panel.ClearGroup(nStatus);
        panel.AddText(nStatus, "Backing up...", true);
        panel.AddProgress(nStatus, 0);
        panel.AddText(nStatus, pszElapsed, false);
        // What the idle update does between the fill and the refresh.
        panel.UpdateLinkStates();
        panel.Refresh();
    };
    fill("Elapsed: 1 s");
    ::UpdateWindow(host.m_hWnd);
    // The operation started: Properties is disabled from now on.
    host.m_nDisabled = ID_PROPERTIES;
    const struct
    {
        const char* pszName;
        const char* pszElapsed;
    } kRefills[] = {{"other items", "Elapsed: 2 s"}, {"the same items", "Elapsed: 2 s"}};
    for (const auto& refill : kRefills)
    {
        SCOPED_TRACE(refill.pszName);
        fill(refill.pszElapsed);
        int nWidth = 0;
        const std::vector<DWORD> pixels = ErasedPixels(panel, nWidth);
        EXPECT_LT(12, CountDarkRows(pixels, nWidth, BodyOf(panel.GetGroups()[nSummary]))) << "the summary's texts";
        EXPECT_LT(12, CountDarkRows(pixels, nWidth, BodyOf(panel.GetGroups()[nStatus]))) << "the status's texts";
        EXPECT_FALSE(panel.GetGroups()[nSummary].lstItems.back().bEnabled);
    }
    Driver::SaveScreenshot(host.m_hWnd, "task_panel_refilled_while_busy");
    app.m_pMainWnd = nullptr;
    host.DestroyWindow();
}

namespace
{
const int ID_STOP = 32775;
const int ID_ADD = 32811;

// The pads of the main window at its width: after a backup, and while one runs. Their paths wrap
// to more lines beside a scroll bar than without one.
struct MainPads
{
    PanelWindow window{true, 600};

    MainPads() { window.panel.MoveWindow(0, 0, 197, 600); }
    void FillSummary()
    {
        CTaskPanel& panel = window.panel;
        panel.ClearGroup(window.nSummary);
        panel.AddText(window.nSummary, "Destination: C:\\users\\root\\Temp\\vk_product_1008_1\\dest\\", false);
        panel.AddText(window.nSummary, "Scheduler: One time: 11:24:10 AM 12/17/2026", false);
        panel.AddText(window.nSummary, "Last Run: 12/17/2026 11:24:10 AM", false);
        panel.AddText(window.nSummary, "Next Run Time: Stopped", false);
        panel.AddText(window.nSummary, "Files Identical: 100%", false);
        panel.AddSeparator(window.nSummary);
        panel.AddLink(window.nSummary, ID_PROPERTIES, "Properties...");
        panel.AddLink(window.nSummary, ID_ADD, "Add to Backup...");
    }
    void FillIdle()
    {
        FillSummary();
        CTaskPanel& panel = window.panel;
        panel.ClearGroup(window.nStatus);
        panel.AddText(window.nStatus, "Finished", true);
        panel.AddText(window.nStatus, "Backup finished: C:/users/root/Temp/vk_product_1008_1/data/", false);
        panel.AddText(window.nStatus, "Started at: 12/17/2026 11:24:10 AM", false);
        panel.AddSeparator(window.nStatus);
        panel.AddLink(window.nStatus, ID_REFRESH, "Refresh");
        panel.Refresh();
    }
    void FillBusy()
    {
        FillSummary();
        CTaskPanel& panel = window.panel;
        panel.ClearGroup(window.nStatus);
        panel.AddText(window.nStatus, "Backing up...", true);
        panel.AddProgress(window.nStatus, 28);
        panel.AddText(window.nStatus,
                      "Uploading file: C:/users/root/Temp/vk_product_1008_1/dest/data/part1/file0629.txt", false);
        panel.AddText(window.nStatus, "Started at: 12/17/2026 11:24:10 AM", false);
        panel.AddText(window.nStatus, "Elapsed: 3 sec", false);
        panel.AddText(window.nStatus, "Left: 9 sec", false);
        panel.AddSeparator(window.nStatus);
        panel.AddLink(window.nStatus, ID_STOP, "Stop");
        panel.Refresh();
    }
    bool HasScrollBar() const { return (::GetWindowLongA(window.panel.m_hWnd, GWL_STYLE) & WS_VSCROLL) != 0; }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const TaskGroup& group : window.panel.GetGroups())
            for (const TaskItem& item : group.lstItems)
                texts.push_back(item.strText.GetString());
        return texts;
    }
    int GroupsBottom() const { return window.Group(window.nStatus).rcGroup.bottom + 4; }
};
}   // namespace

// The pads after a backup fit the panel that showed a scroll bar while it ran: the bar goes, and
// the texts are wrapped to the whole width again, as they were before the backup.
TEST(TaskPanelWindow, AScrollBarShowsOnlyWhileTheGroupsDoNotFit)
{
    MainPads pads;
    pads.FillIdle();
    ASSERT_FALSE(pads.HasScrollBar());
    const std::vector<std::string> fitting = pads.Texts();
    const int nFitting = pads.GroupsBottom();
    pads.window.panel.MoveWindow(0, 0, 197, nFitting);
    ASSERT_FALSE(pads.HasScrollBar());
    EXPECT_EQ(fitting, pads.Texts());

    for (const std::string& strText : fitting)
        EXPECT_TRUE(strText.empty() || strText.back() != '\n') << "an empty last line: " << strText;

    pads.FillBusy();
    ASSERT_GT(pads.GroupsBottom(), nFitting) << "the busy pads are the taller ones";
    EXPECT_TRUE(pads.HasScrollBar());
    Driver::SaveScreenshot(pads.window.host.m_hWnd, "task_panel_busy_scrolls");

    pads.FillIdle();
    EXPECT_FALSE(pads.HasScrollBar());
    EXPECT_EQ(fitting, pads.Texts());
    EXPECT_EQ(196, pads.window.Group(pads.window.nSummary).rcGroup.right) << "the pads keep the whole width";
    Driver::SaveScreenshot(pads.window.host.m_hWnd, "task_panel_idle_again_fits");
}

// The mouse over a link makes it hot without taking the mouse's capture (the main window's
// accelerators are ignored while a window holds it); a window that takes the mouse then (the
// dialog the link's command opened) leaves it plain, as does the mouse leaving it.
TEST(TaskPanelWindow, ALinkIsPlainAgainOnceAnotherWindowTakesTheMouse)
{
    PanelWindow window(true);
    window.Fill(45);
    const TaskItem& link = window.Item(window.nSummary, 2);
    window.panel.SendMsg(WM_MOUSEMOVE, 0, MAKELPARAM(window.Middle(link.rcItem).x, window.Middle(link.rcItem).y));
    ASSERT_TRUE(link.bHot);
    EXPECT_EQ(nullptr, ::GetCapture()) << "a hot link holds the mouse's capture";
    CWnd dialog;
    dialog.CreateEx(0, nullptr, "A dialog", WS_POPUP | WS_VISIBLE, 300, 10, 100, 100, nullptr, nullptr);
    // The dialog takes the mouse: the pointer is on it, and it may capture it.
    ASSERT_TRUE(::SetCursorPos(350, 60));
    ::SetCapture(dialog.m_hWnd);
    EXPECT_TRUE(Driver::WaitFor([&] {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
        return !link.bHot;
    })) << "the link stayed hot";
    ::ReleaseCapture();
    dialog.DestroyWindow();
    Driver::SaveScreenshot(window.host.m_hWnd, "task_panel_link_after_a_dialog");
}

// The busy pads in a panel too low for them: the main window asks for the Stop link, which then
// shows whole, and the panel scrolls no further than that takes.
TEST(TaskPanelWindow, ALinkAskedForShowsWholeInAPanelTooLowForItsGroups)
{
    MainPads pads;
    pads.FillIdle();
    pads.window.panel.MoveWindow(0, 0, 197, pads.GroupsBottom());
    pads.FillBusy();
    ASSERT_TRUE(pads.HasScrollBar());
    CRect rcClient;
    pads.window.panel.GetClientRect(&rcClient);
    const TaskItem& stop = pads.window.Group(pads.window.nStatus).lstItems.back();
    ASSERT_EQ(ID_STOP, stop.nValue);
    ASSERT_GT(stop.rcItem.bottom, rcClient.bottom) << "the Stop link lies below the panel at first";

    pads.window.panel.ScrollIntoView(ID_STOP);
    EXPECT_GE(stop.rcItem.top, rcClient.top);
    EXPECT_LE(stop.rcItem.bottom, rcClient.bottom) << "the Stop link is cut";
    EXPECT_EQ(rcClient.bottom, pads.window.Group(pads.window.nStatus).rcGroup.bottom)
        << "scrolled further than it took";
    Driver::SaveScreenshot(pads.window.host.m_hWnd, "task_panel_busy_shows_stop");
    // Asked again, it stays where it is.
    const RECT rcShown = stop.rcItem;
    pads.window.panel.ScrollIntoView(ID_STOP);
    EXPECT_EQ(CRect(rcShown), CRect(stop.rcItem));
}

// While an operation runs, its status text changes with every step, from a short one to a deep
// path that wraps over many lines: the busy pads keep their height, so that nothing below the text
// moves, and a panel that holds them with a short text shows them whole, header first, with a long
// one too.
TEST(TaskPanelWindow, AStatusTextThatWrapsWhileBusyMovesNothingAndKeepsTheHeaderInView)
{
    MainPads pads;
    COperationStatus status;
    status.nState = OPERATION_BACKUP;
    status.dProgress = 0.28;
    status.nElapsedSeconds = 3;
    status.nRemainingSeconds = 9;
    const auto fillBusy = [&](const std::string& strText) {
        pads.FillSummary();
        status.strStatus = strText;
        FillStatusPad(pads.window.panel, pads.window.nStatus, status, SelectionOffer::Nothing);
        pads.window.panel.Refresh();
    };
    fillBusy("Initializing transfer engine...");
    pads.window.panel.MoveWindow(0, 0, 197, pads.GroupsBottom());
    ASSERT_FALSE(pads.HasScrollBar());
    const TaskGroup& busy = pads.window.Group(pads.window.nStatus);
    const RECT rcStop = busy.lstItems.back().rcItem;

    fillBusy("Uploading file: C:/users/root/Temp/vk_product_1008_1/store/data/part1/a folder of the user/another "
             "folder below it/file0629 with a long name.txt");
    EXPECT_FALSE(pads.HasScrollBar()) << "the panel scrolls as the status text wraps";
    EXPECT_EQ(0, pads.window.Group(pads.window.nSummary).rcHeader.top) << "the summary's header left the view";
    EXPECT_EQ(CRect(rcStop), CRect(busy.lstItems.back().rcItem)) << "the Stop link moved";
    Driver::SaveScreenshot(pads.window.host.m_hWnd, "task_panel_busy_long_status_text");
}
