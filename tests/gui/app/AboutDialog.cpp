// The About box as a user sees it.

#include "foundation/AppPaths.h"
#include "gui/app/AboutDlg.h"
#include "gui/app/AboutDlgIds.h"
#include "support/WindowDriver.h"
#include "ui/ResourceModule.h"
#include "ui/WindowMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const UINT WM_ABOUT_LINK = WM_USER + 1;

// The About box with its link in notify mode: no test opens a web page.
class CRecordingAboutDlg : public CAboutDlg
{
public:
    CRecordingAboutDlg() : CAboutDlg(WM_ABOUT_LINK) {}
    std::vector<std::string> m_clicked;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnLink(WPARAM, LPARAM lParam)
    {
        m_clicked.push_back((const char*)lParam);
        return 0;
    }
};

BEGIN_MESSAGE_MAP(CRecordingAboutDlg, CAboutDlg)
    ON_MESSAGE(WM_ABOUT_LINK, OnLink)
END_MESSAGE_MAP()

struct OpenAbout
{
    CRecordingAboutDlg dialog;
    OpenAbout()
    {
        dialog.Create(IDD_ABOUTBOX);
        dialog.ShowWindow(SW_SHOW);
        // Paints at once: the tests run no message loop that would deliver the paint messages.
        dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    // The destructor body runs before the dialog member is destroyed, so the window closes while
    // its object is still whole.
    ~OpenAbout() { dialog.DestroyWindow(); }

    CRect ItemScreenRect(int nID) const
    {
        CRect rc;
        ::GetWindowRect(dialog.GetItemHwnd(nID), &rc);
        return rc;
    }
    int DialogUnitsX(int n) const
    {
        // MapDialogRect scales by the dialog's font, so the pixel width of a unit is not fixed.
        CRect rc(0, 0, n, 0);
        ::MapDialogRect(dialog.m_hWnd, &rc);
        return rc.right;
    }
    // The message carries client coordinates while the cursor is set in screen coordinates; both
    // name the same point.
    void ClickAt(POINT ptScreen)
    {
        ::SetCursorPos(ptScreen.x, ptScreen.y);
        POINT pt = ptScreen;
        dialog.ScreenToClient(&pt);
        dialog.SendMsg(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    }
};

DWORD PixelAt(const std::vector<DWORD>& pixels, int nWidth, int x, int y)
{
    // Rows follow each other from the top: in a picture 200 wide, (3, 2) is at 2 * 200 + 3 = 403.
    return pixels[y * nWidth + x];
}

// A COLORREF has red in its low byte, a captured pixel has blue there: RGB(200, 0, 0) is 0x0000C8
// and becomes 0xC80000.
DWORD ToPixel(COLORREF cr)
{
    return (GetRValue(cr) << 16) | (GetGValue(cr) << 8) | GetBValue(cr);
}
}   // namespace

TEST(AboutDialogTest, ShowsTitleAndBuildInBoldAndTheLogoRightOfTheTexts)
{
    OpenAbout about;
    CAboutDlg& dialog = about.dialog;
    CString strExpected;
    strExpected.Format("%s\nBuild: %s", GetProductTitle(), GetBuildDate());
    EXPECT_EQ(strExpected.str(), dialog.GetItemText(IDC_ABOUT_TITLE).str());
    LOGFONTA lf = {};
    ::GetObjectA((HFONT)::SendMessageA(dialog.GetItemHwnd(IDC_ABOUT_TITLE), WM_GETFONT, 0, 0), sizeof(lf), &lf);
    EXPECT_EQ(FW_BOLD, lf.lfWeight);

    // The product's logo is 150 x 70: the dialog grows right so that it fits beside the text
    // with 10 pixels on either side; it is not tall enough to push OK down.
    EXPECT_EQ(CSize(150, 70), dialog.GetLogoSize());
    EXPECT_TRUE(dialog.IsLogoTransparent());
    CRect rcWindow, rcClient;
    dialog.GetWindowRect(&rcWindow);
    dialog.GetClientRect(&rcClient);
    const CRect rcText = about.ItemScreenRect(IDC_ABOUT_TEXT);
    // 150 for the logo plus 10 on either side.
    EXPECT_EQ(170, rcWindow.right - rcText.right);
    CPoint ptText(rcText.right, rcText.top);
    dialog.ScreenToClient(&ptText);
    EXPECT_EQ(CPoint(ptText.x + 10, 10), dialog.GetLogoPosition());
    // OK moved right with the grown edge and kept its place below.
    CRect rcOK = about.ItemScreenRect(IDOK);
    dialog.ScreenToClient(&rcOK);
    // The right margin is 235 - 228 = 7 dialog units. Each width is rounded to pixels on its own,
    // hence the tolerance of 1.
    EXPECT_NEAR(about.DialogUnitsX(235) - about.DialogUnitsX(228), rcClient.right - rcOK.right, 1);
    // The logo ends at 10 + 70 = 80; with its 10 pixels of space, OK may start at 90 or lower
    // down.
    EXPECT_GT(rcOK.top, dialog.GetLogoPosition().y + 70 + 10 - 1);

    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(CWindowDriver::Capture(dialog.m_hWnd, nWidth, nHeight, pixels));
    CWindowDriver::SaveScreenshot(dialog.m_hWnd, "about_dialog");
    CPoint ptLogo = dialog.GetLogoPosition();
    dialog.ClientToScreen(&ptLogo);
    // The capture starts at the window's corner, frame and caption included, so the logo's client
    // position is turned into an offset from there.
    const int x = ptLogo.x - rcWindow.left, y = ptLogo.y - rcWindow.top;
    const DWORD crLight = ToPixel(dialog.GetBackgroundColor());
    EXPECT_EQ(crLight, PixelAt(pixels, nWidth, x + 1, y + 1)) << "the logo's magenta is transparent";
    EXPECT_EQ(crLight, PixelAt(pixels, nWidth, x - 5, y + 40)) << "the dialog is painted in the light colour";
    EXPECT_NE(crLight, PixelAt(pixels, nWidth, x + 30, y + 35)) << "the vault door is drawn";
    // (149, 69) is the last pixel of the 150 x 70 logo; magenta must not show there either.
    EXPECT_NE(0xFF00FFu, PixelAt(pixels, nWidth, x + 149, y + 69));
}

TEST(AboutDialogTest, TheLinkTakesTheClickAndTheHandCursorElsewhereNothingHappens)
{
    OpenAbout about;
    const CRect rcLink = about.ItemScreenRect(IDC_ABOUT_LINK);
    const CRect rcText = about.ItemScreenRect(IDC_ABOUT_TEXT);
    about.ClickAt(CPoint(rcText.left + 5, rcText.top + 3));
    about.ClickAt(CPoint(rcLink.left + 5, rcLink.top + 3));
    about.ClickAt(CPoint(rcLink.right - 2, rcLink.top + 3));   // right of the link's text
    // Three clicks, one entry: only the one on the link's text counts.
    EXPECT_EQ(std::vector<std::string>{"http://www.example.com/vaultkeep/"}, about.dialog.m_clicked);

    ::SetCursorPos(rcLink.left + 5, rcLink.top + 3);
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    // WM_SETCURSOR carries no position, so the cursor is placed first. The arrow set beforehand
    // makes sure that a hand comes from this message.
    about.dialog.SendMsg(WM_SETCURSOR, (WPARAM)about.dialog.m_hWnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::LoadCursor(nullptr, IDC_HAND), ::GetCursor());
    ::SetCursorPos(rcText.left + 5, rcText.top + 3);
    about.dialog.SendMsg(WM_SETCURSOR, (WPARAM)about.dialog.m_hWnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(::LoadCursor(nullptr, IDC_HAND), ::GetCursor());
}
