// Balloon tips: where a request's balloon points for an item on each side, the stem in each
// corner of the screen, the parts of a balloon and their places, and the input that shows and
// hides it. The balloon is looked at on the display; each state is saved as a PNG.

#include "gui/controls/ThemeManager.h"
#include "gui/controls/ToolTipCtrlEx.h"

#include "ControlsTestSupport.h"
#include "support/SolidIcon.h"
#include "support/WindowDriver.h"
#include "ui/WindowMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Differs from the balloon's colour, so a sampled pixel tells whether the balloon or the window
// behind it is seen there.
const COLORREF kParentColor = RGB(40, 80, 160);
// A COLORREF is 0x00BBGGRR, so this is red 255, green 255, blue 180, a pale yellow. The icon pixel
// below has its bytes in the opposite order.
const COLORREF kBalloonColor = 0xB4FFFF;
// Opaque, with red 0, green 0xC0, blue 0. The stem test counts this colour as RGB(0, 0xC0, 0).
const DWORD kIconPixel = 0xFF00C000;   // 0xAARRGGBB

// Overrides the close notification to keep a log, so a test can check which tool a balloon was
// closed for and how often.
class CRecordingToolTip : public CToolTipCtrlEx
{
public:
    // One entry for each close, oldest first. The list grows until a test clears it, so expected
    // lists name each close since then.
    std::vector<std::pair<UINT, BOOL>> m_closed;
    void OnToolClosed(UINT nID, BOOL bNotChecked) override { m_closed.push_back({nID, bNotChecked}); }
};

class CBalloonParent : public CWnd
{
protected:
    // The map routes WM_ERASEBKGND to OnEraseBkgnd, which fills the client area itself and returns
    // TRUE, so no default erasing follows.
    DECLARE_MESSAGE_MAP()
    BOOL OnEraseBkgnd(CDC* pDC)
    {
        CRect rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, kParentColor);
        return TRUE;
    }
};

BEGIN_MESSAGE_MAP(CBalloonParent, CWnd)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

// A parent over the whole screen, as the main frame maximised, with one child window as a tool.
struct BalloonWindow
{
    // Members are destroyed in reverse order: the tip goes before the tool window and the parent,
    // and these resources outlive all three. Keep this order when adding a member.
    CControlsTestResources resources;
    CBalloonParent parent;
    CWnd toolWindow;
    CRecordingToolTip tip;
    CRect rcScreen;

    // The size of the primary display, with its origin at 0,0.
    BalloonWindow() : rcScreen(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN))
    {
        // A popup without border or caption at 0,0 has its client origin at the screen's origin,
        // so item rectangles in the tests read the same in parent and screen coordinates.
        parent.CreateEx(0, nullptr, "Balloon parent", WS_POPUP | WS_VISIBLE, 0, 0, rcScreen.Width(), rcScreen.Height(),
                        nullptr, nullptr);
        toolWindow.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(100, 100, 160, 130), &parent, 1);
        tip.Create(&parent);
        // Paints the parent at once, since the pictures are taken from the display and expect its
        // colour around the balloon.
        parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    // Moves the cursor out of the way, so one test's last position isn't left over the next test's
    // windows.
    ~BalloonWindow() { ::SetCursorPos(0, 0); }

    // The show timer, run at once.
    void FireTimer() { tip.SendMsg(WM_TIMER, CToolTipCtrlEx::SHOW_TIMER); }
    // Shows a balloon without waiting: ShowTool only makes the request, and the timer message sent
    // after it brings the balloon up. The caller still has to check IsShown.
    void Request(UINT nID, const CRect& rcItem)
    {
        tip.ShowTool(nID, &rcItem);
        FireTimer();
    }
    // Hands the tip a message as a message loop would. Its coordinates are all zero, so a test
    // sets the place with SetCursorPos before it calls this.
    void Relay(UINT nMessage)
    {
        MSG msg = {parent.m_hWnd, nMessage, 0, 0, 0, {0, 0}};
        tip.RelayEvent(&msg);
    }
    CRect WindowRect() const
    {
        CRect rc;
        tip.GetWindowRect(&rc);
        return rc;
    }
    // Goes by way of the screen to the tip's client coordinates, the ones GetBodyRect uses, so
    // that the two can be compared.
    CRect ChildRect(CWnd& child) const
    {
        CRect rc;
        child.GetWindowRect(&rc);
        tip.ScreenToClient(&rc);
        return rc;
    }
    // The stem's tip on the screen: its vertex away from the body.
    CPoint StemTip() const
    {
        // The tip lies 20 pixels in from the window's side. A window at 300,200 to 500,300 with
        // its stem at the bottom right gives 480,298.
        const CRect rc = WindowRect();
        switch (tip.m_nStem)
        {
        case CToolTipWndEx::STEM_TOP_LEFT: return CPoint(rc.left + 20, rc.top);
        case CToolTipWndEx::STEM_TOP_RIGHT: return CPoint(rc.right - 20, rc.top);
        case CToolTipWndEx::STEM_BOTTOM_RIGHT: return CPoint(rc.right - 20, rc.bottom - 2);
        // Stands for STEM_BOTTOM_LEFT, the one corner without a case of its own.
        default: return CPoint(rc.left + 20, rc.bottom - 2);
        }
    }
};

// What the balloon shows on the display, in client coordinates.
struct BalloonPicture
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<DWORD> pixels;

    BalloonPicture(CToolTipCtrlEx& tip, const std::string& strShot)
    {
        // Paints the tip and its buttons before the capture, so that no pending paint leaves old
        // pixels in the picture.
        tip.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        CWindowDriver::SaveScreenshot(tip.m_hWnd, strShot);
        EXPECT_TRUE(CWindowDriver::Capture(tip.m_hWnd, nWidth, nHeight, pixels));
    }
    COLORREF At(int x, int y) const
    {
        // Outside the picture the answer is CLR_INVALID, which no RGB value equals, so a Count
        // over a rectangle that sticks out doesn't count those points.
        if (x < 0 || y < 0 || x >= nWidth || y >= nHeight)
            return CLR_INVALID;
        const DWORD px = pixels[y * nWidth + x];
        // Turns 0xAARRGGBB into a COLORREF and drops the alpha: 0xFFFFFFB4 becomes 0xB4FFFF, the
        // balloon's colour.
        return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
    }
    // Right and bottom are exclusive, as usual for a RECT, so a solid 16 by 16 area counts 256.
    int Count(const RECT& rc, COLORREF cr) const
    {
        int n = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                n += At(x, y) == cr;
        return n;
    }
};
}   // namespace

TEST(ToolTipTest, ARequestPointsAtTheSideOfTheItemWithClearlyMoreRoom)
{
    const CRect rcParent(0, 0, 1000, 800);
    struct AnchorCase
    {
        // For an item at 10,340 to 110,360 there are 340 pixels above and 440 below. 440 / 340 is
        // about 1.29, short of 1.3, so the top is expected.
        CRect rcItem;
        // Lies 5 pixels inside the chosen edge: a bottom of 30 gives y 25, a left of 400 gives x
        // 405. The empty item has equal room on both sides and gets its left edge plus 5.
        CPoint ptAnchor;
    };
    // clang-format off
    const AnchorCase cases[] = {
        {CRect(10, 10, 110, 30), CPoint(60, 25)},      // wide, near the top: its bottom, in the middle
        {CRect(10, 700, 110, 720), CPoint(60, 705)},   // wide, near the bottom: its top
        {CRect(10, 340, 110, 360), CPoint(60, 345)},   // the room below is not 1.3 times the room above
        {CRect(0, 10, 600, 30), CPoint(595, 25)},      // more than half the parent's width: at a side
        {CRect(400, 10, 1000, 30), CPoint(405, 25)},
        {CRect(10, 300, 30, 400), CPoint(25, 350)},    // narrow: at a side, half way down
        {CRect(950, 300, 970, 400), CPoint(955, 350)},
        {CRect(500, 300, 500, 300), CPoint(505, 300)}, // empty
    };
    // clang-format on
    for (const AnchorCase& c : cases)
        EXPECT_EQ(c.ptAnchor, CPoint(CToolTipCtrlEx::ComputeAnchor(c.rcItem, rcParent)))
            << c.rcItem.left << "," << c.rcItem.top << "," << c.rcItem.right << "," << c.rcItem.bottom;
}

TEST(ToolTipTest, TheStemSitsInTheCornerFacingItsItemInEachQuarterOfTheScreen)
{
    BalloonWindow window;
    // Asks for both a close button and a check box, but passes no window. The flags checked below
    // show that the check box is then left out.
    window.tip.AddTool(7, nullptr, "Click Backup to back up your files now.\nThe set is ready.",
                       MakeSolidIcon(kIconPixel), TRUE, TRUE, "Hide", "");
    const int W = window.rcScreen.Width(), H = window.rcScreen.Height();
    struct QuarterCase
    {
        CRect rcItem;
        int nStem;
        CPoint ptTipFromAnchor;   // the tip of a stem at the bottom is 2 pixels above the anchor
        const char* pszShot;
    };
    // clang-format off
    const QuarterCase cases[] = {
        {CRect(40, 40, 100, 60), CToolTipWndEx::STEM_TOP_LEFT, CPoint(0, 0), "balloon_stem_top_left"},
        {CRect(W - 100, 40, W - 40, 60), CToolTipWndEx::STEM_TOP_RIGHT, CPoint(0, 0), "balloon_stem_top_right"},
        {CRect(W - 100, H - 60, W - 40, H - 40), CToolTipWndEx::STEM_BOTTOM_RIGHT, CPoint(0, -2), "balloon_stem_bottom_right"},
        {CRect(40, H - 60, 100, H - 40), CToolTipWndEx::STEM_BOTTOM_LEFT, CPoint(0, -2), "balloon_stem_bottom_left"},
    };
    // clang-format on
    for (const QuarterCase& c : cases)
    {
        SCOPED_TRACE(c.pszShot);
        // Only makes the request. The balloon must stay hidden until the timer message, which is
        // why this test doesn't use Request.
        window.tip.ShowTool(7, &c.rcItem);
        EXPECT_TRUE(window.tip.m_bRequested);
        EXPECT_FALSE(window.tip.IsShown()) << "shown by the timer";
        window.FireTimer();
        ASSERT_TRUE(window.tip.IsShown());
        EXPECT_EQ(c.nStem, window.tip.m_nStem);
        EXPECT_EQ(CPoint(window.tip.m_ptAnchor.x + c.ptTipFromAnchor.x, window.tip.m_ptAnchor.y + c.ptTipFromAnchor.y),
                  window.StemTip());
        // The balloon lies towards the middle of the screen, wholly on it.
        const CRect rcBalloon = window.WindowRect();
        CRect rcOnScreen;
        // The intersection equals the balloon's rectangle only if no part of it is off the screen.
        EXPECT_TRUE(rcOnScreen.IntersectRect(&rcBalloon, &window.rcScreen) && rcOnScreen == rcBalloon);
        EXPECT_EQ(CToolTipWndEx::PART_CLOSE | CToolTipWndEx::PART_ICON | CToolTipWndEx::PART_TEXT, window.tip.m_nFlags)
            << "no check box for a tool without a window";

        const BalloonPicture picture(window.tip, c.pszShot);
        const CRect rcBody = window.tip.GetBodyRect();
        // Relies on the order of the enum: both top stems have values below STEM_BOTTOM_RIGHT, and
        // STEM_BOTTOM_LEFT has not.
        const bool bTop = c.nStem < CToolTipWndEx::STEM_BOTTOM_RIGHT;
        const bool bLeft = c.nStem == CToolTipWndEx::STEM_TOP_LEFT || c.nStem == CToolTipWndEx::STEM_BOTTOM_LEFT;
        // Inside the triangle, by its right angle, and near its tip.
        const int xInStem = bLeft ? 22 : rcBody.right - 23;
        // A row in the strip beside the body where only the stem is drawn: above the body for a
        // top stem, below it for a bottom one. The next check moves 8 pixels from it towards the
        // body, where the stem is wider.
        const int yStemBand = bTop ? 10 : rcBody.bottom + 8;
        // The stem is the balloon's, the rest of its band shows the parent.
        EXPECT_EQ(kBalloonColor, picture.At(xInStem, yStemBand + (bTop ? 8 : -8)));
        // Asks only that the parent doesn't show here, as so near the tip the pixel may belong to
        // the frame instead of the filling.
        EXPECT_NE(kParentColor, picture.At(xInStem, bTop ? 4 : rcBody.bottom + 14)) << "the stem's tip";
        // The middle of the body is well away from the stem, so the window must leave this part of
        // the strip uncovered.
        EXPECT_EQ(kParentColor, picture.At(rcBody.CenterPoint().x, yStemBand));
        EXPECT_EQ(kParentColor, picture.At(bLeft ? rcBody.right - 1 : 0, bTop ? rcBody.top : rcBody.bottom - 1))
            << "a rounded corner";
        // Filled with the balloon's colour and framed in the theme's border colour.
        const int yMiddle = rcBody.top + rcBody.Height() / 2;
        EXPECT_EQ(GetThemeBorderColor(), picture.At(0, yMiddle));
        EXPECT_EQ(GetThemeBorderColor(), picture.At(rcBody.right - 1, yMiddle));
        // The edge that the stem grows from, sampled at its middle, where the frame has to run on
        // unbroken.
        EXPECT_EQ(GetThemeBorderColor(), picture.At(rcBody.CenterPoint().x, bTop ? rcBody.top : rcBody.bottom - 1));
        // Four pixels in is past the frame and still within the margin, so no text can be hit.
        EXPECT_EQ(kBalloonColor, picture.At(rcBody.right - 4, yMiddle));
        // The icon in its own size at the top left of the body.
        const CRect rcIcon(rcBody.left + 5, rcBody.top + 10, rcBody.left + 21, rcBody.top + 26);
        // All 256 pixels must have the exact colour, which a scaled, shifted or blended icon would
        // fail.
        EXPECT_EQ(16 * 16, picture.Count(rcIcon, RGB(0, 0xC0, 0)));
        // Each pass must start hidden, or the check that the timer shows the balloon would fail
        // for the next corner.
        window.tip.Hide();
    }
}

TEST(ToolTipTest, TheButtonsSitAtTheBottomUnderAnEtchedLineAndTheCloseButtonHidesTheBalloon)
{
    BalloonWindow window;
    // The last text is not used as the check box's label: the box is expected to read "Do not show
    // this again".
    window.tip.AddTool(3, &window.toolWindow, "Your first backup set is ready.\nClick Backup to run it.",
                       MakeSolidIcon(kIconPixel), TRUE, TRUE, "Hide", "not shown");
    // Has no window and asks for no check box, so the close button stands alone, with a text of
    // its own.
    window.tip.AddTool(4, nullptr, "Two\nlines", nullptr, TRUE, FALSE, "Close it", "");
    struct ButtonsCase
    {
        UINT nTool;
        bool bCheckBox;
        const char* pszClose;
        bool bTickCheckBox;
        const char* pszShot;
    };
    const ButtonsCase cases[] = {
        {3, true, "Hide", false, "balloon_close_and_check_box"},
        {3, true, "Hide", true, "balloon_check_box_ticked"},
        {4, false, "Close it", false, "balloon_close_only"},
    };
    for (const ButtonsCase& c : cases)
    {
        SCOPED_TRACE(c.pszShot);
        // Leaves just this pass's close in the log, to compare with a list of one entry.
        window.tip.m_closed.clear();
        window.Request(c.nTool, CRect(300, 200, 360, 220));
        ASSERT_TRUE(window.tip.IsShown());
        const CRect rcBody = window.tip.GetBodyRect();
        const CRect rcClose = window.ChildRect(window.tip.m_btnClose);
        EXPECT_EQ(c.pszClose, CWindowDriver::ReadText(window.tip.m_btnClose.m_hWnd));
        // The left edge is taken from the button itself, so only the other three are fixed. With a
        // body ending at 200,120 the button ends at 190,115 and is 22 pixels high, from 93.
        EXPECT_EQ(CRect(rcClose.left, rcBody.bottom - 27, rcBody.right - 10, rcBody.bottom - 5), rcClose);
        EXPECT_LE(rcBody.left + 10, rcClose.left) << "the close button inside the body's margin";
        EXPECT_EQ(c.bCheckBox, ::IsWindowVisible(window.tip.m_btnCheck.m_hWnd) != FALSE);
        if (c.bCheckBox)
        {
            const CRect rcCheck = window.ChildRect(window.tip.m_btnCheck);
            EXPECT_EQ("Do not show this again", CWindowDriver::ReadText(window.tip.m_btnCheck.m_hWnd));
            EXPECT_EQ(rcBody.left + 10, rcCheck.left);
            // The same height as the close button but 2 pixels higher, from 29 to 7 pixels above
            // the body's bottom.
            EXPECT_EQ(rcBody.bottom - 7, rcCheck.bottom);
            EXPECT_EQ(22, rcCheck.Height());
            EXPECT_LT(rcCheck.right, rcClose.left);
            EXPECT_FALSE(window.tip.m_btnCheck.IsChecked()) << "cleared for each balloon";
            if (c.bTickCheckBox)
                window.tip.m_btnCheck.SendMsg(BM_CLICK);
        }
        {
            const BalloonPicture picture(window.tip, c.pszShot);
            // Seven pixels above the close button's top, which is 27 above the body's bottom. The
            // line is two rows high, a shadow with a highlight under it.
            const int yLine = rcBody.bottom - 34;
            const int x = rcBody.CenterPoint().x;
            EXPECT_EQ(kBalloonColor, picture.At(x, yLine - 2));
            EXPECT_EQ(::GetSysColor(COLOR_BTNSHADOW), picture.At(x, yLine)) << "the etched line";
            EXPECT_EQ(::GetSysColor(COLOR_BTNHIGHLIGHT), picture.At(x, yLine + 1));
            // Three pixels in is past the frame but before the line begins.
            EXPECT_EQ(kBalloonColor, picture.At(rcBody.left + 3, yLine)) << "inset from the body's ends";
            // Both rows cross the buttons' strip, so a child window painting over the frame would
            // show up here.
            for (int y : {rcBody.bottom - 20, rcBody.bottom - 12})
            {
                EXPECT_EQ(GetThemeBorderColor(), picture.At(0, y)) << "the frame beside the buttons";
                EXPECT_EQ(GetThemeBorderColor(), picture.At(rcBody.right - 1, y)) << "the frame beside the buttons";
            }
            // Only more than half, as the label and the button's edge take up the rest.
            EXPECT_GT(picture.Count(rcClose, kBalloonColor), rcClose.Width() * rcClose.Height() / 2)
                << "the close button in the balloon's colour";
            const CRect rcText(rcBody.left + 10, rcBody.top + 10, rcBody.right - 10, yLine - 7);
            // A loose minimum, because the number of black pixels depends on the font and how it
            // is smoothed.
            EXPECT_GT(picture.Count(rcText, RGB(0, 0, 0)), 20) << "black text";
        }
        window.tip.m_btnClose.SendMsg(BM_CLICK);
        EXPECT_FALSE(window.tip.IsShown());
        EXPECT_FALSE(::IsWindowVisible(window.tip.m_hWnd));
        // The flag means "not checked", so a ticked box reports FALSE. Tool 4 has no box and
        // reports TRUE.
        const std::vector<std::pair<UINT, BOOL>> closed = {{c.nTool, !c.bTickCheckBox}};
        EXPECT_EQ(closed, window.tip.m_closed);
    }
}

TEST(ToolTipTest, ATextBreaksOnlyAtItsLineBreaks)
{
    BalloonWindow window;
    const std::string strLong(200, 'x');
    window.tip.AddTool(1, nullptr, strLong.c_str(), nullptr, FALSE, FALSE, "", "");
    window.tip.AddTool(2, nullptr, "a\nb\nc", nullptr, FALSE, FALSE, "", "");
    window.tip.AddTool(3, nullptr, "a", nullptr, FALSE, FALSE, "", "");
    const CRect rcItem(300, 200, 360, 220);
    std::vector<CRect> bodies;
    for (UINT nTool : {1u, 2u, 3u})
    {
        // There is no Hide between the passes; each request replaces the balloon before. The body
        // is therefore read before the next pass.
        window.Request(nTool, rcItem);
        ASSERT_TRUE(window.tip.IsShown());
        EXPECT_EQ(CToolTipWndEx::PART_TEXT, window.tip.m_nFlags);
        EXPECT_FALSE(::IsWindowVisible(window.tip.m_btnClose.m_hWnd));
        EXPECT_FALSE(::IsWindowVisible(window.tip.m_btnCheck.m_hWnd));
        bodies.push_back(window.tip.GetBodyRect());
    }
    CClientDC dc(window.tip.m_hWnd);
    // The text must be measured in the font the balloon draws with, or the sizes below won't
    // match.
    CGdiSelection font(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    const int nLineHeight = dc.GetTextExtent("x").cy;
    // The 20 are the margins of 10 pixels at the left and right of the text.
    EXPECT_EQ(dc.GetTextExtent(strLong.c_str()).cx + 20, bodies[0].Width()) << "one line however long";
    EXPECT_EQ(nLineHeight + 24, bodies[0].Height());
    // Only the lines add height, the 24 stay the same: with lines of 13 pixels, one line makes a
    // body of 37 and three make 63.
    EXPECT_EQ(3 * nLineHeight + 24, bodies[1].Height());
    EXPECT_EQ(nLineHeight + 24, bodies[2].Height());
    window.tip.Hide();
}

TEST(ToolTipTest, ABalloonOnRequestStaysThroughMouseMovesAndOtherInputHidesIt)
{
    BalloonWindow window;
    window.tip.AddTool(7, nullptr, "Tip", nullptr, TRUE, FALSE, "Close", "");
    const CRect rcItem(300, 200, 360, 220);
    // An unknown number must leave everything as it was, with no request noted and no timer
    // started.
    window.tip.ShowTool(99, &rcItem);
    EXPECT_FALSE(window.tip.m_bRequested) << "no tool 99";
    EXPECT_FALSE(window.tip.m_bHoverTimer);

    struct InputCase
    {
        UINT nMessage;
        // Matters for the left button: pressed inside the body it keeps the balloon, so that its
        // buttons can be clicked, and outside it hides it. The right and middle buttons hide it
        // even from inside.
        bool bInBody;
        bool bHides;
    };
    // clang-format off
    const InputCase cases[] = {
        {WM_MOUSEMOVE, false, false}, {WM_NCMOUSEMOVE, false, false}, {WM_PAINT, false, false},
        {WM_LBUTTONDOWN, true, false}, {WM_LBUTTONDOWN, false, true}, {WM_NCLBUTTONUP, false, true},
        {WM_RBUTTONDOWN, true, true}, {WM_MBUTTONDOWN, true, true}, {WM_KEYDOWN, true, true},
        {WM_CHAR, true, true}, {WM_SYSKEYDOWN, true, true}, {WM_SYSCHAR, true, true},
    };
    // clang-format on
    for (const InputCase& c : cases)
    {
        // Asks again in each pass, since the one before ended with the balloon hidden.
        window.Request(7, rcItem);
        ASSERT_TRUE(window.tip.IsShown());
        CRect rcBody = window.tip.GetBodyRect();
        // GetBodyRect is in client coordinates, while SetCursorPos takes screen coordinates.
        window.tip.ClientToScreen(&rcBody);
        if (c.bInBody)
            ::SetCursorPos(rcBody.left + 5, rcBody.CenterPoint().y);
        else
            ::SetCursorPos(window.rcScreen.right - 5, window.rcScreen.bottom - 5);
        window.Relay(c.nMessage);
        EXPECT_EQ(!c.bHides, window.tip.IsShown()) << std::hex << c.nMessage << " in body " << c.bInBody;
        window.tip.Hide();
    }
}

TEST(ToolTipTest, ASecondRequestClosesTheShownBalloonAsItsOwnToolsAndStaysRequested)
{
    BalloonWindow window;
    window.tip.AddTool(1, nullptr, "First", nullptr, TRUE, FALSE, "Close", "");
    window.tip.AddTool(2, nullptr, "Second", nullptr, TRUE, FALSE, "Close", "");
    window.Request(1, CRect(300, 200, 360, 220));
    ASSERT_TRUE(window.tip.IsShown());
    window.Request(2, CRect(600, 400, 660, 420));
    ASSERT_TRUE(window.tip.IsShown());
    // The close is reported under number 1, although tool 2 is already the one asked for. TRUE, as
    // there was no box to tick.
    const std::vector<std::pair<UINT, BOOL>> closed = {{1, TRUE}};
    EXPECT_EQ(closed, window.tip.m_closed);
    // Closing the first balloon must not clear the mark that the second was requested, or the
    // mouse move below would hide it.
    EXPECT_TRUE(window.tip.m_bRequested);
    ::SetCursorPos(window.rcScreen.right - 5, window.rcScreen.bottom - 5);
    window.Relay(WM_MOUSEMOVE);
    EXPECT_TRUE(window.tip.IsShown()) << "a requested balloon stays through mouse moves";
    // A key hides a requested balloon too, and adds the second entry to the log.
    window.Relay(WM_KEYDOWN);
    const std::vector<std::pair<UINT, BOOL>> both = {{1, TRUE}, {2, TRUE}};
    EXPECT_EQ(both, window.tip.m_closed);
}

TEST(ToolTipTest, HoveringOverAToolsWindowShowsItsBalloonWhereTheCursorRests)
{
    BalloonWindow window;
    window.tip.AddTool(5, nullptr, "Only on request", nullptr, FALSE, FALSE, "", "");
    window.tip.AddTool(3, &window.toolWindow, "Hovered", nullptr, FALSE, TRUE, "", "ignored");
    CRect rcTool;
    window.toolWindow.GetWindowRect(&rcTool);
    // 10 pixels inside the tool window, which is at 100,100 to 160,130, so the cursor rests at
    // 110,110.
    const CPoint ptRest(rcTool.left + 10, rcTool.top + 10);

    // Outside every tool's window nothing starts.
    ::SetCursorPos(rcTool.right + 50, rcTool.bottom + 50);
    window.Relay(WM_MOUSEMOVE);
    EXPECT_FALSE(window.tip.m_bHoverTimer);

    // The cursor moved on before the timer ran: nothing shows.
    ::SetCursorPos(ptRest.x, ptRest.y);
    window.Relay(WM_MOUSEMOVE);
    ASSERT_TRUE(window.tip.m_bHoverTimer);
    // Hovering takes the cursor's own position as the anchor, with no inset from an edge as a
    // requested item has.
    EXPECT_EQ(ptRest, CPoint(window.tip.m_ptAnchor));
    ::SetCursorPos(ptRest.x + 30, ptRest.y);
    // The cursor is now at 140,110, still over the same tool but off the anchor. That alone has to
    // cancel the balloon.
    window.FireTimer();
    EXPECT_FALSE(window.tip.IsShown());
    EXPECT_FALSE(window.tip.m_bHoverTimer);

    // Back at the same point nothing starts again; resting elsewhere, the real timer shows it.
    ::SetCursorPos(ptRest.x, ptRest.y);
    window.Relay(WM_MOUSEMOVE);
    // The last anchor is remembered after a cancelled hover, so the test has to move 2 pixels on
    // to start the timer again.
    EXPECT_FALSE(window.tip.m_bHoverTimer);
    const CPoint ptAnchor(ptRest.x + 2, ptRest.y + 2);
    ::SetCursorPos(ptAnchor.x, ptAnchor.y);
    window.Relay(WM_MOUSEMOVE);
    ASSERT_TRUE(window.tip.m_bHoverTimer);
    const DWORD dwStart = ::GetTickCount();
    MSG msg;
    // WM_TIMER only arrives through a message loop, so messages are pumped here until the balloon
    // shows or the time is up. The unsigned subtraction stays right when the tick count wraps.
    while (!window.tip.IsShown() && ::GetTickCount() - dwStart < CWindowDriver::kDefaultTimeout)
    {
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
        ::Sleep(10);
    }
    ASSERT_TRUE(window.tip.IsShown());
    // Marks the balloon as hovered, which is why a mouse move can hide it further down, unlike a
    // requested one.
    EXPECT_FALSE(window.tip.m_bRequested);
    EXPECT_EQ(CToolTipWndEx::STEM_TOP_LEFT, window.tip.m_nStem);
    EXPECT_EQ(ptAnchor, window.StemTip());
    // Tool 3 has a window, so it gets the check box it asked for, here without a close button.
    EXPECT_EQ(CToolTipWndEx::PART_CHECK | CToolTipWndEx::PART_TEXT, window.tip.m_nFlags);
    EXPECT_EQ("Do not show this again", CWindowDriver::ReadText(window.tip.m_btnCheck.m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(window.tip.m_btnClose.m_hWnd));
    const BalloonPicture picture(window.tip, "balloon_hover_check_box");
    {
        const CRect rcBody = window.tip.GetBodyRect();
        const CRect rcCheck = window.ChildRect(window.tip.m_btnCheck);
        EXPECT_GE(rcBody.right - 10, rcCheck.right) << "the check box inside the body's margin";
        // Sampled level with the check box, to show that the box doesn't cover the right side of
        // the frame.
        EXPECT_EQ(GetThemeBorderColor(), picture.At(rcBody.right - 1, rcCheck.CenterPoint().y)) << "the frame";
    }

    // Near the anchor it stays; far from the balloon and its anchor it goes.
    ::SetCursorPos(ptAnchor.x + 5, ptAnchor.y - 5);
    // The cursor is 5 pixels to the right of the anchor and 5 above it, near enough to keep the
    // balloon.
    window.Relay(WM_MOUSEMOVE);
    EXPECT_TRUE(window.tip.IsShown());
    ::SetCursorPos(window.rcScreen.right - 5, window.rcScreen.bottom - 5);
    window.Relay(WM_MOUSEMOVE);
    EXPECT_FALSE(window.tip.IsShown());
    // Just one close: the hover cancelled earlier never showed a balloon and so reported nothing.
    EXPECT_EQ(1u, window.tip.m_closed.size());

    // A tool without a window comes only on request; a hidden tool window shows nothing.
    window.toolWindow.ShowWindow(SW_HIDE);
    ::SetCursorPos(ptRest.x + 1, ptRest.y + 1);
    // This point is new, one pixel from the first resting place, so the rule about returning to
    // the last anchor can't be what keeps the timer off. The hidden window is the reason.
    window.Relay(WM_MOUSEMOVE);
    EXPECT_FALSE(window.tip.m_bHoverTimer);
}
