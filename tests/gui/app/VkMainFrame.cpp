// The real "vk.exe" with the real "vke.exe": the main frame "Vaultkeep" with its menu bar,
// toolbar and status bar; one frame per session; the bars and the placement kept under the
// program's settings and restored (a stored placement that is not sound is ignored); the smallest
// size; and the engine's end while a dialog of vk is open.

#include "PictureColours.h"
#include "ProcessWindows.h"
#include "VkeOperations.h"
#include "foundation/AppPaths.h"
#include "foundation/CrashHandler.h"
#include "gui/app/BackupSetViewIds.h"
#include "gui/app/HelpCommands.h"
#include "gui/controls/MenuXP.h"
#include "model/RegistryValue.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SavedRegistryValue.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TrayWindowCorner.h"
#include "ui/Geometry.h"

#include "gui/app/MainFrameIds.h"
#include "support/DisplayKeys.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace VkeTest;

namespace
{
const char kSettingsKey[] = "SOFTWARE\\Halvorix\\Vaultkeep\\Settings";
const UINT kViewStatusBar = 59393;
const UINT kAppAbout = 57664;
const UINT kFileBackup = ID_FILE_BACKUP;

HWND FindChildOfClass(HWND hParent, const char* pszClass)
{
    return ::FindWindowExA(hParent, nullptr, pszClass, nullptr);
}

// The display in a screen rectangle, read as COLORREF values by screen position.
struct DisplayPicture
{
    CRect rc;
    std::vector<DWORD> pixels;

    bool Take(const CRect& rcScreen)
    {
        rc = rcScreen;
        return CWindowDriver::CaptureDisplay(rc, pixels);
    }
    COLORREF At(int x, int y) const
    {
        const DWORD dw = pixels[(y - rc.top) * rc.Width() + (x - rc.left)];
        return RGB((dw >> 16) & 0xFF, (dw >> 8) & 0xFF, dw & 0xFF);
    }
};

// How many pixels of the menu's two 4-pixel shadow bands (their even stretch, without the soft
// ends) are not the picture under the menu darkened as the band's column or row says, out of how
// many were looked at.
std::pair<int, int> CountUnshadedBandPixels(HWND hMenu, const DisplayPicture& under)
{
    CRect rcMenu;
    ::GetWindowRect(hMenu, &rcMenu);
    DisplayPicture shown;
    if (!shown.Take(rcMenu))
        return {-1, 0};
    int nWrong = 0, nSeen = 0;
    const auto check = [&](int x, int y, int a) {
        ++nSeen;
        nWrong += shown.At(x, y) == CMenuXP::ShadeColor(under.At(x, y), a) ? 0 : 1;
    };
    for (int i = 0; i < 4; ++i)
    {
        for (int y = rcMenu.top + 8; y < rcMenu.bottom - 8; ++y)
            check(rcMenu.right - 1 - i, y, i);
        for (int x = rcMenu.left + 8; x < rcMenu.right - 8; ++x)
            check(x, rcMenu.bottom - 1 - i, i);
    }
    return {nWrong, nSeen};
}

void ForgetFrameSettings()
{
    for (const char* pszSub : {"\\Main", "\\View"})
        ::RegDeleteTreeA(HKEY_CURRENT_USER, (std::string(kSettingsKey) + pszSub).c_str());
}

void WritePlacement(const std::vector<std::pair<const char*, DWORD>>& values)
{
    for (const auto& value : values)
        ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, (std::string(kSettingsKey) + "\\Main").c_str(), value.first,
                                  value.second));
}

bool ReadSetting(const char* pszSub, const char* pszName, DWORD& dwValue)
{
    return RegReadDword(HKEY_CURRENT_USER, (std::string(kSettingsKey) + "\\" + pszSub).c_str(), pszName, dwValue);
}

CRect WindowRect(HWND hWnd)
{
    CRect rc;
    ::GetWindowRect(hWnd, &rc);
    return rc;
}

// The pixels of a capture of hFrame that lie in the window hPart, row by row.
std::vector<DWORD> PixelsOf(HWND hFrame, const std::vector<DWORD>& frame, int nFrameWidth, HWND hPart)
{
    const CRect rcFrame = WindowRect(hFrame);
    CRect rcPart = WindowRect(hPart);
    rcPart.IntersectRect(&rcPart, &rcFrame);
    rcPart.OffsetRect(-rcFrame.left, -rcFrame.top);
    std::vector<DWORD> pixels;
    for (int y = rcPart.top; y < rcPart.bottom; ++y)
        for (int x = rcPart.left; x < rcPart.right; ++x)
            pixels.push_back(frame[(size_t)y * nFrameWidth + x]);
    return pixels;
}

size_t CountNear(const std::vector<DWORD>& pixels, COLORREF cr)
{
    return (size_t)std::count_if(pixels.begin(), pixels.end(),
                                 [&](DWORD dwPixel) { return PictureColours::IsNear(dwPixel, cr); });
}

class VkMainFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(nullptr, FindEngineWindow()) << "an engine of another test still runs";
        ForgetEngineData();
        ForgetFrameSettings();
        ASSERT_TRUE(m_engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        CStaticProperties props;
        props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        props.host.strFolder = "C:\\VaultkeepFrameTest\\";
        // A set with a root: no new-set wizard comes before the frame.
        for (const std::string& strName : RootNames())
        {
            m_source.File(strName, "kept");
            ASSERT_EQ(ERR_OK, props.source.AddRoot(m_source.Path(strName), false));
        }
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, props));
    }
    void TearDown() override
    {
        for (ChannelTest::CChildProcess* pVk : m_running)
            pVk->Kill();
        if (FindEngineWindow() != nullptr)
            RunVkStop();
        WaitFor([] { return FindEngineWindow() == nullptr; }, END_TIMEOUT_MS);
        ForgetEngineData();
        ForgetFrameSettings();
    }

    virtual std::vector<std::string> RootNames() const { return {"kept.txt"}; }

    // Starts vk.exe of the build; its frame, or null when none showed.
    HWND StartVk(ChannelTest::CChildProcess& vk)
    {
        if (!vk.Start(ChannelTest::BinFolder() + "vk.exe", "", ChannelTest::BinFolder()))
            return nullptr;
        m_running.push_back(&vk);
        HWND hFrame = nullptr;
        WaitFor([&] { return (hFrame = FindWindowOf(::GetProcessId(vk.Process()), nullptr, "Vaultkeep")) != nullptr; },
                START_TIMEOUT_MS);
        if (hFrame != nullptr)
            CWindowDriver::WaitForPainted(hFrame);
        return hFrame;
    }
    DWORD CloseVk(ChannelTest::CChildProcess& vk, HWND hFrame)
    {
        ::PostMessageA(hFrame, WM_CLOSE, 0, 0);
        return Ended(vk);
    }
    DWORD Ended(ChannelTest::CChildProcess& vk)
    {
        const DWORD dwExitCode = vk.Wait(END_TIMEOUT_MS);
        m_running.erase(std::remove(m_running.begin(), m_running.end(), &vk), m_running.end());
        return dwExitCode;
    }

    CTestTempFolder m_source{"framesource"};
    CEngine m_engine;
    std::vector<ChannelTest::CChildProcess*> m_running;
};

// A popup menu of the process that shows.
HWND FindShownMenuOf(DWORD dwProcess)
{
    return FindTopWindowOf(dwProcess, [](HWND hWnd) {
        return ::IsWindowVisible(hWnd) && CWindowDriver::ReadClassName(hWnd) == "#32768";
    });
}

// A set of more roots than the set view shows at once.
class VkMainFrameLongSet : public VkMainFrame
{
protected:
    static const int kRoots = 40;
    std::vector<std::string> RootNames() const override
    {
        std::vector<std::string> names;
        for (int i = 0; i < kRoots; ++i)
            names.push_back("root" + std::to_string(i) + ".txt");
        return names;
    }
};

}   // namespace

TEST_F(VkMainFrame, OneFrameWithMenuToolbarAndStatusBarOpensAndASecondCopyAddsNothing)
{
    ChannelTest::CChildProcess vk;
    HWND hFrame = StartVk(vk);
    ASSERT_NE(nullptr, hFrame);
    EXPECT_EQ("Vaultkeep", CWindowDriver::ReadText(hFrame));
    EXPECT_NE(nullptr, ::GetMenu(hFrame));

    HWND hToolBar = FindChildOfClass(hFrame, TOOLBARCLASSNAMEA);
    ASSERT_NE(nullptr, hToolBar);
    const std::vector<std::string> texts = {
        CWindowDriver::ReadToolbarButtonText(hToolBar, 32774), CWindowDriver::ReadToolbarButtonText(hToolBar, 32777),
        CWindowDriver::ReadToolbarButtonText(hToolBar, 32775), CWindowDriver::ReadToolbarButtonText(hToolBar, 32776)};
    EXPECT_EQ((std::vector<std::string>{"Backup", "Refresh", "Stop", "Properties"}), texts);
    // The view enables Backup once it saw the engine idle.
    EXPECT_TRUE(
        WaitFor([&] { return (CWindowDriver::ReadToolbarButtonState(hToolBar, kFileBackup) & TBSTATE_ENABLED) != 0; },
                START_TIMEOUT_MS));
    HWND hStatusBar = FindChildOfClass(hFrame, STATUSCLASSNAMEA);
    ASSERT_NE(nullptr, hStatusBar);
    // The view fills the panes from the engine's status.
    EXPECT_TRUE(WaitFor([&] { return CWindowDriver::ReadStatusPane(hStatusBar, 1).rfind("State: ", 0) == 0; },
                        START_TIMEOUT_MS));
    EXPECT_TRUE(WaitFor([&] { return CWindowDriver::ReadStatusPane(hStatusBar, 2).rfind("Last Run: ", 0) == 0; },
                        START_TIMEOUT_MS))
        << CWindowDriver::ReadStatusPane(hStatusBar, 2);
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(hFrame)) << "unpainted in vk_frame_idle";
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(hFrame, "vk_frame_idle").empty());
    // The menu bar in one piece: the same rows under its first item and beyond its last, from the
    // caption's end to the line under the bar.
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(CWindowDriver::Capture(hFrame, nWidth, nHeight, pixels));
    const int xItem = ::GetSystemMetrics(SM_CXFRAME) + 1, xRest = nWidth - 20;
    const int yCaptionEnd = ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION);
    for (int y = yCaptionEnd; y <= yCaptionEnd + ::GetSystemMetrics(SM_CYMENU); ++y)
        EXPECT_EQ(pixels[(size_t)y * nWidth + xRest], pixels[(size_t)y * nWidth + xItem]) << "row " << y;

    // A second copy ends at once, never showing a frame of its own while it runs; there is still
    // one frame.
    ChannelTest::CChildProcess second;
    ASSERT_TRUE(second.Start(ChannelTest::BinFolder() + "vk.exe", "", ChannelTest::BinFolder()));
    const DWORD dwSecond = ::GetProcessId(second.Process());
    bool bSecondShowedAFrame = false;
    WaitFor(
        [&] {
            bSecondShowedAFrame = bSecondShowedAFrame || FindWindowOf(dwSecond, nullptr, "Vaultkeep") != nullptr;
            return ::WaitForSingleObject(second.Process(), 0) == WAIT_OBJECT_0;
        },
        END_TIMEOUT_MS);
    EXPECT_EQ(0u, second.Wait(END_TIMEOUT_MS));
    EXPECT_FALSE(bSecondShowedAFrame);
    EXPECT_TRUE(::IsWindow(hFrame));

    // The frame is never smaller than 440 x 300.
    ::SetWindowPos(hFrame, nullptr, 10, 10, 100, 80, SWP_NOZORDER | SWP_NOACTIVATE);
    WaitFor([&] { return WindowRect(hFrame).left == 10; }, START_TIMEOUT_MS);
    EXPECT_EQ(440, WindowRect(hFrame).Width());
    EXPECT_EQ(300, WindowRect(hFrame).Height());

    EXPECT_EQ(0u, CloseVk(vk, hFrame));
    EXPECT_NE(nullptr, FindEngineWindow()) << "closing vk leaves the engine running";
}

// The program's menus have the flat look: the hook that takes over the system's menu windows is
// in place by the time the user can open one.
TEST_F(VkMainFrame, TheFramesMenusHaveTheFlatLook)
{
    ChannelTest::CChildProcess vk;
    HWND hFrame = StartVk(vk);
    ASSERT_NE(nullptr, hFrame);
    ASSERT_TRUE(CWindowDriver::WaitForPainted(hFrame));
    ::SetForegroundWindow(hFrame);
    ASSERT_TRUE(CWindowDriver::WaitFor([&] { return ::GetForegroundWindow() == hFrame; }));

    DisplayPicture under;
    ASSERT_TRUE(under.Take(WindowRect(hFrame)));

    ::PostMessageA(hFrame, WM_SYSCOMMAND, SC_KEYMENU, 'f');
    const HWND hMenu = CWindowDriver::WaitForShownWindow("#32768", nullptr);
    ASSERT_NE(nullptr, hMenu);
    EXPECT_NE(nullptr, ::GetPropA(hMenu, "XPWndProp_OldProc")) << "the menu window keeps the system's look";
    ASSERT_TRUE(CWindowDriver::WaitForPainted(hMenu));
    // Under wine the program reports a Windows before XP: the menu draws its shadow itself, from
    // the frame under it, and a repaint leaves it as it was.
    const auto shadow = CountUnshadedBandPixels(hMenu, under);
    EXPECT_LE(shadow.first * 20, shadow.second) << shadow.first << " of " << shadow.second << " not shaded";
    ::RedrawWindow(hMenu, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    ASSERT_TRUE(CWindowDriver::WaitForPainted(hMenu));
    const auto repainted = CountUnshadedBandPixels(hMenu, under);
    EXPECT_LE(repainted.first * 20, repainted.second)
        << repainted.first << " of " << repainted.second << " not shaded after a repaint";
    CWindowDriver::SaveScreenshot(hFrame, "vk_frame_file_menu");
    ::PostMessageA(hFrame, WM_CANCELMODE, 0, 0);
    EXPECT_TRUE(CWindowDriver::WaitFor([&] { return !::IsWindow(hMenu) || !::IsWindowVisible(hMenu); }));
    EXPECT_EQ(0u, CloseVk(vk, hFrame));
}

// A disabled toolbar button shows its greyed picture: Stop, while the engine is idle.
TEST_F(VkMainFrame, ADisabledToolbarButtonShowsItsGreyedPicture)
{
    ChannelTest::CChildProcess vk;
    HWND hFrame = StartVk(vk);
    ASSERT_NE(nullptr, hFrame);
    HWND hToolBar = FindChildOfClass(hFrame, TOOLBARCLASSNAMEA);
    ASSERT_NE(nullptr, hToolBar);
    ASSERT_TRUE(
        WaitFor([&] { return (CWindowDriver::ReadToolbarButtonState(hToolBar, kFileBackup) & TBSTATE_ENABLED) != 0; },
                START_TIMEOUT_MS));
    ASSERT_EQ(0u, CWindowDriver::ReadToolbarButtonState(hToolBar, ID_FILE_STOP) & TBSTATE_ENABLED);
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(hFrame, "vk_frame_toolbar_stop_disabled").empty());
    EXPECT_LT(20, PictureColours::CountColouredShown(PictureColours::ToolbarButtonRect(hToolBar, kFileBackup)))
        << "Backup's picture has its colours";
    EXPECT_EQ(0, PictureColours::CountColouredShown(PictureColours::ToolbarButtonRect(hToolBar, ID_FILE_STOP)))
        << "Stop's picture is not greyed";
    EXPECT_EQ(0u, CloseVk(vk, hFrame));
}

// Every child paints its part when the whole frame is painted anew: the set view's up button
// shows its picture and the log pane is no black hole.
TEST_F(VkMainFrame, AWholeFrameRedrawShowsEveryChildsOwnPicture)
{
    ChannelTest::CChildProcess vk;
    HWND hFrame = StartVk(vk);
    ASSERT_NE(nullptr, hFrame);
    HWND hUp = CWindowDriver::FindChildById(hFrame, IDC_SET_VIEW_UP);
    HWND hLog = CWindowDriver::FindChild(hFrame, "RICHEDIT", nullptr);
    ASSERT_NE(nullptr, hUp);
    ASSERT_NE(nullptr, hLog);
    ASSERT_TRUE(::IsWindowVisible(hUp));
    // The log control reads as hidden for the moment it takes in lines with drawing off.
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(hLog) != FALSE; }, START_TIMEOUT_MS));
    ASSERT_GT(WindowRect(hLog).Height(), 20) << "the log pane is open at first";

    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> frame;
    ASSERT_TRUE(CWindowDriver::Capture(hFrame, nWidth, nHeight, frame));
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(hFrame)) << "unpainted in vk_frame_whole_redraw";
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(hFrame, "vk_frame_whole_redraw").empty());
    const std::vector<DWORD> up = PixelsOf(hFrame, frame, nWidth, hUp);
    EXPECT_GT(CountNear(up, PictureColours::kGreen), 20u) << "the up button's arrow";
    EXPECT_LT(CountNear(up, RGB(0, 0, 0)), up.size() / 4);
    const std::vector<DWORD> log = PixelsOf(hFrame, frame, nWidth, hLog);
    ASSERT_FALSE(log.empty());
    EXPECT_LT(CountNear(log, RGB(0, 0, 0)), log.size() / 10) << "the log pane's background";
    EXPECT_EQ(0u, CloseVk(vk, hFrame));
}

// In the default frame the set view's shown columns fit its list's width, and "State" is wide
// enough for its longest text in the list's font. Beside the vertical scroll bar of a long list the
// list scrolls sideways by at most the bar's width rather than cut a name, a state or a date.
TEST_F(VkMainFrameLongSet, TheSetViewsColumnsFitItsDefaultWidthWithTheStateReadable)
{
    ChannelTest::CChildProcess vk;
    HWND hFrame = StartVk(vk);
    ASSERT_NE(nullptr, hFrame);
    HWND hList = CWindowDriver::FindChildById(hFrame, IDC_SET_VIEW_LIST);
    ASSERT_NE(nullptr, hList);
    ASSERT_TRUE(WaitFor([&] { return ::SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0) == kRoots; }, START_TIMEOUT_MS));
    EXPECT_TRUE(WaitFor([&] { return (::GetWindowLongA(hList, GWL_STYLE) & WS_VSCROLL) != 0; }, START_TIMEOUT_MS));
    CWindowDriver::WaitForPainted(hFrame);
    HWND hHeader = (HWND)::SendMessageA(hList, LVM_GETHEADER, 0, 0);
    const int nColumns = (int)::SendMessageA(hHeader, HDM_GETITEMCOUNT, 0, 0);
    ASSERT_EQ(5, nColumns) << "Name, State, Last Modified, Last Run Time, Size";
    std::vector<int> widths;
    for (int i = 0; i < nColumns; ++i)
        widths.push_back((int)::SendMessageA(hList, LVM_GETCOLUMNWIDTH, i, 0));
    CRect rcList;
    ::GetClientRect(hList, &rcList);
    int nTotal = 0;
    for (int nWidth : widths)
        nTotal += nWidth;
    EXPECT_LE(nTotal, rcList.Width() + ::GetSystemMetrics(SM_CXVSCROLL)) << ::testing::PrintToString(widths);

    // The list's own font: the icon-title font, as the list view takes it.
    LOGFONTA font = {};
    ASSERT_TRUE(::SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof(font), &font, 0));
    HFONT hFont = ::CreateFontIndirectA(&font);
    HDC hDC = ::GetDC(nullptr);
    HGDIOBJ hOld = ::SelectObject(hDC, hFont);
    SIZE size = {};
    ::GetTextExtentPoint32A(hDC, "Partially Backed Up", 19, &size);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(nullptr, hDC);
    ::DeleteObject(hFont);
    EXPECT_GT(widths[1], size.cx + 8) << "State";
    for (int i : {2, 3})
        EXPECT_GE(widths[i], 100) << "a date and time column";
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(hFrame)) << "unpainted in vk_frame_set_view_columns";
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(hFrame, "vk_frame_set_view_columns").empty());
    EXPECT_EQ(0u, CloseVk(vk, hFrame));
}

TEST_F(VkMainFrame, HiddenBarsAndThePlacementAreKeptAndRestored)
{
    CRect rcPlaced(60, 50, 660, 490);
    {
        ChannelTest::CChildProcess vk;
        HWND hFrame = StartVk(vk);
        ASSERT_NE(nullptr, hFrame);
        HWND hToolBar = FindChildOfClass(hFrame, TOOLBARCLASSNAMEA);
        HWND hStatusBar = FindChildOfClass(hFrame, STATUSCLASSNAMEA);
        ::SetWindowPos(hFrame, nullptr, rcPlaced.left, rcPlaced.top, rcPlaced.Width(), rcPlaced.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::PostMessageA(hFrame, WM_COMMAND, kViewStatusBar, 0);
        EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(hStatusBar); }, START_TIMEOUT_MS));
        EXPECT_TRUE(::IsWindowVisible(hToolBar));
        EXPECT_TRUE(WaitFor([&] { return WindowRect(hFrame) == rcPlaced; }, START_TIMEOUT_MS));
        EXPECT_EQ("", PictureColours::FindUnpaintedBlock(hFrame)) << "unpainted in vk_frame_without_status_bar";
        EXPECT_FALSE(CWindowDriver::SaveScreenshot(hFrame, "vk_frame_without_status_bar").empty());
        ASSERT_EQ(0u, CloseVk(vk, hFrame));
    }
    DWORD dwValue = 7;
    EXPECT_TRUE(ReadSetting("View", "StatusBar", dwValue) && dwValue == 0);
    EXPECT_TRUE(ReadSetting("View", "ToolBar", dwValue) && dwValue == 1);
    for (const char* pszName :
         {"wp.showCmd", "wp.flags", "wp.ptMinPosition.x", "wp.ptMinPosition.y", "wp.ptMaxPosition.x",
          "wp.ptMaxPosition.y", "wp.left", "wp.right", "wp.top", "wp.bottom"})
        EXPECT_TRUE(ReadSetting("Main", pszName, dwValue)) << pszName;
    EXPECT_TRUE(ReadSetting("Main", "wp.left", dwValue) && dwValue == 60);
    EXPECT_TRUE(ReadSetting("Main", "wp.bottom", dwValue) && dwValue == 490);

    // The toolbar hidden by hand in the settings; the rest as kept.
    ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, (std::string(kSettingsKey) + "\\View").c_str(), "ToolBar", 0));
    ChannelTest::CChildProcess vk;
    HWND hFrame = StartVk(vk);
    ASSERT_NE(nullptr, hFrame);
    EXPECT_FALSE(::IsWindowVisible(FindChildOfClass(hFrame, TOOLBARCLASSNAMEA)));
    EXPECT_FALSE(::IsWindowVisible(FindChildOfClass(hFrame, STATUSCLASSNAMEA)));
    EXPECT_EQ(rcPlaced, WindowRect(hFrame));
    EXPECT_EQ(0u, CloseVk(vk, hFrame));
}

TEST_F(VkMainFrame, AStoredPlacementIsUsedOnlyWhenItIsSound)
{
    const int cxScreen = ::GetSystemMetrics(SM_CXSCREEN), cyScreen = ::GetSystemMetrics(SM_CYSCREEN);
    struct PlacementCase
    {
        const char* pszWhat;
        DWORD dwShowCmd;
        CRect rc;
        bool bDamagedValue;
        bool bUsed;
        bool bMaximised;
    };
    const PlacementCase cases[] = {
        {"partly on the screen", SW_SHOWNORMAL, CRect(cxScreen - 200, 40, cxScreen + 300, 440), false, true, false},
        {"maximised", SW_SHOWMAXIMIZED, CRect(30, 30, 530, 430), false, true, true},
        {"wholly off the screen", SW_SHOWNORMAL, CRect(-3000, -2000, -2400, -1500), false, false, false},
        {"a negative size", SW_SHOWNORMAL, CRect(300, 300, 100, 100), false, false, false},
        {"larger than any screen", SW_SHOWNORMAL, CRect(0, 0, 100000, 100000), false, false, false},
        {"an unknown show command", 77, CRect(30, 30, 530, 430), false, false, false},
        {"a value that is no number", SW_SHOWNORMAL, CRect(30, 30, 530, 430), true, false, false},
    };
    for (const PlacementCase& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        ForgetFrameSettings();
        WritePlacement({{"wp.showCmd", c.dwShowCmd},
                        {"wp.left", (DWORD)c.rc.left},
                        {"wp.top", (DWORD)c.rc.top},
                        {"wp.right", (DWORD)c.rc.right},
                        {"wp.bottom", (DWORD)c.rc.bottom}});
        if (c.bDamagedValue)
        {
            // Read as a number it would be 0: a hidden window.
            ASSERT_TRUE(
                RegWriteString(HKEY_CURRENT_USER, (std::string(kSettingsKey) + "\\Main").c_str(), "wp.showCmd", "1"));
        }
        ChannelTest::CChildProcess vk;
        HWND hFrame = StartVk(vk);
        ASSERT_NE(nullptr, hFrame);
        WINDOWPLACEMENT wp = {sizeof(wp)};
        ASSERT_TRUE(::GetWindowPlacement(hFrame, &wp));
        EXPECT_EQ(c.bMaximised, ::IsZoomed(hFrame) != FALSE);
        EXPECT_EQ(c.bUsed, CRect(wp.rcNormalPosition) == c.rc);
        // Wherever it is, a part of it is on the screen.
        CRect rcOnScreen;
        const CRect rcScreen(0, 0, cxScreen, cyScreen);
        const CRect rcFrame = WindowRect(hFrame);
        EXPECT_TRUE(rcOnScreen.IntersectRect(&rcScreen, &rcFrame));
        if (c.bMaximised)
        {
            EXPECT_EQ("", PictureColours::FindUnpaintedBlock(hFrame)) << "unpainted in vk_frame_maximised";
            EXPECT_FALSE(CWindowDriver::SaveScreenshot(hFrame, "vk_frame_maximised").empty());
        }
        EXPECT_EQ(0u, CloseVk(vk, hFrame));
    }
}

TEST_F(VkMainFrame, TheEnginesEndClosesVkWholeAlsoWhileADialogIsOpen)
{
    for (const bool bDialog : {false, true})
    {
        SCOPED_TRACE(bDialog ? "About open" : "no dialog");
        CEngine restarted;
        if (FindEngineWindow() == nullptr)
        {
            ASSERT_TRUE(restarted.Start());
        }
        ForgetFrameSettings();
        ChannelTest::CChildProcess vk;
        HWND hFrame = StartVk(vk);
        ASSERT_NE(nullptr, hFrame);
        HWND hAbout = nullptr;
        if (bDialog)
        {
            ::PostMessageA(hFrame, WM_COMMAND, kAppAbout, 0);
            ASSERT_TRUE(WaitFor(
                [&] {
                return (hAbout = FindWindowOf(::GetProcessId(vk.Process()), "#32770", "About Vaultkeep")) != nullptr;
                },
                START_TIMEOUT_MS));
            EXPECT_FALSE(::IsWindowEnabled(hFrame)) << "a modal run";
            EXPECT_FALSE(CWindowDriver::SaveScreenshot(hAbout, "vk_frame_about_before_engine_end").empty());
        }
        DWORD dwValue = 0;
        EXPECT_FALSE(ReadSetting("Main", "wp.left", dwValue));

        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, Ended(vk));
        EXPECT_FALSE(::IsWindow(hAbout));
        // The settings were saved once the dialog had gone, all of them.
        for (const char* pszName : {"wp.showCmd", "wp.left", "wp.right", "wp.top", "wp.bottom"})
            EXPECT_TRUE(ReadSetting("Main", pszName, dwValue)) << pszName;
        EXPECT_TRUE(ReadSetting("View", "StatusBar", dwValue) && dwValue == 1);
        WaitFor([] { return FindEngineWindow() == nullptr; }, END_TIMEOUT_MS);
    }
}

// On a display without a window manager wine frames the windows itself (as the main command sets
// it up there): a closed dialog still gives its owner the activation back, as Windows does, so
// that the frame's keys (F1, the accelerators) work again without a click. Three times over.
TEST_F(VkMainFrame, AClosedDialogGivesTheFrameItsActivationBack)
{
    CSavedRegistryValue managed(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", "Managed");
    ASSERT_TRUE(managed.SetText("N"));
    // The engine's icon brings wine's own notification window, as on the main command's display.
    ASSERT_TRUE(RunVkStop());
    ASSERT_TRUE(WaitFor([] { return FindEngineWindow() == nullptr; }, END_TIMEOUT_MS));
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    ChannelTest::CChildProcess vk;
    HWND hFrame = StartVk(vk);
    ASSERT_NE(nullptr, hFrame);
    EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == hFrame; }, START_TIMEOUT_MS))
        << CWindowDriver::ReadText(::GetForegroundWindow());
    for (int nRound = 1; nRound <= 3; ++nRound)
    {
        SCOPED_TRACE(nRound);
        ::PostMessageA(hFrame, WM_COMMAND, kAppAbout, 0);
        HWND hAbout = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
            return (hAbout = FindWindowOf(::GetProcessId(vk.Process()), "#32770", "About Vaultkeep")) != nullptr;
            },
            START_TIMEOUT_MS));
        EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == hAbout; }, START_TIMEOUT_MS));
        CWindowDriver::Click(::GetDlgItem(hAbout, IDOK));
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hAbout); }, START_TIMEOUT_MS));
        EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == hFrame; }, START_TIMEOUT_MS))
            << "the activation went to \"" << CWindowDriver::ReadText(::GetForegroundWindow()) << "\" ("
            << CWindowDriver::ReadClassName(::GetForegroundWindow()) << ")";
        // The activation holds and acts, not only for a moment: the keys the user presses now reach
        // the frame, whose Help menu opens for Alt+H. Pressed on the display, as a keyboard does:
        // wine, framing the windows itself, sets its keys to the display's at a change of the X
        // focus, and would let go of an Alt that only it was told of.
        std::string strOutcome;
        ASSERT_TRUE(DisplayKeys::Press({"Alt_L+h"}, strOutcome)) << strOutcome;
        HWND hMenu = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (hMenu = FindShownMenuOf(::GetProcessId(vk.Process()))) != nullptr; },
                            START_TIMEOUT_MS))
            << "Alt+H went to \"" << CWindowDriver::ReadText(::GetForegroundWindow()) << "\" ("
            << CWindowDriver::ReadClassName(::GetForegroundWindow()) << ", " << strOutcome << ")";
        if (hMenu != nullptr)
        {
            ::PostMessageA(hFrame, WM_CANCELMODE, 0, 0);
            EXPECT_TRUE(WaitFor([&] { return FindShownMenuOf(::GetProcessId(vk.Process())) == nullptr; },
                                START_TIMEOUT_MS));
        }
    }
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(hFrame, "vk_frame_active_after_about").empty());
    EXPECT_EQ(0u, CloseVk(vk, hFrame));
}

namespace
{
// How a dialog of vk closes, and the picture of the frame that takes the keys after it.
struct ClosingDialog
{
    const char* pszHow;
    const char* pszPicture;
};
const ClosingDialog kAboutClosedByOk = {"About closed by OK", "vk_frame_keys_after_dialog"};
const ClosingDialog kConnectionClosedByTheEngine = {"Connection Closed closed by itself as the engine returned",
                                                    "vk_frame_keys_after_engine_returned"};

// File, View, Tools and Help lie within the bar's first 200 pixels.
int MenuBarWordsShown(HWND hFrame)
{
    return PictureColours::CountMenuBarWordsShown(hFrame, 200);
}

class VkMainFrameKeys : public VkMainFrame
{
protected:
    HWND WaitForDialogOf(ChannelTest::CChildProcess& vk, const char* pszTitle)
    {
        HWND hDialog = nullptr;
        WaitFor([&] { return (hDialog = FindWindowOf(::GetProcessId(vk.Process()), "#32770", pszTitle)) != nullptr; },
                START_TIMEOUT_MS);
        return hDialog != nullptr && CWindowDriver::WaitFor([&] { return ::GetForegroundWindow() == hDialog; })
                   ? hDialog
                   : nullptr;
    }
    // Opens the dialog of the case and has it closed; the dialog, or null when it did not come.
    HWND OpenAndClose(const ClosingDialog& how, ChannelTest::CChildProcess& vk, HWND hFrame)
    {
        if (&how == &kConnectionClosedByTheEngine)
            return LoseAndRegainTheEngine(vk, hFrame);
        ::PostMessageA(hFrame, WM_COMMAND, kAppAbout, 0);
        const HWND hAbout = WaitForDialogOf(vk, "About Vaultkeep");
        if (hAbout != nullptr)
            CWindowDriver::Click(::GetDlgItem(hAbout, IDOK));
        return hAbout;
    }
    // The engine ends and "Connection Closed" waits for it in front; a new engine starts, and the
    // box closes by itself once vk reaches it. The box, or null when it did not come or the new
    // engine's window did not finish its start (it answers messages only once it has; a thread
    // still busy with its start may count as hung, so the answer is waited for all the same).
    HWND LoseAndRegainTheEngine(ChannelTest::CChildProcess& vk, HWND hFrame)
    {
        if (!m_engine.Kill())
            return nullptr;
        const HWND hClosed = WaitForDialogOf(vk, "Connection Closed");
        if (hClosed != nullptr)
        {
            // The frame behind the box, disabled, keeps its menu bar's titles.
            int nWords = 0;
            EXPECT_TRUE(CWindowDriver::WaitFor([&] { return (nWords = MenuBarWordsShown(hFrame)) == 4; }))
                << nWords << " words shown in the menu bar of the disabled frame";
            EXPECT_FALSE(CWindowDriver::SaveScreenshot(hFrame, "vk_frame_behind_connection_closed").empty());
        }
        DWORD_PTR nResult = 0;
        if (hClosed == nullptr || !m_returned.Start() ||
            ::SendMessageTimeoutA(FindEngineWindow(), WM_NULL, 0, 0, SMTO_NORMAL, START_TIMEOUT_MS, &nResult) == 0)
            return nullptr;
        return hClosed;
    }

    CEngine m_returned;
};
}   // namespace

// Keys pressed on the display (not handed to wine's focus as the driver's are) reach the frame
// once a dialog of vk closed, whichever way it closed (also by itself, as the engine came back),
// with wine framing the windows itself as on the main command's display and the pointer resting
// where no window is.
TEST_F(VkMainFrameKeys, KeysOfTheDisplayReachTheFrameOnceADialogClosed)
{
    CSavedRegistryValue managed(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", "Managed");
    ASSERT_TRUE(managed.SetText("N"));
    // Another program's window framed by wine, as its notification window is from the second
    // start of a prefix on.
    ChannelTest::CChildProcess standIn;
    ASSERT_TRUE(standIn.Start(ChannelTest::BinFolder() + "FramedWindowStandIn.exe", ""));
    ASSERT_NE(nullptr, CWindowDriver::WaitForShownWindow("VkFramedWindowStandIn", "Framed Stand-In"));
    for (const ClosingDialog* pHow : {&kAboutClosedByOk, &kConnectionClosedByTheEngine})
    {
        SCOPED_TRACE(pHow->pszHow);
        ChannelTest::CChildProcess vk;
        HWND hFrame = StartVk(vk);
        ASSERT_NE(nullptr, hFrame);
        ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == hFrame; }, START_TIMEOUT_MS));
        const HWND hDialog = OpenAndClose(*pHow, vk, hFrame);
        ASSERT_NE(nullptr, hDialog);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hDialog) && ::IsWindowEnabled(hFrame); }, START_TIMEOUT_MS));
        ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == hFrame; }, START_TIMEOUT_MS))
            << "the activation went to \"" << CWindowDriver::ReadText(::GetForegroundWindow()) << "\" ("
            << CWindowDriver::ReadClassName(::GetForegroundWindow()) << ")";
        // The menu bar shows its four titles as the frame got the keys back.
        int nWords = 0;
        EXPECT_TRUE(CWindowDriver::WaitFor([&] { return (nWords = MenuBarWordsShown(hFrame)) == 4; }))
            << nWords << " words shown in the menu bar";
        // Alt+H opens the frame's Help menu whatever the engine's state.
        std::string strOutcome;
        ASSERT_TRUE(DisplayKeys::Press({"Alt_L+h"}, strOutcome)) << strOutcome;
        const DWORD dwVk = ::GetProcessId(vk.Process());
        EXPECT_TRUE(CWindowDriver::WaitFor([&] { return FindWindowOf(dwVk, "#32768", "") != nullptr; }))
            << "the display's keys went elsewhere (" << strOutcome << ", the frame's X window "
            << ::GetPropA(hFrame, "__wine_x11_whole_window") << ")";
        if (FindWindowOf(dwVk, "#32768", "") != nullptr)
        {
            EXPECT_FALSE(CWindowDriver::SaveScreenshot(hFrame, pHow->pszPicture).empty());
            ASSERT_TRUE(DisplayKeys::Press({"Escape", "Escape"}, strOutcome)) << strOutcome;
            EXPECT_TRUE(CWindowDriver::WaitFor([&] { return FindWindowOf(dwVk, "#32768", "") == nullptr; }));
        }
        EXPECT_EQ(0u, CloseVk(vk, hFrame));
    }
}

namespace
{
// A part of the frame that shows the mouse over it (drawn hot), as the display's pointer meets it.
struct HotPart
{
    const char* pszWhat;
    CRect (*locate)(HWND hFrame);   // screen rectangle; empty when not found
};

// The task panel: the child with its id that is not the log pane (which has the same id).
HWND FindTaskPanel(HWND hFrame)
{
    HWND hFound = nullptr;
    ::EnumChildWindows(
        hFrame,
        [](HWND hWnd, LPARAM lFound) -> BOOL {
            if (::GetDlgCtrlID(hWnd) == 555 && CWindowDriver::ReadClassName(hWnd) != "RICHEDIT")
            {
                *reinterpret_cast<HWND*>(lFound) = hWnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&hFound));
    return hFound;
}

// The log pane's caption lies right above the log control.
CRect LogPaneCaption(HWND hFrame)
{
    const HWND hLog = CWindowDriver::FindChild(hFrame, "RICHEDIT", nullptr);
    const CRect rc = hLog != nullptr ? WindowRect(hLog) : CRect();
    return hLog != nullptr ? CRect(rc.left + 2, rc.top - 22, rc.right - 2, rc.top - 2) : CRect();
}

CRect TaskPanelFirstCaption(HWND hFrame)
{
    const HWND hPanel = FindTaskPanel(hFrame);
    const CRect rc = hPanel != nullptr ? WindowRect(hPanel) : CRect();
    return hPanel != nullptr ? CRect(rc.left + 2, rc.top + 2, rc.right - 2, rc.top + 22) : CRect();
}

const HotPart kHotParts[] = {
    {"the log pane's caption", LogPaneCaption},
    {"the task panel's first caption", TaskPanelFirstCaption},
};

std::vector<DWORD> ShownPixels(const CRect& rc)
{
    std::vector<DWORD> pixels;
    CWindowDriver::CaptureDisplay(rc, pixels);
    return pixels;
}

size_t CountDifferentPixels(const std::vector<DWORD>& first, const std::vector<DWORD>& second)
{
    size_t nDifferent = first.size() > second.size() ? first.size() - second.size() : second.size() - first.size();
    for (size_t i = 0; i < std::min(first.size(), second.size()); ++i)
        nDifferent += first[i] != second[i] ? 1 : 0;
    return nDifferent;
}

// The window that holds the mouse capture in the thread of hWnd, or null.
HWND ReadCapture(HWND hWnd)
{
    GUITHREADINFO info = {sizeof(info)};
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(hWnd, nullptr), &info) ? info.hwndCapture : nullptr;
}
}   // namespace

// The display's pointer rests on a part that shows the mouse over it and then goes where no window
// is: the part is drawn plain again, and the frame's accelerators (Alt+Enter opens the set's
// Properties) work with keys pressed on the display. Wine framing the windows itself, as on the
// main command's display.
TEST_F(VkMainFrameKeys, AcceleratorsWorkOnceThePointerLeftAPartItLitUp)
{
    CSavedRegistryValue managed(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", "Managed");
    ASSERT_TRUE(managed.SetText("N"));
    ChannelTest::CChildProcess vk;
    HWND hFrame = StartVk(vk);
    ASSERT_NE(nullptr, hFrame);
    const DWORD dwVk = ::GetProcessId(vk.Process());
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == hFrame; }, START_TIMEOUT_MS));
    POINT ptBare = {};
    ASSERT_TRUE(DisplayKeys::FindBarePoint(ptBare));
    std::string strOutcome;
    ASSERT_TRUE(DisplayKeys::MovePointer(ptBare, strOutcome)) << strOutcome;
    for (const HotPart& part : kHotParts)
    {
        SCOPED_TRACE(part.pszWhat);
        const CRect rcPart = part.locate(hFrame);
        ASSERT_FALSE(rcPart.IsRectEmpty());
        ASSERT_TRUE(CWindowDriver::WaitForPainted(hFrame));
        const std::vector<DWORD> plain = ShownPixels(rcPart);
        ASSERT_TRUE(DisplayKeys::MovePointer(rcPart.CenterPoint(), strOutcome)) << strOutcome;
        EXPECT_TRUE(CWindowDriver::WaitFor([&] { return ShownPixels(rcPart) != plain; })) << "not drawn hot";
        EXPECT_FALSE(CWindowDriver::SavePicture(hFrame, "vk_frame_pointer_on_a_lit_part").empty());

        ASSERT_TRUE(DisplayKeys::Press({"Alt_L+Return"}, strOutcome)) << strOutcome;
        HWND hSheet = nullptr;
        EXPECT_TRUE(CWindowDriver::WaitFor([&] {
            return (hSheet = FindWindowOf(dwVk, "#32770", "Backup Properties")) != nullptr;
        })) << "Alt+Enter opened nothing; the mouse capture is with "
            << ReadCapture(hFrame) << " (" << CWindowDriver::ReadClassName(ReadCapture(hFrame)) << ", " << strOutcome
            << ")";
        if (hSheet != nullptr)
        {
            ASSERT_TRUE(CWindowDriver::WaitForPainted(hSheet));
            ASSERT_TRUE(CWindowDriver::PressSheetButton(hSheet, PSBTN_CANCEL));
            ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hSheet); }, START_TIMEOUT_MS));
            ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == hFrame; }, START_TIMEOUT_MS));
        }
        std::vector<DWORD> shown;
        EXPECT_TRUE(CWindowDriver::WaitFor([&] {
            return CWindowDriver::WaitForPainted(hFrame) && (shown = ShownPixels(rcPart)) == plain;
        })) << "still drawn hot with the pointer gone: "
            << CountDifferentPixels(shown, plain) << " of " << plain.size() << " pixels differ";
        EXPECT_FALSE(CWindowDriver::SavePicture(hFrame, "vk_frame_pointer_gone_from_a_lit_part").empty());
    }
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(hFrame, "vk_frame_after_the_pointer_left").empty());
    EXPECT_EQ(0u, CloseVk(vk, hFrame));
}

namespace
{
// The engine holds a set without items: vk opens the new-set wizard "Welcome to Vaultkeep!" before
// its frame, at every start.
class VkMainFrameEmptySet : public VkMainFrameKeys
{
protected:
    std::vector<std::string> RootNames() const override { return {}; }
};

// A point of the window's caption where the system's hit test finds its close box, as the user
// aims at it; (-1, -1) when none is found.
POINT FindCloseBox(HWND hWnd)
{
    const CRect rc = WindowRect(hWnd);
    for (int y = rc.top + 2; y < rc.top + 40; y += 2)
        for (int x = rc.right - 2; x > rc.right - 80; x -= 2)
        {
            DWORD_PTR nHit = 0;
            if (::SendMessageTimeoutA(hWnd, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL, START_TIMEOUT_MS, &nHit) &&
                nHit == HTCLOSE)
                return {x, y};
        }
    return {-1, -1};
}

// How the user closes the wizard, through the display's pointer and keys.
struct WizardClosing
{
    const char* pszHow;
    bool (*close)(HWND hSheet, std::string& strOutcome);
};

bool ClickCancel(HWND hSheet, std::string& strOutcome)
{
    const HWND hCancel = ::GetDlgItem(hSheet, IDCANCEL);
    return hCancel != nullptr && DisplayKeys::ClickAt(WindowRect(hCancel).CenterPoint(), strOutcome);
}

bool PressEscape(HWND, std::string& strOutcome)
{
    return DisplayKeys::Press({"Escape"}, strOutcome);
}

bool ClickCloseBox(HWND hSheet, std::string& strOutcome)
{
    const POINT ptClose = FindCloseBox(hSheet);
    return ptClose.x >= 0 && DisplayKeys::ClickAt(ptClose, strOutcome);
}

const WizardClosing kWizardClosings[] = {
    {"Cancel clicked", ClickCancel},
    {"Escape pressed", PressEscape},
    {"its close box clicked", ClickCloseBox},
};
}   // namespace

// Each way the user closes the new-set wizard of a start leaves the keys with the frame: keys
// pressed on the display, with the pointer where no window is, reach its accelerators (Alt+Enter
// opens the set's Properties). Wine framing the windows itself, as on the main command's display.
TEST_F(VkMainFrameEmptySet, TheFramesKeysWorkAfterEachWayTheWelcomeWizardCloses)
{
    CSavedRegistryValue managed(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", "Managed");
    ASSERT_TRUE(managed.SetText("N"));
    for (const WizardClosing& how : kWizardClosings)
    {
        SCOPED_TRACE(how.pszHow);
        ChannelTest::CChildProcess vk;
        ASSERT_TRUE(vk.Start(ChannelTest::BinFolder() + "vk.exe", "", ChannelTest::BinFolder()));
        m_running.push_back(&vk);
        const DWORD dwVk = ::GetProcessId(vk.Process());
        HWND hSheet = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (hSheet = FindWindowOf(dwVk, "#32770", "Vaultkeep - Welcome")) != nullptr; },
                            START_TIMEOUT_MS));
        ASSERT_TRUE(CWindowDriver::WaitForPainted(hSheet));
        EXPECT_FALSE(CWindowDriver::SaveScreenshot(hSheet, "vk_frame_welcome_wizard_at_start").empty());
        std::string strOutcome;
        ASSERT_TRUE(how.close(hSheet, strOutcome)) << strOutcome;
        HWND hFrame = nullptr;
        ASSERT_TRUE(
            WaitFor([&] { return (hFrame = FindWindowOf(dwVk, nullptr, "Vaultkeep")) != nullptr; }, START_TIMEOUT_MS))
            << "the wizard stayed: " << CWindowDriver::ReadText(::GetForegroundWindow());
        ASSERT_TRUE(CWindowDriver::WaitForPainted(hFrame));

        ASSERT_TRUE(DisplayKeys::Press({"Alt_L+Return"}, strOutcome)) << strOutcome;
        HWND hProperties = nullptr;
        EXPECT_TRUE(CWindowDriver::WaitFor([&] {
            return (hProperties = FindWindowOf(dwVk, "#32770", "Backup Properties")) != nullptr;
        })) << "Alt+Enter opened nothing; the activation is with \""
            << CWindowDriver::ReadText(::GetForegroundWindow()) << "\", the mouse capture with " << ReadCapture(hFrame)
            << " (" << CWindowDriver::ReadClassName(ReadCapture(hFrame)) << ", " << strOutcome << ")";
        EXPECT_FALSE(CWindowDriver::SaveScreenshot(hFrame, "vk_frame_keys_after_the_welcome_wizard").empty());
        if (hProperties != nullptr)
        {
            ASSERT_TRUE(CWindowDriver::WaitForPainted(hProperties));
            ASSERT_TRUE(CWindowDriver::PressSheetButton(hProperties, PSBTN_CANCEL));
            ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hProperties); }, START_TIMEOUT_MS));
        }
        EXPECT_EQ(0u, CloseVk(vk, hFrame));
    }
}

namespace
{
// How the user leaves the engine's tray menu unused, through the display's keys and pointer.
struct TrayMenuLeaving
{
    const char* pszHow;
    bool (*leave)(HWND hFrame, std::string& strOutcome);
};

bool ClickIntoTheList(HWND hFrame, std::string& strOutcome)
{
    const HWND hList = CWindowDriver::FindChild(hFrame, WC_LISTVIEWA, nullptr);
    return hList != nullptr && DisplayKeys::ClickAt(WindowRect(hList).CenterPoint(), strOutcome);
}

const TrayMenuLeaving kTrayMenuLeavings[] = {
    {"a click into vk's list", ClickIntoTheList},
};
}   // namespace

// The engine's menu, opened by a right-click on its icon in wine's notification window, closes on
// a click elsewhere, and the keys are vk's again (Alt+Enter opens the set's Properties). Wine
// framing the windows itself, as on the main command's display.
TEST_F(VkMainFrameKeys, TheTrayMenuClosesOnAClickElsewhereAndTheKeysAreVksAgain)
{
    CSavedRegistryValue managed(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", "Managed");
    ASSERT_TRUE(managed.SetText("N"));
    ChannelTest::CChildProcess vk;
    HWND hFrame = StartVk(vk);
    ASSERT_NE(nullptr, hFrame);
    const DWORD dwVk = ::GetProcessId(vk.Process());
    DWORD dwEngine = 0;
    ::GetWindowThreadProcessId(FindEngineWindow(), &dwEngine);
    const HWND hTray = CWindowDriver::WaitForShownWindow(kTrayWindowClass, kTrayWindowTitle);
    ASSERT_NE(nullptr, hTray);
    MoveTrayWindowToTheCorner(hTray);
    ASSERT_TRUE(CWindowDriver::WaitForPainted(hTray));
    for (const TrayMenuLeaving& how : kTrayMenuLeavings)
    {
        SCOPED_TRACE(how.pszHow);
        ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == hFrame; }, START_TIMEOUT_MS));
        // The engine's icon is the first in the window's client area.
        CRect rcClient;
        ::GetClientRect(hTray, &rcClient);
        POINT ptIcon = {rcClient.Height() / 2, rcClient.Height() / 2};
        ::ClientToScreen(hTray, &ptIcon);
        std::string strOutcome;
        ASSERT_TRUE(DisplayKeys::PressAt(ptIcon, {"button:3"}, strOutcome)) << strOutcome;
        HWND hMenu = nullptr;
        ASSERT_TRUE(CWindowDriver::WaitFor([&] { return (hMenu = FindShownMenuOf(dwEngine)) != nullptr; }))
            << "no menu for a right-click at " << ptIcon.x << "," << ptIcon.y << " ("
            << CWindowDriver::SavePicture(hTray, "tray_without_its_menu") << ")";
        ASSERT_TRUE(CWindowDriver::WaitForPainted(hMenu));
        ASSERT_TRUE(how.leave(hFrame, strOutcome)) << strOutcome;
        EXPECT_TRUE(CWindowDriver::WaitFor([&] { return FindShownMenuOf(dwEngine) == nullptr; }))
            << "the menu stayed open (" << strOutcome << ")";
        EXPECT_TRUE(CWindowDriver::WaitFor([&] { return ::GetForegroundWindow() == hFrame; }))
            << "the activation went to \"" << CWindowDriver::ReadText(::GetForegroundWindow()) << "\" ("
            << CWindowDriver::ReadClassName(::GetForegroundWindow()) << ")";
        ASSERT_TRUE(DisplayKeys::Press({"Alt_L+Return"}, strOutcome)) << strOutcome;
        HWND hProperties = nullptr;
        EXPECT_TRUE(CWindowDriver::WaitFor([&] {
            return (hProperties = FindWindowOf(dwVk, "#32770", "Backup Properties")) != nullptr;
        })) << "Alt+Enter opened nothing ("
            << strOutcome << ")";
        EXPECT_FALSE(CWindowDriver::SaveScreenshot(hFrame, "vk_frame_keys_after_the_tray_menu").empty());
        if (FindShownMenuOf(dwEngine) != nullptr)
            ::PostMessageA(FindEngineWindow(), WM_CANCELMODE, 0, 0);
        if (hProperties != nullptr)
        {
            ASSERT_TRUE(CWindowDriver::WaitForPainted(hProperties));
            ASSERT_TRUE(CWindowDriver::PressSheetButton(hProperties, PSBTN_CANCEL));
            ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hProperties); }, START_TIMEOUT_MS));
        }
    }
    EXPECT_EQ(0u, CloseVk(vk, hFrame));
}

TEST_F(VkMainFrame, WebPageAndFeedbackReachTheirProgramsWithTheExactText)
{
    // A copy of vk; recorders as browser and mail program.
    CTestTempFolder installed("vkhelp");
    ASSERT_TRUE(::CopyFileA((ChannelTest::BinFolder() + "vk.exe").c_str(), (installed / "vk.exe").c_str(), FALSE));
    const std::string strRecorder = ChannelTest::BinFolder() + "CommandRecorder.exe";
    ASSERT_TRUE(::CopyFileA(strRecorder.c_str(), (installed / "browser.exe").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileA(strRecorder.c_str(), (installed / "mailer.exe").c_str(), FALSE));
    CSavedRegistryValue http(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", nullptr);
    CSavedRegistryValue mailto(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", nullptr);
    http.SetText("\"" + installed / "browser.exe" + "\" \"%1\"");
    mailto.SetText("\"" + installed / "mailer.exe" + "\" \"%1\"");

    ChannelTest::CChildProcess vk;
    ASSERT_TRUE(vk.Start(installed / "vk.exe", "", installed.Path()));
    m_running.push_back(&vk);
    HWND hFrame = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (hFrame = FindWindowOf(::GetProcessId(vk.Process()), nullptr, "Vaultkeep")) != nullptr; },
                START_TIMEOUT_MS));

    ::PostMessageA(hFrame, WM_COMMAND, 32796, 0);
    ASSERT_TRUE(WaitForRecordedCommands(installed / "browser.exe", 1));
    EXPECT_NE(std::string::npos,
              ReadRecordedCommands(installed / "browser.exe")[0].find("\"http://www.halvorix.example/vaultkeep/\""));

    ::PostMessageA(hFrame, WM_COMMAND, 32797, 0);
    ASSERT_TRUE(WaitForRecordedCommands(installed / "mailer.exe", 1));
    const std::string strLink =
        "mailto:support@halvorix.example?subject=" + PercentEncode(std::string(GetProductTitle()) + " feedback") +
        "&body=Build%3A%20" + PercentEncode(GetBuildDate()) + "%0D%0AOS%3A%20" + PercentEncode(GetOSVersionText());
    EXPECT_NE(std::string::npos, ReadRecordedCommands(installed / "mailer.exe")[0].find("\"" + strLink + "\""))
        << ReadRecordedCommands(installed / "mailer.exe")[0];
    EXPECT_EQ(0u, CloseVk(vk, hFrame));
}
