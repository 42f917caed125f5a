// The owner-drawn buttons in a window on the display, driven by real mouse input: hover, press,
// double click and leave; their looks in the classic, flat and themed forms (the theme from the
// tests' stand-in library), disabled and focused; the colour button's two flavours.
#include "ControlsTestSupport.h"
#include "StandInThemeLibrary.h"
#include "gui/controls/ColorButton.h"
#include "gui/controls/ThemeButton.h"
#include "gui/controls/ThemeManager.h"
#include "support/SolidIcon.h"
#include "support/WindowDriver.h"
#include "ui/WindowMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using Driver = CWindowDriver;

const int kButtonId = 100;
// Keeps a second button in the same parent apart from the first; the host's click count does not
// look at the id.
const int kOtherId = 101;

// The buttons' parent: counts the clicks its buttons report.
class CButtonHost : public CWnd
{
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // The base class goes first and its answer is returned unchanged. The count does not
        // depend on that answer, so a click that is already handled there is still counted.
        BOOL bHandled = CWnd::OnCommand(wParam, lParam);
        if (HIWORD(wParam) == BN_CLICKED)
            ++m_nClicks;
        return bHandled;
    }
    // Runs on through a test and is not reset between buttons, so tests wait for totals: two
    // clicks on one button and one on the next make 3.
    int m_nClicks = 0;
};

// Pumps this thread's messages until the condition holds (false after the time limit).
bool PumpUntil(const std::function<bool()>& condition, DWORD nTimeout = CWindowDriver::kDefaultTimeout)
{
    // The queue is emptied before the condition is looked at, so even a time limit of 0 pumps
    // once. Subtracting unsigned tick counts stays right when the counter wraps around.
    for (DWORD nStart = ::GetTickCount();;)
    {
        MSG msg;
        // A null window takes the messages of every window of this thread, the host as well as its
        // buttons.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (condition())
            return true;
        if (::GetTickCount() - nStart >= nTimeout)
            return false;
        ::Sleep(10);
    }
}

void PumpPending()
{
    // The condition is true at once, so this empties the queue a single time and does not wait.
    PumpUntil([]() { return true; }, 0);
}

// Puts input into the system's queue and returns before any window has seen it, which is why the
// tests pump afterwards. Without MOUSEEVENTF_MOVE the position is ignored and the button acts
// where the mouse is.
void SendMouse(DWORD dwFlags, POINT screen = {0, 0})
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = dwFlags;
    if (dwFlags & MOUSEEVENTF_MOVE)
    {
        input.mi.dwFlags |= MOUSEEVENTF_ABSOLUTE;
        // Absolute positions run from 0 to 65535 across the screen; dividing by the width less one
        // puts the last pixel at 65535. On a screen 1024 wide, x = 700 becomes 700 * 65535 / 1023
        // = 44843.
        input.mi.dx = ::MulDiv(screen.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = ::MulDiv(screen.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    ::SendInput(1, &input, sizeof(input));
}

class ButtonsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_resources.IsLoaded());
        ASSERT_TRUE(m_theme.IsLoaded());
        // WS_CLIPCHILDREN keeps the parent's painting off the buttons. The window ends at (400,
        // 220), so the parking place at (700, 600) lies outside it.
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, "Buttons", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 300, 120,
                                    nullptr, nullptr));
        m_host.SetFont((HFONT)::GetStockObject(DEFAULT_GUI_FONT), FALSE);
        // Parks the mouse away from every button.
        SendMouse(MOUSEEVENTF_MOVE, {700, 600});
        // Handles the parking move now, so it is not still waiting when the test sends its own
        // input.
        PumpPending();
    }
    void TearDown() override
    {
        // Buttons go before their parent, while their objects still live in the vector. One that a
        // test has destroyed itself is still listed, so DestroyWindow is called for it a second
        // time here.
        for (auto& pButton : m_buttons)
            pButton->DestroyWindow();
        m_host.DestroyWindow();
        PumpPending();
    }

    // A system button at (x, y) taken over by the object, as a dialog's controls are.
    template <typename Button>
    Button* AddButton(const char* pszText, DWORD dwStyle, int x, int y, int cx, int cy, int nId = kButtonId)
    {
        // Created by Windows as an ordinary button and subclassed afterwards, so whatever the
        // class changes about the style happens during SubclassWindow.
        HWND hButton = ::CreateWindowExA(0, "BUTTON", pszText, WS_CHILD | WS_VISIBLE | WS_TABSTOP | dwStyle, x, y, cx,
                                         cy, m_host, (HMENU)(INT_PTR)nId, nullptr, nullptr);
        ::SendMessageA(hButton, WM_SETFONT, (WPARAM)::GetStockObject(DEFAULT_GUI_FONT), FALSE);
        auto pButton = std::make_unique<Button>();
        EXPECT_TRUE(pButton->SubclassWindow(hButton));
        Button* pRaw = pButton.get();
        // The vector owns the object from here on. The returned pointer stays good until the
        // fixture goes, even when the vector grows, because the objects themselves do not move.
        m_buttons.push_back(std::move(pButton));
        return pRaw;
    }

    // Captures the button after its pending paint messages have been handled, and also saves the
    // picture under the given name.
    std::vector<DWORD> Shoot(CWnd* pButton, const std::string& strName)
    {
        PumpPending();
        int nWidth = 0, nHeight = 0;
        std::vector<DWORD> pixels;
        EXPECT_TRUE(Driver::Capture(*pButton, nWidth, nHeight, pixels));
        // At and Count use this width for whatever pixels they are given, so an older capture can
        // be read only while the latest one has the same width.
        m_nShotWidth = nWidth;
        Driver::SaveScreenshot(*pButton, strName);
        return pixels;
    }
    COLORREF At(const std::vector<DWORD>& pixels, int x, int y) const
    {
        const DWORD dw = pixels[y * m_nShotWidth + x];
        return RGB((dw >> 16) & 0xFF, (dw >> 8) & 0xFF, dw & 0xFF);
    }
    // Counts exact matches; smoothed edges of text in a mixed colour do not add to the result.
    int Count(const std::vector<DWORD>& pixels, COLORREF cr) const
    {
        int nCount = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            nCount += At(pixels, (int)(i % m_nShotWidth), (int)(i / m_nShotWidth)) == cr ? 1 : 0;
        return nCount;
    }
    // In screen coordinates, as SendMouse wants them: a 90 x 26 button at (10, 10) in the host at
    // (100, 100) has its centre at (155, 123).
    POINT Centre(CWnd* pButton) const
    {
        CRect rc;
        ::GetWindowRect(*pButton, &rc);
        return rc.CenterPoint();
    }

    CControlsTestResources m_resources;
    // The buttons are given the address of this object. It is declared before m_buttons and so is
    // destroyed after them.
    CUxTheme m_theme{StandInThemePath().c_str()};
    CStandInSettings m_standIn;
    CButtonHost m_host;
    std::vector<std::unique_ptr<CWnd>> m_buttons;
    int m_nShotWidth = 0;
};

TEST_F(ButtonsTest, ClassicButtonIsRaisedWithAFrameWhenFocusedOrDefault)
{
    CThemeButton* pButton = AddButton<CThemeButton>("Browse...", BS_PUSHBUTTON, 10, 10, 90, 26);
    CThemeButton* pDefault = AddButton<CThemeButton>("OK", BS_DEFPUSHBUTTON, 110, 10, 90, 26, kOtherId);
    // Being owner-drawn and being the default button share the same type bits and cannot both
    // stand there. That is why IsDefaultButton has to know the answer after the style has become
    // BS_OWNERDRAW.
    EXPECT_EQ((DWORD)BS_OWNERDRAW, pButton->GetStyle() & 0x1F);
    pButton->SetTheme(nullptr);
    pDefault->SetTheme(nullptr);
    EXPECT_FALSE(pButton->IsFlat());
    EXPECT_TRUE(pDefault->IsDefaultButton());

    auto normal = Shoot(pButton, "ClassicButtonNormal");
    // A raised edge: light at the top left, and two dark lines at the bottom right, whose last
    // pixel is (89, 25) in a 90 x 26 button.
    EXPECT_EQ(::GetSysColor(COLOR_BTNHIGHLIGHT), At(normal, 0, 0));
    EXPECT_EQ(::GetSysColor(COLOR_3DDKSHADOW), At(normal, 89, 25));
    EXPECT_EQ(::GetSysColor(COLOR_BTNSHADOW), At(normal, 88, 24));
    EXPECT_GT(Count(normal, ::GetSysColor(COLOR_BTNTEXT)), 20) << "the caption";

    auto byDefault = Shoot(pDefault, "ClassicButtonDefault");
    EXPECT_EQ(RGB(0, 0, 0), At(byDefault, 0, 0));
    // The black frame takes the outermost pixel and moves the raised edge one pixel inwards.
    EXPECT_EQ(::GetSysColor(COLOR_BTNHIGHLIGHT), At(byDefault, 1, 1));

    pButton->SetFocus();
    auto focused = Shoot(pButton, "ClassicButtonFocused");
    EXPECT_EQ(RGB(0, 0, 0), At(focused, 0, 0));
    EXPECT_EQ(RGB(0, 0, 0), At(focused, 45, 25));
    int nFocusDots = 0;
    // Column 4 is the one-pixel frame plus the 3 pixels of distance. The rectangle is dotted, so
    // only part of the 18 rows can differ from the unfocused picture.
    for (int y = 4; y < 22; ++y)
        nFocusDots += At(normal, 4, y) != At(focused, 4, y) ? 1 : 0;
    EXPECT_GT(nFocusDots, 4) << "the focus rectangle 3 pixels inside the frame";
}

TEST_F(ButtonsTest, FlatButtonShowsAFrameOnlyUnderTheMouseAndSinksWhenPressed)
{
    CThemeButton* pButton = AddButton<CThemeButton>("Add", BS_PUSHBUTTON, 10, 10, 90, 26);
    pButton->SetTheme(nullptr);
    pButton->SetFlat(TRUE, TRUE);
    const COLORREF crFace = ::GetSysColor(COLOR_BTNFACE);
    auto flat = Shoot(pButton, "FlatButtonNormal");
    EXPECT_EQ(crFace, At(flat, 0, 0));
    EXPECT_EQ(crFace, At(flat, 89, 25));

    // The hover state comes from a real mouse move, so the test waits for the button to notice it
    // before taking the picture.
    SendMouse(MOUSEEVENTF_MOVE, Centre(pButton));
    ASSERT_TRUE(PumpUntil([&]() { return pButton->IsHovering() != FALSE; }));
    auto hover = Shoot(pButton, "FlatButtonHover");
    EXPECT_EQ(::GetSysColor(COLOR_BTNHIGHLIGHT), At(hover, 0, 0));
    EXPECT_EQ(::GetSysColor(COLOR_BTNSHADOW), At(hover, 89, 25));

    SendMouse(MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(PumpUntil([&]() { return (pButton->GetState() & BST_PUSHED) != 0; }));
    auto pressed = Shoot(pButton, "FlatButtonPressed");
    // Pressed, the two edge colours have changed places compared with the hover picture.
    EXPECT_EQ(::GetSysColor(COLOR_BTNSHADOW), At(pressed, 0, 0));
    EXPECT_EQ(::GetSysColor(COLOR_BTNHIGHLIGHT), At(pressed, 89, 25));
    SendMouse(MOUSEEVENTF_LEFTUP);
    // The parent hears of the click on release, not on the press above.
    ASSERT_TRUE(PumpUntil([&]() { return m_host.m_nClicks == 1; }));

    SendMouse(MOUSEEVENTF_MOVE, {700, 600});
    ASSERT_TRUE(PumpUntil([&]() { return pButton->IsHovering() == FALSE; })) << "leaving ends the hover";
    auto left = Shoot(pButton, "FlatButtonLeft");
    EXPECT_EQ(crFace, At(left, 0, 0));
}

TEST_F(ButtonsTest, DoubleClickCountsAsTwoPresses)
{
    CThemeButton* pButton = AddButton<CThemeButton>("Remove", BS_PUSHBUTTON, 10, 10, 90, 26);
    pButton->SetTheme(&m_theme);
    SendMouse(MOUSEEVENTF_MOVE, Centre(pButton));
    // All four inputs are sent without pumping in between, at one spot, so the second press
    // reaches the button as a double click. It must still be reported as a click of its own.
    for (int i = 0; i < 2; ++i)
    {
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        SendMouse(MOUSEEVENTF_LEFTUP);
    }
    EXPECT_TRUE(PumpUntil([&]() { return m_host.m_nClicks == 2; })) << m_host.m_nClicks << " clicks";

    // The colour check box hears a click and a double click: it flips twice, as for two clicks.
    CColorButton* pBox = AddButton<CColorButton>("Do not show this again", BS_AUTOCHECKBOX, 10, 50, 200, 20, kOtherId);
    SendMouse(MOUSEEVENTF_MOVE, Centre(pBox));
    for (int i = 0; i < 2; ++i)
    {
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        SendMouse(MOUSEEVENTF_LEFTUP);
    }
    // Two clicks from the first button and one from the box: its double click is not reported as
    // another BN_CLICKED. The pushed state is waited for too, as the count alone is reached before
    // the second release.
    EXPECT_TRUE(PumpUntil([&]() { return m_host.m_nClicks == 3 && !(pBox->GetState() & BST_PUSHED); }));
    PumpPending();
    // Flipped on by the click and off again by the double click.
    EXPECT_FALSE(pBox->IsChecked());
}

struct ThemedState
{
    const char* pszName;
    int nState;
};

TEST_F(ButtonsTest, ThemedButtonTakesEachLookFromTheTheme)
{
    CThemeButton* pButton = AddButton<CThemeButton>("Browse...", BS_PUSHBUTTON, 10, 10, 90, 26);
    CThemeButton* pDefault = AddButton<CThemeButton>("OK", BS_DEFPUSHBUTTON, 110, 10, 90, 26, kOtherId);
    pButton->SetTheme(&m_theme);
    pDefault->SetTheme(&m_theme);
    EXPECT_TRUE(pButton->IsThemed());
    EXPECT_TRUE(pButton->IsFlat());
    auto part = [](int nState) { return StandInTheme::PartColor(StandInTheme::kButton, 1, nState); };

    auto normal = Shoot(pButton, "ThemedButtonNormal");
    EXPECT_EQ(part(1), At(normal, 1, 1));
    EXPECT_EQ(part(5), At(Shoot(pDefault, "ThemedButtonDefault"), 1, 1));

    SendMouse(MOUSEEVENTF_MOVE, Centre(pButton));
    ASSERT_TRUE(PumpUntil([&]() { return pButton->IsHovering() != FALSE; }));
    EXPECT_EQ(part(2), At(Shoot(pButton, "ThemedButtonHover"), 1, 1));
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(PumpUntil([&]() { return (pButton->GetState() & BST_PUSHED) != 0; }));
    auto pressed = Shoot(pButton, "ThemedButtonPressed");
    EXPECT_EQ(part(3), At(pressed, 1, 1));
    EXPECT_EQ(part(3), At(pressed, 89, 25)) << "no frame of our own over the theme";
    SendMouse(MOUSEEVENTF_LEFTUP);
    SendMouse(MOUSEEVENTF_MOVE, {700, 600});
    // Waits for both, since the click and the end of the hover come from separate messages.
    ASSERT_TRUE(PumpUntil([&]() { return pButton->IsHovering() == FALSE && m_host.m_nClicks == 1; }));

    auto focused = Shoot(pButton, "ThemedButtonFocused");
    EXPECT_EQ(::GetFocus(), (HWND)*pButton);
    // The click left the focus on the button. Its face is still that of state 1, and the focus
    // rectangle covers some of those pixels, so their number drops.
    EXPECT_GT(Count(normal, part(1)) - Count(focused, part(1)), 40) << "a focus rectangle";

    pButton->EnableWindow(FALSE);
    auto disabled = Shoot(pButton, "ThemedButtonDisabled");
    EXPECT_EQ(part(4), At(disabled, 1, 1));
    // Disabled text is drawn in shadow and highlight colours; a single pixel in the normal text
    // colour would mean the enabled look was used.
    EXPECT_EQ(0, Count(disabled, ::GetSysColor(COLOR_BTNTEXT)));
    EXPECT_GT(Count(disabled, ::GetSysColor(COLOR_BTNSHADOW)), 10) << "engraved text";
    EXPECT_GT(Count(disabled, ::GetSysColor(COLOR_BTNHIGHLIGHT)), 10) << "engraved text";
}

TEST_F(ButtonsTest, ThemeChangeSwitchesBetweenThemedAndClassic)
{
    CThemeButton* pButton = AddButton<CThemeButton>("Browse...", BS_PUSHBUTTON, 10, 10, 90, 26);
    pButton->SetTheme(&m_theme);
    pButton->SetFocus();
    m_standIn.SetAppThemed(FALSE);
    pButton->SendMsg(WM_THEMECHANGED);
    EXPECT_FALSE(pButton->IsFlat());
    auto classic = Shoot(pButton, "ThemedButtonAfterSwitchToClassic");
    EXPECT_EQ(RGB(0, 0, 0), At(classic, 0, 0)) << "focus frame of the classic button";
    m_standIn.SetAppThemed(TRUE);
    pButton->SendMsg(WM_THEMECHANGED);
    // A themed button counts as flat, so IsFlat shows here whether the theme was taken up again.
    EXPECT_TRUE(pButton->IsFlat());
    EXPECT_EQ(StandInTheme::PartColor(StandInTheme::kButton, 1, 1), At(Shoot(pButton, "ThemedButtonBack"), 0, 0));
    // A wrapper without the library cannot theme the button.
    CUxTheme none((GetTestBinFolder() + "NoSuchTheme.dll").c_str());
    pButton->SetTheme(&none);
    EXPECT_FALSE(pButton->IsFlat());
}

TEST_F(ButtonsTest, DialogManagerMovesTheDefaultAndTheButtonStaysOwnerDrawn)
{
    CThemeButton* pButton = AddButton<CThemeButton>("Apply", BS_PUSHBUTTON, 10, 10, 90, 26);
    // The dialog manager learns from this answer which button is the default, so an owner-drawn
    // button must report it in place of its lost style.
    EXPECT_EQ((UINT)DLGC_UNDEFPUSHBUTTON,
              pButton->SendMsg(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
    pButton->SendMsg(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_TRUE(pButton->IsDefaultButton());
    // Had BM_SETSTYLE gone through as it stands, the type bits would now say BS_DEFPUSHBUTTON and
    // Windows would draw the button itself.
    EXPECT_EQ((DWORD)BS_OWNERDRAW, pButton->GetStyle() & 0x1F);
    EXPECT_EQ((UINT)DLGC_DEFPUSHBUTTON, pButton->SendMsg(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
    pButton->SendMsg(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_FALSE(pButton->IsDefaultButton());
}

struct IconCase
{
    const char* pszName;
    const char* pszText;
    // In the cases below 0x21 puts the icon left of the text, 0x22 right of it and 0x24 above it;
    // without text 0x21 centres it.
    UINT nAlign;
    int xIcon, yIcon;   // where the icon's top-left corner is expected
};

// The expected corners follow from the sizes: centred is (120 - 16) / 2 = 52 across and (60 - 16)
// / 2 = 22 down, the left and top icons start at the gap of 7, and the right one at 120 - 16 - 7 =
// 97.
TEST_F(ButtonsTest, IconsSitBesideAboveOrInTheMiddle)
{
    // 120 x 60 buttons, 16 x 16 icons, a gap of 7.
    // clang-format off
    const IconCase cases[] = {
        { "IconOnly",  "",     0x21, 52, 22 },
        { "IconLeft",  "Scan", 0x21,  7, 22 },
        { "IconRight", "Scan", 0x22, 97, 22 },
        { "IconTop",   "Scan", 0x24, 52,  7 },
    };
    // clang-format on
    for (const IconCase& c : cases)
    {
        CThemeButton* pButton = AddButton<CThemeButton>(c.pszText, BS_PUSHBUTTON, 10, 10, 120, 60);
        pButton->SetTheme(nullptr);
        pButton->SetFlat(TRUE, TRUE);
        pButton->m_nIconAlign = c.nAlign;
        pButton->SetIcon(MakeSolidIcon(0xFFFF0000));
        auto shot = Shoot(pButton, std::string("Button") + c.pszName);
        EXPECT_EQ(RGB(255, 0, 0), At(shot, c.xIcon, c.yIcon)) << c.pszName;
        // Offset 15 is the icon's last pixel and 16 the first one beyond it, so the pair pins down
        // both place and size.
        EXPECT_EQ(RGB(255, 0, 0), At(shot, c.xIcon + 15, c.yIcon + 15)) << c.pszName;
        EXPECT_NE(RGB(255, 0, 0), At(shot, c.xIcon + 16, c.yIcon + 16)) << c.pszName;
        // 16 * 16 pixels: the icon is drawn once, unscaled and with nothing over it.
        EXPECT_EQ(256, Count(shot, RGB(255, 0, 0))) << c.pszName;
        if (c.nAlign == 0x22)
        {
            // The text is centred in the width left of the icon.
            int xFirst = 120, xLast = -1;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 120; ++x)
                    if (At(shot, x, y) == ::GetSysColor(COLOR_BTNTEXT))
                        xFirst = std::min(xFirst, x), xLast = std::max(xLast, x);
            // Icon and gap take 16 + 7 = 23 pixels, which leaves 97 with its middle at 48. The few
            // pixels of tolerance allow for the shapes of the letters.
            EXPECT_LE(std::abs((xFirst + xLast) / 2 - (120 - 23) / 2), 3) << xFirst << ".." << xLast;
        }
        pButton->EnableWindow(FALSE);
        auto disabled = Shoot(pButton, std::string("Button") + c.pszName + "Disabled");
        EXPECT_EQ(0, Count(disabled, RGB(255, 0, 0))) << c.pszName << ": the icon drawn disabled";
        // Makes room for the next case, whose button is created at the same place.
        pButton->DestroyWindow();
    }
}

TEST_F(ButtonsTest, ColorPushButtonIsRoundedAndLightensWhenPressed)
{
    CColorButton* pButton = AddButton<CColorButton>("Close", BS_PUSHBUTTON, 10, 10, 70, 22);
    EXPECT_TRUE(pButton->IsPushButton());
    auto normal = Shoot(pButton, "ColorButtonNormal");
    EXPECT_EQ(pButton->m_crFace, At(normal, 0, 0)) << "outside the rounded corner";
    EXPECT_EQ(pButton->m_crFace, At(normal, 5, 11));
    // The middle of the top edge, away from the rounded corners.
    EXPECT_EQ(::GetSysColor(COLOR_BTNSHADOW), At(normal, 35, 0));
    EXPECT_GT(Count(normal, pButton->m_crText), 10);

    SendMouse(MOUSEEVENTF_MOVE, Centre(pButton));
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(PumpUntil([&]() { return (pButton->GetState() & BST_PUSHED) != 0; }));
    auto pressed = Shoot(pButton, "ColorButtonPressed");
    EXPECT_EQ(pButton->m_crPressedFace, At(pressed, 6, 11));
    // At rest the frame's top line was in row 0; pressed, it is looked for in row 1.
    EXPECT_EQ(::GetSysColor(COLOR_3DDKSHADOW), At(pressed, 35, 1)) << "moved one pixel down";
    EXPECT_GT(Count(pressed, pButton->m_crPressedText), 10);
    SendMouse(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(PumpUntil([&]() { return m_host.m_nClicks == 1; }));
    auto focused = Shoot(pButton, "ColorButtonFocused");
    EXPECT_GT(Count(focused, ::GetSysColor(COLOR_GRAYTEXT)), 10) << "the dotted focus frame";
}

TEST_F(ButtonsTest, ColorCheckBoxFlipsOnEachClickAndShowsItsImage)
{
    CColorButton* pBox = AddButton<CColorButton>("Do not show this again", BS_AUTOCHECKBOX, 10, 10, 200, 20);
    EXPECT_FALSE(pBox->IsPushButton());
    const COLORREF crMark = RGB(36, 48, 70);
    auto unchecked = Shoot(pBox, "ColorCheckBoxUnchecked");
    // Counts mark-coloured pixels in the area of the box, columns 3 to 12 and rows 6 to 15; the
    // checked picture is measured over the same area further down.
    int nUncheckedInk = 0;
    for (int y = 6; y < 16; ++y)
        for (int x = 3; x < 13; ++x)
            nUncheckedInk += At(unchecked, x, y) == crMark ? 1 : 0;
    EXPECT_EQ(0, nUncheckedInk) << "image 1: an empty box";
    EXPECT_EQ(RGB(255, 255, 255), At(unchecked, 7, 10));

    SendMouse(MOUSEEVENTF_MOVE, Centre(pBox));
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(PumpUntil([&]() { return (pBox->GetState() & BST_PUSHED) != 0; }));
    EXPECT_EQ(RGB(224, 224, 224), At(Shoot(pBox, "ColorCheckBoxPressed"), 7, 10)) << "image 3: pressed, unchecked";
    SendMouse(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(PumpUntil([&]() { return m_host.m_nClicks == 1; })) << "the parent still gets the click";
    // The box changes its own check state on the click; the host merely counts.
    EXPECT_TRUE(pBox->IsChecked());
    auto checked = Shoot(pBox, "ColorCheckBoxChecked");
    int nCheckedInk = 0;
    for (int y = 6; y < 16; ++y)
        for (int x = 3; x < 13; ++x)
            nCheckedInk += At(checked, x, y) == crMark ? 1 : 0;
    EXPECT_GT(nCheckedInk, 5) << "image 0: the check mark";
    EXPECT_GT(Count(checked, pBox->m_crText), 20) << "the text beside the box";
    int nBoxRight = 0, nTextLeft = 1000;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // Limited to the first 20 columns, so text pixels that happen to have the mark's
            // colour do not move the box's edge.
            if (At(checked, x, y) == crMark && x < 20)
                nBoxRight = std::max(nBoxRight, x);
            if (At(checked, x, y) == pBox->m_crText)
                nTextLeft = std::min(nTextLeft, x);
        }
    // A mark ending at column 12 lets the text begin at 17 at the earliest, leaving columns 13 to
    // 16 free.
    EXPECT_LE(nBoxRight + 5, nTextLeft) << "the text keeps four pixels off the box";

    // Far enough from the first click not to make a double click of the two.
    POINT second = Centre(pBox);
    // 40 pixels to the right is still inside the 200-pixel box, since its centre is 100 from the
    // edge. A double click would flip the box too, but the host would not count it and the wait
    // for 2 would fail.
    second.x += 40;
    SendMouse(MOUSEEVENTF_MOVE, second);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(PumpUntil([&]() { return (pBox->GetState() & BST_PUSHED) != 0; }));
    auto pressedChecked = Shoot(pBox, "ColorCheckBoxPressedChecked");
    EXPECT_EQ(RGB(224, 224, 224), At(pressedChecked, 11, 14)) << "image 2: pressed, checked";
    SendMouse(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(PumpUntil([&]() { return m_host.m_nClicks == 2; }));
    EXPECT_FALSE(pBox->IsChecked());
}
}
