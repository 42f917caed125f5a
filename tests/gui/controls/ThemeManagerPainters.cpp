// The palette, the gradients and their cache, the choice of painter, and the classic painter's
// groups, captions and texts, checked on the pixels of DIB sections.
#include "gui/controls/ThemeManager.h"
#include "ControlsTestSupport.h"
#include "PaintCanvas.h"
#include "gui/controls/ClassicPainter.h"
#include "gui/controls/ColorHLS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
// The controls' bitmaps are the resource module before the program's painters are made.
class ResourcesEnvironment : public testing::Environment
{
public:
    // The test framework calls this before the first test and TearDown after the last, so the
    // resources outlive every painter a test makes.
    void SetUp() override { m_resources = std::make_unique<CControlsTestResources>(); }
    void TearDown() override { m_resources.reset(); }

private:
    std::unique_ptr<CControlsTestResources> m_resources;
};
// Registered while the program's globals are initialised, which is before the tests run. The
// framework takes ownership and deletes the object, so nothing here may delete it.
testing::Environment* const g_pResources = testing::AddGlobalTestEnvironment(new ResourcesEnvironment);

// A painter that answers given base colours and counts what it is asked.
class CFakePainter : public IPanelPainter
{
public:
    CFakePainter(COLORREF crBk, COLORREF crFace) : m_crBk(crBk), m_crFace(crFace) {}
    virtual ~CFakePainter() = default;

    bool IsAvailable() override { return m_bAvailable; }
    void DrawPanelBackground(HDC, const RECT*) override {}
    void DrawGroupHeader(HDC, const RECT*, const CString&, bool, bool, bool, bool) override {}
    void DrawItemText(HDC, RECT*, const CString&, int, UINT) override {}
    void DrawSpecialPanelBackground(HDC, const RECT*) override {}
    void DrawSpecialGroupHeader(HDC, const RECT*, const CString&, bool, bool, bool, bool) override {}
    void DrawSpecialItemText(HDC, RECT*, const CString&, int, UINT) override {}
    // Keeps the text as proof that the manager passed the call on to this painter.
    void DrawCaption(HDC, const RECT*, const CString& strText, bool, bool, bool) override { m_strCaption = strText; }
    HFONT GetFont(HDC, int) override { return nullptr; }
    // The comma expression counts the question first and then yields the colour. Both base colours
    // share one counter.
    COLORREF GetBaseBkColor() override { return ++m_nBaseQueries, m_crBk; }
    COLORREF GetBaseFaceColor() override { return ++m_nBaseQueries, m_crFace; }
    void FillBarGradient(CDC*, const RECT*) override {}
    void FillVertGradient(CDC*, const RECT*) override {}
    void FillGutterGradient(CDC*, const RECT*) override {}
    // Gives the same answer as IsAvailable, so one flag switches both.
    bool IsThemed() override { return m_bAvailable; }

    COLORREF m_crBk, m_crFace;
    bool m_bAvailable = false;
    int m_nBaseQueries = 0;
    CString m_strCaption;
};

TEST(FillGradient, RunsFromTheStartColourToOneStepShortOfTheEnd)
{
    const COLORREF crStart = RGB(0, 0, 0), crEnd = RGB(100, 200, 250);
    for (bool bVertical : {true, false})
    {
        // The background colour does not occur in the gradient, so a pixel that was left out would
        // show.
        CPaintCanvas canvas(10, 10, RGB(1, 1, 1));
        // The end colour is passed before the start colour.
        FillGradient(canvas.DC(), 0, 0, 10, 10, crEnd, crStart, bVertical);
        // Samples along the direction of the gradient, at a fixed position 3 across it.
        auto at = [&](int i) { return bVertical ? canvas.Pixel(3, i) : canvas.Pixel(i, 3); };
        EXPECT_EQ(crStart, at(0));
        EXPECT_EQ(RGB(50, 100, 125), at(5));
        EXPECT_EQ(RGB(90, 180, 225), at(9));
        EXPECT_EQ(at(4), bVertical ? canvas.Pixel(9, 4) : canvas.Pixel(4, 9)) << "one colour per line";
    }
    CPaintCanvas canvas(10, 10, RGB(1, 1, 1));
    // The four numbers are edges, not sizes: top and bottom are both 4 here, and left and right
    // are both 4 in the next call, so neither area has any pixels.
    FillGradient(canvas.DC(), 0, 4, 10, 4, crEnd, crStart, true);
    FillGradient(canvas.DC(), 4, 0, 4, 10, crEnd, crStart, false);
    EXPECT_EQ(100, canvas.CountColor(CRect(0, 0, 10, 10), RGB(1, 1, 1))) << "empty spans draw nothing";
}

TEST(ThemePalette, DerivesFourColoursFromThePaintersBaseColours)
{
    const COLORREF crBk = RGB(0x7A, 0xA1, 0xE6), crFace = RGB(0x63, 0x75, 0xD6);
    CFakePainter painter(crBk, crFace);
    // No second painter is given, so the fake one supplies the base colours; the last argument
    // turns on the high-colour palette.
    CThemeManager high(&painter, nullptr, true);
    EXPECT_EQ(AdjustColorHLS(crBk, 50, -75), high.GetThemeBkColor());
    EXPECT_EQ(AdjustColorHLS(crFace, 75, -25), high.GetThemeFaceColor());
    // The light colour is worked out from the already adjusted face colour, and the border colour
    // from the already adjusted background, not from the painter's base colours.
    EXPECT_EQ(AdjustColorHLS(AdjustColorHLS(crFace, 75, -25), 80, 0), high.GetThemeLightColor());
    EXPECT_EQ(AdjustColorHLS(AdjustColorHLS(crBk, 50, -75), -30, 0), high.GetThemeBorderColor());

    // Without high colour the base colours are used as they are, the light colour equals the face
    // colour, and the border is the system's shadow colour.
    CThemeManager low(&painter, nullptr, false);
    EXPECT_EQ(crBk, low.GetThemeBkColor());
    EXPECT_EQ(crFace, low.GetThemeFaceColor());
    EXPECT_EQ(crFace, low.GetThemeLightColor());
    EXPECT_EQ(::GetSysColor(COLOR_BTNSHADOW), low.GetThemeBorderColor());
}

TEST(ThemePalette, KeepsColoursUntilResetExceptBlack)
{
    // The face colour is black on purpose, and low colour keeps it from being adjusted into
    // something else.
    CFakePainter painter(RGB(10, 20, 30), RGB(0, 0, 0));
    CThemeManager manager(&painter, nullptr, false);
    EXPECT_EQ(RGB(10, 20, 30), manager.GetThemeBkColor());
    // The first background query has already been counted, so the counter restarts to show that
    // repeated calls ask nothing.
    painter.m_nBaseQueries = 0;
    manager.GetThemeBkColor();
    manager.GetThemeBkColor();
    EXPECT_EQ(0, painter.m_nBaseQueries) << "kept";
    manager.GetThemeFaceColor();
    manager.GetThemeFaceColor();
    // Black doubles as the mark for a colour not worked out yet. The result is still right, but
    // the painter is asked again on each call: two calls, two questions.
    EXPECT_EQ(2, painter.m_nBaseQueries) << "a black colour counts as not worked out";

    painter.m_crBk = RGB(40, 50, 60);
    // A change in the painter stays unnoticed while the old colour is kept, so whoever switches
    // the style must call ResetThemeColors.
    EXPECT_EQ(RGB(10, 20, 30), manager.GetThemeBkColor());
    manager.ResetThemeColors();
    EXPECT_EQ(RGB(40, 50, 60), manager.GetThemeBkColor());
}

TEST(ThemePainterChoice, TakesTheLunaPainterOnlyWhileItIsAvailable)
{
    CFakePainter classic(RGB(1, 1, 1), RGB(2, 2, 2)), luna(RGB(3, 3, 3), RGB(4, 4, 4));
    // Set before the manager is made, so that the painter is already available at the first
    // choice.
    luna.m_bAvailable = true;
    CThemeManager manager(&classic, &luna, true);
    EXPECT_EQ(&luna, manager.GetSelectedPainter());
    EXPECT_TRUE(manager.IsThemed());
    CRect rect(0, 0, 10, 10);
    // A null device context will do, because the fake painter draws nothing and just notes the
    // text.
    manager.DrawCaption(nullptr, &rect, "Forwarded", false, false, false);
    EXPECT_STREQ("Forwarded", luna.m_strCaption);

    luna.m_bAvailable = false;   // the style was switched: only the reset notices
    EXPECT_EQ(&luna, manager.GetSelectedPainter());
    manager.ResetThemeColors();
    EXPECT_EQ(&classic, manager.GetSelectedPainter());
    EXPECT_FALSE(manager.IsThemed());
    // Both fakes report themselves unavailable at this point, so the manager's own answer does not
    // depend on them.
    EXPECT_TRUE(manager.IsAvailable());
}

TEST(CachedGradient, OneBitmapPerEndColourAndDirectionUntilReset)
{
    CFakePainter painter(RGB(1, 1, 1), RGB(2, 2, 2));
    CThemeManager manager(&painter, nullptr, true);
    CPaintCanvas canvas(60, 20);
    // The sizes and the two colours describe the bitmap, end colour before start colour, and the
    // rectangle is the area filled from it. The canvas has three such areas side by side.
    manager.DrawCachedGradient(8, 8, RGB(255, 255, 255), RGB(200, 0, 0), canvas.DC(), CRect(0, 0, 20, 16), true);
    EXPECT_EQ(RGB(200, 0, 0), canvas.Pixel(5, 0));
    // Another size and start colour with the same end and direction: the first bitmap again.
    manager.DrawCachedGradient(32, 32, RGB(255, 255, 255), RGB(0, 0, 200), canvas.DC(), CRect(20, 0, 40, 16), true);
    // Still the red of the first call, although blue was asked for. The start colour is not part
    // of what identifies a kept bitmap, so two gradients that differ in it alone would share one.
    EXPECT_EQ(RGB(200, 0, 0), canvas.Pixel(25, 0));
    EXPECT_EQ(1u, manager.GetCachedGradientCount());
    manager.DrawCachedGradient(8, 8, RGB(255, 255, 255), RGB(0, 0, 200), canvas.DC(), CRect(40, 0, 60, 16), false);
    EXPECT_EQ(RGB(0, 0, 200), canvas.Pixel(40, 5)) << "another direction, another bitmap";
    EXPECT_EQ(2u, manager.GetCachedGradientCount());
    canvas.SavePng("CachedGradients");
    // The same reset that drops the palette also empties the gradient cache.
    manager.ResetThemeColors();
    EXPECT_EQ(0u, manager.GetCachedGradientCount());
    // The same end colour and direction as the first call, but blue now appears, because the red
    // bitmap is gone.
    manager.DrawCachedGradient(8, 8, RGB(255, 255, 255), RGB(0, 0, 200), canvas.DC(), CRect(0, 0, 20, 16), true);
    EXPECT_EQ(RGB(0, 0, 200), canvas.Pixel(5, 0)) << "a new bitmap after the reset";
}

TEST(CachedGradient, HotAndPressedButtonsAreGradientsOnlyInHighColour)
{
    CFakePainter painter(RGB(1, 1, 1), RGB(2, 2, 2));
    CThemeManager high(&painter, nullptr, true);
    CPaintCanvas canvas(64, 32);
    high.DrawHotGradient(canvas.DC(), CRect(0, 0, 32, 32));
    high.DrawPressedGradient(canvas.DC(), CRect(32, 0, 64, 32));
    canvas.SavePng("HotAndPressedGradients");
    // A COLORREF written as a number has blue first: 0x5BC0F7 is red 0xF7, green 0xC0, blue 0x5B.
    // The top row shows the exact start colour.
    EXPECT_EQ((COLORREF)0x5BC0F7, canvas.Pixel(10, 0));
    EXPECT_EQ((COLORREF)0x1595EE, canvas.Pixel(40, 0));
    // The last row stops short of the end colour. Over 32 rows blue climbs from 0x5B (91) towards
    // 0xDC (220) by about 4 a row, which the tolerance of 6 allows for.
    const COLORREF crHotBottom = canvas.Pixel(10, 31);
    EXPECT_NEAR(0xDC, GetBValue(crHotBottom), 6);
    EXPECT_NEAR(0xFF, GetGValue(crHotBottom), 6);
    EXPECT_NEAR(0xFF, GetRValue(crHotBottom), 6);

    CThemeManager low(&painter, nullptr, false);
    // Drawn over the gradients on the same canvas; the counts of 32 * 32 show that each square is
    // one flat colour with nothing of the gradient left.
    low.DrawHotGradient(canvas.DC(), CRect(0, 0, 32, 32));
    low.DrawPressedGradient(canvas.DC(), CRect(32, 0, 64, 32));
    EXPECT_EQ(32 * 32, canvas.CountColor(CRect(0, 0, 32, 32), ::GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(32 * 32, canvas.CountColor(CRect(32, 0, 64, 32), ::GetSysColor(COLOR_BTNSHADOW)));
}

// ---- The classic painter ---------------------------------------------------------------------------

const COLORREF kGlyphColor = RGB(0, 0, 128);   // the chevrons of the glyph bitmap
// A loud colour that the painter is not expected to use, so a pixel that still has it was not
// drawn on.
const COLORREF kCanvas = RGB(250, 0, 250);

// One row of the header test. A pressed header is also hot, so the pressed row sets both flags.
struct HeaderState
{
    const char* pszName;
    bool bCollapsed, bHot, bPressed, bHeaderOnly;
};

class ClassicPainterTest : public testing::Test
{
protected:
    // The framework builds a new fixture for each test, so no test sees fonts or other state from
    // another one's painter.
    CClassicPainter m_painter;
};

TEST_F(ClassicPainterTest, DrawsGroupHeadersInEachState)
{
    const COLORREF crFace = GetThemeFaceColor();
    // clang-format off
    const HeaderState states[] = {
        { "Expanded",       false, false, false, false },
        { "Collapsed",      true,  false, false, false },
        { "Hot",            false, true,  false, false },
        { "Pressed",        false, true,  true,  false },
        { "HeaderOnly",     false, false, false, true },
    };
    // clang-format on
    for (const HeaderState& s : states)
    {
        // A new canvas for each state, so that a body drawn for one cannot hide that the next has
        // none.
        CPaintCanvas canvas(200, 60, kCanvas);
        // The header takes the upper 24 rows, 0 to 23, and the rest is the body, which is sampled
        // at row 40.
        const CRect group(0, 0, 200, 60);
        m_painter.DrawGroupHeader(canvas.Handle(), &group, "Backup Tasks", s.bCollapsed, s.bHot, s.bPressed,
                                  s.bHeaderOnly);
        canvas.SavePng(std::string("ClassicGroupHeader") + s.pszName);
        EXPECT_EQ(crFace, canvas.Pixel(100, 2)) << s.pszName;
        EXPECT_EQ(crFace, canvas.Pixel(199, 23)) << s.pszName << ": square at the bottom";
        EXPECT_EQ(kCanvas, canvas.Pixel(0, 0)) << s.pszName << ": rounded at the top";
        EXPECT_GT(canvas.CountColor(CRect(5, 0, 120, 24), ::GetSysColor(COLOR_WINDOWTEXT)), 20) << s.pszName;
        // Glyph centred at (right - 12, 12): down chevrons for a collapsed group.
        EXPECT_GT(canvas.CountColor(CRect(180, 4, 196, 20), kGlyphColor), 10) << s.pszName;
        // The body appears only for an open group that is not limited to its header. Its frame is
        // checked at x = 0 and its inside at x = 100; otherwise the canvas colour must show
        // through at both.
        const bool bBody = !s.bCollapsed && !s.bHeaderOnly;
        EXPECT_EQ(bBody ? ::GetSysColor(COLOR_BTNFACE) : kCanvas, canvas.Pixel(0, 40)) << s.pszName;
        EXPECT_EQ(bBody ? ::GetSysColor(COLOR_WINDOW) : kCanvas, canvas.Pixel(100, 40)) << s.pszName;
        // The box around the glyph (18 x 18 around (188, 12)): raised while hot, sunken inside while
        // pressed; its inner top line is at y = 4.
        const COLORREF crBoxInner = canvas.Pixel(185, 4);
        // Without the hot state there is no box, so the place of its line has the plain header
        // colour.
        if (!s.bHot)
            EXPECT_EQ(crFace, crBoxInner) << s.pszName;
        else
            EXPECT_EQ(::GetSysColor(s.bPressed ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT), crBoxInner) << s.pszName;
    }
}

TEST_F(ClassicPainterTest, GlyphPointsDownForACollapsedGroup)
{
    CPaintCanvas expanded(40, 24, kCanvas), collapsed(40, 24, kCanvas);
    // The caption is empty, so no text can touch the sampled pixels. In a bar 40 wide the glyph is
    // centred at x = 40 - 12 = 28, hence the tip beside the centre and the arm further left.
    m_painter.DrawCaption(expanded.Handle(), CRect(0, 0, 40, 24), "", false, false, false);
    m_painter.DrawCaption(collapsed.Handle(), CRect(0, 0, 40, 24), "", true, false, false);
    // The first row of the upper chevron: its tip (up) or its arms (down).
    EXPECT_EQ(kGlyphColor, expanded.Pixel(27, 8)) << "collapse glyph: tip at the top centre";
    EXPECT_EQ(kGlyphColor, collapsed.Pixel(24, 8)) << "expand glyph: arms at the top";
}

TEST_F(ClassicPainterTest, CaptionFillsItsWholeRectangle)
{
    CPaintCanvas canvas(200, 30, kCanvas);
    // The bar starts at row 3 and is 24 rows high, so its glyph is centred at row 15, three rows
    // lower than in the header test. Unlike a group header, its top corner is filled, and row 2
    // above it stays untouched.
    m_painter.DrawCaption(canvas.Handle(), CRect(0, 3, 200, 27), "Log", false, true, false);
    canvas.SavePng("ClassicCaptionHot");
    EXPECT_EQ(GetThemeFaceColor(), canvas.Pixel(0, 3));
    EXPECT_EQ(GetThemeFaceColor(), canvas.Pixel(199, 26));
    EXPECT_EQ(kCanvas, canvas.Pixel(0, 2));
    EXPECT_GT(canvas.CountColor(CRect(180, 7, 196, 23), kGlyphColor), 10);
}

TEST_F(ClassicPainterTest, FontsByKindWithTheCaptionSmallerThanTheStockFont)
{
    // The font kinds are the numbers from 0 to kFontDisabledLink, used here as indexes. A number
    // on either side of that range gives a null font.
    HFONT hFonts[kFontDisabledLink + 1];
    for (int nKind = 0; nKind <= kFontDisabledLink; ++nKind)
    {
        hFonts[nKind] = m_painter.GetFont(nullptr, nKind);
        EXPECT_NE(nullptr, hFonts[nKind]) << nKind;
    }
    EXPECT_EQ(hFonts[kFontLink], hFonts[kFontDisabledLink]) << "a disabled link differs by its colour alone";
    EXPECT_EQ(nullptr, m_painter.GetFont(nullptr, kFontDisabledLink + 1));
    EXPECT_EQ(nullptr, m_painter.GetFont(nullptr, -1));
    LOGFONTA stock = {}, hot = {}, bold = {}, caption = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(stock), &stock);
    ::GetObjectA(hFonts[kFontHotLink], sizeof(hot), &hot);
    ::GetObjectA(hFonts[kFontBold], sizeof(bold), &bold);
    m_painter.GetCaptionFont().GetLogFont(&caption);
    EXPECT_TRUE(hot.lfUnderline);
    EXPECT_EQ(FW_BOLD, bold.lfWeight);
    // A negative lfHeight is a character height, so adding 2 makes the font smaller: -11 would
    // become -9.
    EXPECT_EQ(stock.lfHeight + 2, caption.lfHeight);
    // For a positive height, adding 2 would mean a larger font, so the comparison is made only for
    // the negative form.
    if (stock.lfHeight < 0)
    {
        EXPECT_LT(-caption.lfHeight, -stock.lfHeight);
    }
}

TEST_F(ClassicPainterTest, ItemTextColourFollowsTheFontKind)
{
    struct TextCase
    {
        int nKind;
        int nSysColor;
    };
    for (const TextCase& c : {TextCase{kFontLink, COLOR_WINDOWTEXT}, TextCase{kFontHotLink, COLOR_HOTLIGHT},
                              TextCase{kFontText, COLOR_WINDOWTEXT}, TextCase{kFontBold, COLOR_WINDOWTEXT},
                              TextCase{kFontDisabledLink, COLOR_GRAYTEXT}})
    {
        CPaintCanvas canvas(120, 20, kCanvas);
        CRect rect(2, 2, 118, 18);
        m_painter.DrawItemText(canvas.Handle(), &rect, "Backup now", c.nKind, DT_SINGLELINE | DT_VCENTER);
        canvas.SavePng("ClassicItemText" + std::to_string(c.nKind));
        // Only pixels of the exact colour count, not the blended edges of smoothed letters, so the
        // limit is well below the ink of the whole text.
        EXPECT_GT(canvas.CountColor(CRect(0, 0, 120, 20), ::GetSysColor(c.nSysColor)), 10) << c.nKind;
        EXPECT_EQ(kCanvas, canvas.Pixel(0, 0)) << "transparent background";
    }
}

// The ways the painter draws a text of the engine's (a folder, host or file name).
void DrawInPlace(IPanelPainter& painter, int nPlace, HDC hdc, const char* pszText)
{
    CRect rect(2, 2, 298, 22);
    switch (nPlace)
    {
    case 0: painter.DrawCaption(hdc, CRect(0, 0, 300, 24), pszText, false, false, false); break;
    // Draws the header only, without a body, so the result can be measured in the same 24 rows as
    // a caption.
    case 1: painter.DrawGroupHeader(hdc, CRect(0, 0, 300, 24), pszText, false, false, false, true); break;
    case 2: painter.DrawItemText(hdc, &rect, pszText, kFontText, DT_SINGLELINE); break;
    // Passes no format flags at all, so the ampersand must survive without help from the caller.
    default: painter.DrawItemText(hdc, &rect, pszText, kFontBold, 0); break;
    }
}

// "A&B" is three characters, not "AB" with a mnemonic.
TEST_F(ClassicPainterTest, AmpersandsInTextsAndCaptionsAreDrawnAsCharacters)
{
    const COLORREF crText = ::GetSysColor(COLOR_WINDOWTEXT);
    // If the ampersand were taken as a mnemonic mark, it would vanish and both texts would be
    // equally wide. Drawn as a character, it makes the first text wider, and the 3 extra pixels
    // rule out a chance difference.
    for (int nPlace = 0; nPlace < 4; ++nPlace)
    {
        CPaintCanvas withAmpersand(300, 24, kCanvas), without(300, 24, kCanvas);
        DrawInPlace(m_painter, nPlace, withAmpersand.Handle(), "dest &co");
        DrawInPlace(m_painter, nPlace, without.Handle(), "dest co");
        withAmpersand.SavePng("ClassicAmpersand" + std::to_string(nPlace));
        // Stops at 270, left of the glyph around x = 300 - 12 = 288, so just the text is measured.
        const CRect rcText(0, 0, 270, 24);
        EXPECT_GT(withAmpersand.InkWidth(rcText, crText), without.InkWidth(rcText, crText) + 3) << nPlace;
    }
}

// A long caption ends before the glyph, which stays whole at the right.
TEST_F(ClassicPainterTest, ALongCaptionStopsBeforeItsGlyph)
{
    CPaintCanvas canvas(200, 24, kCanvas);
    m_painter.DrawCaption(canvas.Handle(), CRect(0, 0, 200, 24),
                          "Log: Backing up... [C:\\Users\\Someone\\Documents\\A rather long folder name]", false, false,
                          false);
    canvas.SavePng("ClassicCaptionLong");
    EXPECT_GT(canvas.CountColor(CRect(0, 0, 176, 24), ::GetSysColor(COLOR_WINDOWTEXT)), 20);
    // The text has to end 24 pixels before the right edge, at 200 - 24 = 176. The glyph, centred
    // at x = 188, lies wholly in the strip after that.
    EXPECT_EQ(0, canvas.CountColor(CRect(176, 0, 200, 24), ::GetSysColor(COLOR_WINDOWTEXT)));
    EXPECT_GT(canvas.CountColor(CRect(180, 4, 196, 20), kGlyphColor), 10);
}

// A caption too long for its bar ends in "..." before the glyph, not in a letter cut through: the
// ink in the last columns of the text lies on the baseline's row or two, as dots do.
TEST_F(ClassicPainterTest, ALongCaptionEndsInAnEllipsis)
{
    CPaintCanvas canvas(200, 24, kCanvas);
    m_painter.DrawCaption(canvas.Handle(), CRect(0, 0, 200, 24),
                          "Log: Restoring... [Unzipping file: C:\\Users\\Someone\\Documents\\new big & new.bin]", false,
                          false, false);
    canvas.SavePng("ClassicCaptionEllipsis");
    const COLORREF crText = ::GetSysColor(COLOR_WINDOWTEXT);
    int xLast = -1;
    // The columns are visited from left to right, so the last match leaves xLast at the rightmost
    // column with ink.
    for (int x = 0; x < 176; ++x)
        for (int y = 0; y < 24; ++y)
            if (canvas.Pixel(x, y) == crText)
                xLast = x;
    // Shows that the text really fills the bar, and keeps the start of the next loop, xLast - 7,
    // from going below 0.
    ASSERT_GT(xLast, 100);
    // Starts with top below bottom, so the first inked pixel sets both. There is at least one,
    // because column xLast has ink.
    int nTop = 24, nBottom = -1;
    for (int x = xLast - 7; x <= xLast; ++x)
        for (int y = 0; y < 24; ++y)
            if (canvas.Pixel(x, y) == crText)
            {
                nTop = std::min(nTop, y);
                nBottom = std::max(nBottom, y);
            }
    // A difference of 2 allows three rows, enough for dots; a letter at the end would reach higher
    // and fail.
    EXPECT_LE(nBottom - nTop, 2) << "ink on the rows " << nTop << " to " << nBottom << " ending at x " << xLast;
}

TEST_F(ClassicPainterTest, BackgroundsAreFlat)
{
    // Four squares of 10 x 10, one for each fill, so a count of 100 means that the whole square
    // has one colour.
    CPaintCanvas canvas(40, 10, kCanvas);
    m_painter.DrawPanelBackground(canvas.Handle(), CRect(0, 0, 10, 10));
    m_painter.FillBarGradient(canvas.DC(), CRect(10, 0, 20, 10));
    m_painter.FillVertGradient(canvas.DC(), CRect(20, 0, 30, 10));
    m_painter.FillGutterGradient(canvas.DC(), CRect(30, 0, 40, 10));
    EXPECT_EQ(100, canvas.CountColor(CRect(0, 0, 10, 10), ::GetSysColor(COLOR_WINDOW)));
    EXPECT_EQ(100, canvas.CountColor(CRect(10, 0, 20, 10), GetThemeFaceColor()));
    EXPECT_EQ(100, canvas.CountColor(CRect(20, 0, 30, 10), GetThemeFaceColor()));
    EXPECT_EQ(100, canvas.CountColor(CRect(30, 0, 40, 10), AdjustColorHLS(::GetSysColor(COLOR_BTNFACE), 20, 0)));
    EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), m_painter.GetBaseBkColor());
    EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), m_painter.GetBaseFaceColor());
}

TEST(ProgramThemeManager, UsesTheClassicPainterWithoutAnExplorerBarStyle)
{
    // Wine's light style has no "EXPLORERBAR" class.
    EXPECT_FALSE(GetThemePainter()->IsThemed());
    // The expected colour follows the display's depth as the palette does: adjusted in high
    // colour, the plain system colour otherwise.
    EXPECT_EQ(IsHighColorDisplay() ? AdjustColorHLS(::GetSysColor(COLOR_BTNFACE), 75, -25)
                                   : ::GetSysColor(COLOR_BTNFACE),
              GetThemeFaceColor());
    // Makes sure that the adjusted colour was the one compared above, and not the plain fallback.
    EXPECT_TRUE(IsHighColorDisplay());
}
}
