// The toolbar with text buttons and its image lists, the flat status bar, and the colour static.

#include "gui/controls/ColorStatic.h"
#include "gui/controls/StatusBarXP.h"
#include "gui/controls/ThemeManager.h"
#include "gui/controls/ToolBarXP.h"
#include "gui/controls/WindowsVersion.h"

#include "ControlsTestIds.h"
#include "PaintCanvas.h"
#include "support/WindowDriver.h"
#include "ui/Wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Parent window of the controls under test. It fills its whole client area and returns TRUE, which
// tells Windows that the background is done, so the surroundings of a bar in a screenshot have a
// known colour.
class CBarHost : public CWnd
{
protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnEraseBkgnd(CDC* pDC)
    {
        CRect rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, ::GetSysColor(COLOR_WINDOW));
        return TRUE;
    }
};

BEGIN_MESSAGE_MAP(CBarHost, CWnd)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

struct BarWindow
{
    // The tests declare their BarWindow before the control, so the control object is destructed
    // first and its parent window is destroyed after it.
    CBarHost host;
    BarWindow() { host.CreateEx(0, nullptr, "Bars", WS_POPUP | WS_VISIBLE, 20, 20, 500, 240, nullptr, nullptr); }
    ~BarWindow() { host.DestroyWindow(); }
};

// Turns the toolbar into one string per button, so a whole bar is compared in a single check:
// image 0 with the text "Backup" gives "0:Backup", a separator gives "|".
std::vector<std::string> ButtonTexts(CToolBar& bar)
{
    std::vector<std::string> texts;
    for (int i = 0; i < bar.GetCount(); ++i)
    {
        TBBUTTON button = {};
        // This message counts buttons by position, while TB_GETBUTTONTEXTA below wants the command
        // id; the id therefore has to be read from the button first.
        bar.SendMsg(TB_GETBUTTON, i, (LPARAM)&button);
        // In a separator iBitmap holds a width and not an image number, so it must not reach the
        // text built below.
        if (button.fsStyle & TBSTYLE_SEP)
        {
            texts.push_back("|");
            continue;
        }
        // The message is given no buffer size: a text must fit into 63 characters and the
        // terminating zero. The zeroed buffer makes a button without text come out as "0:".
        char szText[64] = {};
        bar.SendMsg(TB_GETBUTTONTEXTA, button.idCommand, (LPARAM)szText);
        texts.push_back(std::to_string(button.iBitmap) + ":" + szText);
    }
    return texts;
}

struct ToolBarCase
{
    UINT nTexts;
    // What LoadButtonTexts must answer. The image numbers in the expected strings stay the same
    // when it fails.
    bool bTextsLoaded;
    std::vector<std::string> buttons;
};
}   // namespace

// Separators use up neither an image nor a text: "Stop" sits at position 3 of the bar but is the
// third real button, so it must show image 2 and the third text.
TEST(BarsTest, ToolbarButtonsTakeTheirTextsAndImagesByTheirNumberAmongButtons)
{
    // clang-format off
    const ToolBarCase cases[] = {
        {IDS_TEST_TOOLBAR_TEXTS, true, {"0:Backup", "1:Refresh", "|", "2:Stop", "|", "3:Properties"}},
        {IDS_TEST_TOOLBAR_TEXTS_PADDED, true, {"0:Backup", "1:Refresh", "|", "2:Stop", "|", "3:Properties"}},
        {IDS_TEST_TOOLBAR_TEXTS_EMPTY, false, {"0:", "1:", "|", "2:", "|", "3:"}},
        {9999, false, {"0:", "1:", "|", "2:", "|", "3:"}},
    };
    // clang-format on
    for (const ToolBarCase& c : cases)
    {
        SCOPED_TRACE(c.nTexts);
        BarWindow window;
        CToolBarXP bar;
        ASSERT_TRUE(bar.CreateEx(&window.host, TBSTYLE_FLAT | TBSTYLE_LIST));
        // Order matters here: the image lists can be made once the toolbar resource is loaded, and
        // a refused early call must not block the later one.
        EXPECT_FALSE(bar.CreateImageList(0, IDB_TEST_TOOLBAR)) << "no toolbar resource yet";
        ASSERT_TRUE(bar.LoadToolBarResource(IDR_TEST_TOOLBAR));
        EXPECT_TRUE(bar.CreateImageList(0, IDB_TEST_TOOLBAR));
        EXPECT_TRUE(bar.CreateImageList(1, IDB_TEST_TOOLBAR_DISABLED));
        EXPECT_FALSE(bar.CreateImageList(0, IDB_TEST_TOOLBAR)) << "the list exists";
        // Indexes 0 and 1 were accepted above; 2 is out of range.
        EXPECT_FALSE(bar.CreateImageList(2, IDB_TEST_TOOLBAR));
        EXPECT_EQ(c.bTextsLoaded, bar.LoadButtonTexts(c.nTexts) != FALSE);
        if (c.bTextsLoaded)
        {
            EXPECT_FALSE(bar.LoadButtonTexts(IDS_TEST_TOOLBAR_TEXTS)) << "only once";
        }
        // Texts and lists are in place by now; the buttons are read back after this call has
        // applied them.
        bar.SetupButtons();
        EXPECT_EQ(c.buttons, ButtonTexts(bar));
    }
}

TEST(BarsTest, AnImageListThatCannotBeFilledIsReportedAsFailed)
{
    BarWindow window;
    CToolBarXP bar;
    ASSERT_TRUE(bar.CreateEx(&window.host));
    ASSERT_TRUE(bar.LoadToolBarResource(IDR_TEST_TOOLBAR));
    EXPECT_FALSE(bar.CreateImageList(0, 4242)) << "a missing bitmap";
    // Nothing may be left behind by the failed call. The test above shows that an existing list
    // makes CreateImageList refuse, so a leftover handle would block the retry that follows.
    EXPECT_EQ(nullptr, bar.GetImageList(0).GetSafeHandle());
    EXPECT_TRUE(bar.CreateImageList(0, IDB_TEST_TOOLBAR)) << "a later call can still make it";
    EXPECT_FALSE(bar.LoadToolBarResource(4243));
}

TEST(BarsTest, ImageListsAreComposedOnTheButtonFaceAgainAfterASystemColourChange)
{
    BarWindow window;
    CToolBarXP bar;
    ASSERT_TRUE(bar.CreateEx(&window.host, TBSTYLE_FLAT | TBSTYLE_LIST));
    ASSERT_TRUE(bar.LoadToolBarResource(IDR_TEST_TOOLBAR));
    ASSERT_TRUE(bar.CreateImageList(0, IDB_TEST_TOOLBAR));
    ASSERT_TRUE(bar.CreateImageList(1, IDB_TEST_TOOLBAR_DISABLED));
    bar.LoadButtonTexts(IDS_TEST_TOOLBAR_TEXTS);
    bar.SetupButtons();
    // Windows sends this message to top-level windows, so the child bar gets it directly. Sending
    // waits for the handler, and the lists fetched below are those that exist after it.
    bar.SendMsg(WM_SYSCOLORCHANGE);
    const HIMAGELIST lists[] = {(HIMAGELIST)bar.SendMsg(TB_GETIMAGELIST), (HIMAGELIST)bar.SendMsg(TB_GETHOTIMAGELIST),
                                (HIMAGELIST)bar.SendMsg(TB_GETDISABLEDIMAGELIST)};
    // Codes below 0x8004 take the composed branch. That includes 0x8000, so the corner colour is
    // checked on NT 6 and later too.
    const bool bComposed = GetOSVersionCode() < 0x8004;
    for (HIMAGELIST hList : lists)
    {
        ASSERT_NE(nullptr, hList);
        // One picture for each of the four real buttons; the two separators have none.
        EXPECT_EQ(4, ::ImageList_GetImageCount(hList));
        // The corner of each picture is half-transparent white: composed on the button face
        // before Windows XP, never on black.
        CPaintCanvas canvas(16, 16, RGB(0, 0, 255));
        ::ImageList_Draw(hList, 0, canvas.Handle(), 0, 0, ILD_NORMAL);
        const COLORREF crCorner = canvas.Pixel(0, 0);
        if (bComposed)
        {
            const int nFace = GetRValue(::GetSysColor(COLOR_BTNFACE));
            // White at alpha 128 over the face: a face value of 240 gives 240 + 15 * 128 / 255 =
            // 247, the division being truncated.
            const int nExpected = nFace + (255 - nFace) * 128 / 255;
            EXPECT_EQ(nExpected, GetRValue(crCorner));
            // Green is 0 in the blue canvas and in black alike, so a high green value rules out
            // both a transparent corner and one composed on black.
            EXPECT_GT(GetGValue(crCorner), 200);
        }
    }
    window.host.UpdateWindow();
    bar.RedrawWindow();
    CWindowDriver::SaveScreenshot(window.host.m_hWnd, "toolbar_after_colour_change");
}

TEST(BarsTest, StatusBarPanesAreOutlinedAfterTheFirstAndTheGripIsDrawn)
{
    BarWindow window;
    CStatusBarXP bar;
    ASSERT_TRUE(bar.Create(&window.host));
    const UINT ids[] = {0, 57600, 57601};
    ASSERT_TRUE(bar.SetIndicators(ids, 3));
    bar.SetPaneText(0, "Ready");
    bar.SetPaneInfo(1, 57600, SBPS_NOBORDERS, 80);
    bar.SetPaneText(1, "Second");
    bar.SetPaneInfo(2, 57601, SBPS_NOBORDERS, 60);
    bar.SetPaneText(2, "Third");
    // Pane 0 was given no style above and must have SBPS_NOBORDERS as well. The outlines checked
    // further down are therefore not the system's pane borders.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(bar.GetPaneStyle(i) & SBPS_NOBORDERS) << i;
    bar.RepositionBar();
    window.host.UpdateWindow();
    bar.RedrawWindow();
    CRect rcBar;
    bar.GetClientRect(&rcBar);
    EXPECT_GE(rcBar.Height(), 20);
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(CWindowDriver::Capture(bar.m_hWnd, nWidth, nHeight, pixels));
    CWindowDriver::SaveScreenshot(bar.m_hWnd, "status_bar");
    CRect rcWindow;
    bar.GetWindowRect(&rcWindow);
    CPoint ptClient(0, 0);
    bar.ClientToScreen(&ptClient);
    // Client coordinates into the capture of the whole window.
    auto pixel = [&](int x, int y) {
        // Shifts by the distance between the window's corner and the client area's corner. If the
        // client area begins 2 pixels right and 1 below, client (0, 0) is element 1 * nWidth + 2.
        const DWORD px = pixels[(y + ptClient.y - rcWindow.top) * nWidth + x + ptClient.x - rcWindow.left];
        // Captured pixels have red in the high byte, a COLORREF has it in the low byte, so the
        // channels are taken apart and put together again.
        return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
    };
    const COLORREF crBorder = GetThemeBorderColor();
    EXPECT_EQ(crBorder, pixel(rcBar.Width() / 2, 0)) << "the top line";
    CRect rcPane0, rcPane1;
    bar.GetItemRect(0, &rcPane0);
    bar.GetItemRect(1, &rcPane1);
    // Half way down, so that the line along the top of the bar is not mistaken for a pane's
    // outline.
    const int yMid = (rcPane1.top + rcPane1.bottom) / 2;
    EXPECT_EQ(crBorder, pixel(rcPane1.left, yMid)) << "the second pane's outline";
    EXPECT_NE(crBorder, pixel(rcPane0.left, yMid)) << "the first pane has none";
    // The grip: three pairs of diagonal lines in the square at the right end.
    const int nSide = rcBar.Height();
    // For a bar 500 wide and 20 high the square begins at 480 and x is 485: pixel 486 of the
    // bottom row must be background and 487 a line.
    const int x = rcBar.right - nSide + nSide / 4;
    EXPECT_EQ(GetThemeBkColor(), pixel(x + 1, rcBar.bottom - 1));
    EXPECT_EQ(crBorder, pixel(x + 2, rcBar.bottom - 1));
}

TEST(BarsTest, ColourStaticDrawsItsWholeTextOnOneLineInItsColours)
{
    BarWindow window;
    CColorStatic text;
    ASSERT_TRUE(text.Create("First line\nsecond", WS_CHILD | WS_VISIBLE, CRect(10, 10, 300, 50), &window.host));
    text.m_crText = RGB(0, 0, 255);
    text.m_crBack = RGB(255, 255, 224);
    window.host.UpdateWindow();
    text.RedrawWindow();
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(CWindowDriver::Capture(text.m_hWnd, nWidth, nHeight, pixels));
    CWindowDriver::SaveScreenshot(text.m_hWnd, "colour_static");
    // The start values are impossible extremes: without any blue pixel nBottom stays -1, and the
    // ASSERT below stops before the height is judged.
    int nTop = nHeight, nBottom = -1, nBack = 0;
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            const DWORD px = pixels[y * nWidth + x];
            // Pure blue counts as text; pixels mixed with the background by font smoothing are
            // passed over.
            if (px == 0x0000FF)
            {
                nTop = std::min(nTop, y);
                nBottom = std::max(nBottom, y);
            }
            nBack += px == 0xFFFFE0;
        }
    ASSERT_GE(nBottom, 0) << "blue text";
    EXPECT_LT(nBottom - nTop, 16) << "one line";
    // Blue in rows 12 to 22 of a 40-pixel control has its middle at 17, one off the 18 asked for,
    // which is well within the limit.
    EXPECT_LT(std::abs((nTop + nBottom) / 2 - nHeight / 2), 4) << "vertically centred";
    EXPECT_GT(nBack, nWidth * nHeight / 2);
    // A line break shows as a blank, not as a box.
    for (const char* pszBreak : {"\n", "\r\n"})
    {
        text.SetText((std::string("First line") + pszBreak + "second").c_str());
        std::vector<DWORD> broken;
        ASSERT_TRUE(CWindowDriver::Capture(text.m_hWnd, nWidth, nHeight, broken));
        text.SetText("First line second");
        std::vector<DWORD> blank;
        ASSERT_TRUE(CWindowDriver::Capture(text.m_hWnd, nWidth, nHeight, blank));
        // Whole pictures are compared, so "\r\n" has to look like one blank; two blanks would push
        // "second" to the right and fail.
        EXPECT_TRUE(broken == blank) << "a box where the line breaks";
    }
}
