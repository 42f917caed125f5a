// The resizing dialog: it opens 40 % larger around its designed place, kept on its monitor's work
// area; anchored controls follow the size gained; the designed size is the minimum; a grip sits
// in the corner.

#include "gui/controls/ResizingDialog.h"

#include "ControlsTestIds.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

namespace
{
// Opens a real dialog from a test template and checks how it grows, how its controls follow and
// how small it may get. CAnchoredDialog notes its designed place, lets the base class enlarge it
// and then ties three controls to the size gained; DialogWindow creates and destroys it for each
// test. ChildRect gives control places in client coordinates, so the tests can compare them before
// and after a resize. The last test needs no dialog and feeds rectangles straight to the growing
// calculation.
class CAnchoredDialog : public CResizingDialog
{
public:
    CAnchoredDialog() : CResizingDialog(IDD_TEST_RESIZING) {}
    CRect m_rcDesigned;   // the window before it grew
    // Starts as a pointer that is not null, so a null found later proves that OnInitDialog ran and
    // that AddAnchor itself returned it.
    CResizeAnchor* m_pEarlyAnchor = reinterpret_cast<CResizeAnchor*>(1);

protected:
    BOOL OnInitDialog() override
    {
        // Called before the base class's OnInitDialog on purpose: at this point AddAnchor is
        // expected to add nothing and return null.
        m_pEarlyAnchor = m_resizer.AddAnchor(GetDlgItem(IDC_TEST_STRETCH)->m_hWnd, 1, 0);
        // Away from the screen's edges, so that it grows on every side.
        SetWindowPos((const CWnd*)nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Taken after the move and before the base class enlarges the dialog, so it holds the
        // designed size at the final place.
        GetWindowRect(&m_rcDesigned);
        const BOOL bResult = CResizingDialog::OnInitDialog();
        // The two numbers are the horizontal and vertical behaviour, as the tests show: 0 stays, 1
        // stretches by the size gained, 2 moves by it, 3 moves by half of it.
        m_resizer.AddAnchor(GetDlgItem(IDC_TEST_STRETCH)->m_hWnd, 1, 0);
        m_resizer.AddAnchor(GetDlgItem(IDC_TEST_CENTRE)->m_hWnd, 3, 3);
        m_resizer.AddAnchor(GetDlgItem(IDC_TEST_CORNER)->m_hWnd, 2, 2);
        // A control that follows in neither direction needs no anchor, so null is the right answer
        // here and not a failure.
        EXPECT_EQ(nullptr, m_resizer.AddAnchor(GetDlgItem(IDC_TEST_FIXED)->m_hWnd, 0, 0));
        return bResult;
    }
};

// The place of a control relative to the dialog's client area, so that it stays the same when the
// dialog itself moves on the screen.
CRect ChildRect(CWnd& dialog, int nID)
{
    CRect rc;
    ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, nID), &rc);
    dialog.ScreenToClient(&rc);
    return rc;
}

struct DialogWindow
{
    CAnchoredDialog dialog;
    // WM_INITDIALOG is handled inside Create, so the designed rectangle and the anchors are ready
    // when the constructor returns.
    DialogWindow() { dialog.Create(IDD_TEST_RESIZING); }
    ~DialogWindow() { dialog.DestroyWindow(); }
    // Sets the outer size of the window. The frame keeps its thickness, so the client area gains
    // the same number of pixels.
    void Resize(int cx, int cy)
    {
        dialog.SetWindowPos((const CWnd*)nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CRect Window() const
    {
        CRect rc;
        dialog.GetWindowRect(&rc);
        return rc;
    }
};

TEST(ResizingDialogTest, TheDialogOpensFortyPercentLargerAroundItsPlaceWithAGrip)
{
    DialogWindow window;
    EXPECT_EQ(nullptr, window.dialog.m_pEarlyAnchor);
    const CRect rcDesigned = window.dialog.m_rcDesigned;
    const CRect rcGrown = window.Window();
    // Each side gains a fifth of the size in whole pixels, and the rounding happens per side. A
    // width of 303 gives 10 * 303 / 50 = 60 a side and 423 in all, not the 424 that 40 % at once
    // would give.
    EXPECT_EQ(rcDesigned.Width() + 2 * (10 * rcDesigned.Width() / 50), rcGrown.Width());
    EXPECT_EQ(rcDesigned.Height() + 2 * (10 * rcDesigned.Height() / 50), rcGrown.Height());

    HWND hGrip = window.dialog.GetResizer().GetGrip();
    ASSERT_NE(nullptr, hGrip);
    CRect rcClient;
    window.dialog.GetClientRect(&rcClient);
    // The grip is found as a child window with the control id 0xFFFF.
    const CRect rcGrip = ChildRect(window.dialog, 0xFFFF);
    EXPECT_EQ(rcClient.right, rcGrip.right);
    EXPECT_EQ(rcClient.bottom, rcGrip.bottom);
    window.dialog.ShowWindow(SW_SHOWNA);
    CWindowDriver::SaveScreenshot(window.dialog.m_hWnd, "resizingdialog-opened");
    // The grip shows the system's grip lines in the 3D colours on the face, nothing black.
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(CWindowDriver::Capture(hGrip, nWidth, nHeight, pixels));
    int nShadow = 0, nBlack = 0;
    for (DWORD dw : pixels)
    {
        // A captured pixel holds red in bits 16 to 23, while a COLORREF holds it in the lowest
        // byte, so the bytes are swapped before comparing with system colours.
        const COLORREF cr = RGB((dw >> 16) & 0xFF, (dw >> 8) & 0xFF, dw & 0xFF);
        nShadow += cr == ::GetSysColor(COLOR_BTNSHADOW) ? 1 : 0;
        nBlack += cr == RGB(0, 0, 0) ? 1 : 0;
    }
    EXPECT_GT(nShadow, 6) << "the grip's lines";
    EXPECT_EQ(0, nBlack);
}

TEST(ResizingDialogTest, AnchoredControlsFollowTheSizeGained)
{
    DialogWindow window;
    CRect rcClient;
    window.dialog.GetClientRect(&rcClient);
    // These places are read after the opening growth, so the differences below come from this
    // test's resize alone.
    const CRect stretch = ChildRect(window.dialog, IDC_TEST_STRETCH);
    const CRect centre = ChildRect(window.dialog, IDC_TEST_CENTRE);
    const CRect corner = ChildRect(window.dialog, IDC_TEST_CORNER);
    const CRect fixed = ChildRect(window.dialog, IDC_TEST_FIXED);
    const CRect grip = ChildRect(window.dialog, 0xFFFF);

    const CRect rcWindow = window.Window();
    window.Resize(rcWindow.Width() + 100, rcWindow.Height() + 60);
    // With 100 and 60 pixels gained, the stretched control moves its right edge by 100 and ignores
    // the height; the centred one shifts by 50 and 30, the corner one by 100 and 60.
    EXPECT_EQ(CRect(stretch.left, stretch.top, stretch.right + 100, stretch.bottom),
              ChildRect(window.dialog, IDC_TEST_STRETCH));
    EXPECT_EQ(CRect(centre.left + 50, centre.top + 30, centre.right + 50, centre.bottom + 30),
              ChildRect(window.dialog, IDC_TEST_CENTRE));
    EXPECT_EQ(CRect(corner.left + 100, corner.top + 60, corner.right + 100, corner.bottom + 60),
              ChildRect(window.dialog, IDC_TEST_CORNER));
    EXPECT_EQ(fixed, ChildRect(window.dialog, IDC_TEST_FIXED));
    EXPECT_EQ(CRect(grip.left + 100, grip.top + 60, grip.right + 100, grip.bottom + 60),
              ChildRect(window.dialog, 0xFFFF));
    window.dialog.ShowWindow(SW_SHOWNA);
    CWindowDriver::SaveScreenshot(window.dialog.m_hWnd, "resizingdialog-larger");

    // Minimising moves nothing.
    const CRect before = ChildRect(window.dialog, IDC_TEST_CORNER);
    // The message carries a client size of 0 x 0. Taken as a real size it would send the controls
    // back to their designed places.
    window.dialog.SendMsg(WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(before, ChildRect(window.dialog, IDC_TEST_CORNER));
}

TEST(ResizingDialogTest, TheDesignedSizeIsTheMinimumAndAClearedDirectionCannotGrow)
{
    DialogWindow window;
    const CRect rcDesigned = window.dialog.m_rcDesigned;
    MINMAXINFO info = {};
    // A recognisable maximum set beforehand, so the checks can tell a value left alone from one
    // that was replaced.
    info.ptMaxTrackSize = {5000, 5000};
    window.dialog.SendMsg(WM_GETMINMAXINFO, 0, (LPARAM)&info);
    EXPECT_EQ(rcDesigned.Width(), info.ptMinTrackSize.x);
    EXPECT_EQ(rcDesigned.Height(), info.ptMinTrackSize.y);
    EXPECT_EQ(5000, info.ptMaxTrackSize.x);

    // With only the vertical direction left, the maximum width drops to the designed width, which
    // pins it, while the maximum height stays at 5000.
    window.dialog.GetResizer().m_dwDirections = CDialogResizer::RESIZE_VERTICAL;
    window.dialog.SendMsg(WM_GETMINMAXINFO, 0, (LPARAM)&info);
    EXPECT_EQ(rcDesigned.Width(), info.ptMaxTrackSize.x);
    EXPECT_EQ(5000, info.ptMaxTrackSize.y);

    // A size below the designed one puts the controls back where they were designed, no further.
    const CRect corner = ChildRect(window.dialog, IDC_TEST_CORNER);
    // The width gained since the design, which is how far the right-anchored corner control has
    // moved so far.
    const int nGained = window.Window().Width() - rcDesigned.Width();
    // Only the message is sent; the window keeps its size. The gain for a 10 x 10 client area
    // would be negative and has to count as 0, so the corner control goes back by nGained and no
    // further.
    window.dialog.SendMsg(WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 10));
    EXPECT_EQ(corner.left - nGained, ChildRect(window.dialog, IDC_TEST_CORNER).left);
}

TEST(ResizingDialogTest, GrowingKeepsTheDialogOnItsMonitorsWorkArea)
{
    // Directions 3 means both, 2 only vertical. For the first case, 200 x 100 grows by 10 * 200 /
    // 50 = 40 and 10 * 100 / 50 = 20 a side, giving (60, 80, 340, 220). Near the left edge, 20 -
    // 40 = -20 is cut to the work area's 0 while the right edge still reaches 260, so the dialog
    // gets narrower than planned instead of being shifted.
    const struct
    {
        const char* pszCase;
        CRect rcWindow;
        DWORD dwDirections;
        CRect rcWork;
        CRect rcGrown;
    } cases[] = {
        {"the main monitor", CRect(100, 100, 300, 200), 3, CRect(0, 0, 1024, 738), CRect(60, 80, 340, 220)},
        {"near its left and top edge", CRect(20, 10, 220, 110), 3, CRect(0, 0, 1024, 738), CRect(0, 0, 260, 130)},
        {"a monitor left of the main one", CRect(-900, 100, -700, 200), 3, CRect(-1280, 0, 0, 1024),
         CRect(-940, 80, -660, 220)},
        {"at the left edge of that monitor", CRect(-1270, 100, -1070, 200), 3, CRect(-1280, 0, 0, 1024),
         CRect(-1280, 80, -1030, 220)},
        {"a monitor above the main one", CRect(100, -600, 300, -500), 3, CRect(0, -768, 1024, 0),
         CRect(60, -620, 340, -480)},
        {"only vertically", CRect(100, 100, 300, 200), 2, CRect(0, 0, 1024, 738), CRect(100, 80, 300, 220)},
    };
    for (const auto& test : cases)
    {
        // The work area is passed in, so monitors at negative coordinates can be tested on a
        // machine with a single screen.
        const CRect rcGrown = CDialogResizer::GrowRect(test.rcWindow, 10, test.dwDirections, test.rcWork);
        EXPECT_EQ(test.rcGrown, rcGrown) << test.pszCase;
        EXPECT_GT(rcGrown.Width(), 0) << test.pszCase;
    }
}
}
