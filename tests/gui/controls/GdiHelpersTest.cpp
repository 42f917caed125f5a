// Colour tints, off-screen drawing and scoped GDI selections, checked on the pixels of DIB
// sections.
#include "PaintCanvas.h"
#include "gui/controls/ColorHLS.h"
#include "gui/controls/GdiSelectors.h"
#include "gui/controls/MemoryDC.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// These tests check colour conversion and tinting by value, and off-screen drawing and scoped GDI
// selections by the state and pixels of a canvas. The colour tests run tables of inputs with exact
// expected bytes, since the conversions drop fractions. The drawing tests open an inner scope
// around the object under test, because its destructor does the work that is checked: copying the
// buffer back or restoring the earlier selection. The last test captures a piece of the screen and
// checks only the bitmap's size.
struct HlsCase
{
    COLORREF crColor;
    BYTE nHue, nLight, nSat;
};

// Each byte is a share of 255 with the fraction dropped. A hue of 120 degrees gives 120 / 360 *
// 255 = 85 and 60 degrees gives 42.5, kept as 42; a lightness of one half gives 127.5, kept as
// 127.
TEST(ColorHLS, ConvertsToPackedHlsWithTruncatedBytes)
{
    // clang-format off
    const HlsCase cases[] = {
        { RGB(255, 0, 0),     255, 127, 255 },   // pure red: 360 degrees stays 360
        { RGB(0, 255, 0),      85, 127, 255 },
        { RGB(0, 0, 255),     170, 127, 255 },
        { RGB(0, 0, 0),         0,   0,   0 },
        { RGB(255, 255, 255),   0, 255,   0 },
        { RGB(192, 192, 192),   0, 192,   0 },
        { RGB(255, 255, 0),    42, 127, 255 },   // red and green tie: green wins
        { RGB(0, 255, 255),   127, 127, 255 },   // green and blue tie: blue wins
    };
    // clang-format on
    for (const HlsCase& c : cases)
    {
        // The hue is in the lowest byte, then lightness, then saturation; the top byte stays 0.
        const DWORD dwHLS = RGBtoHLS(c.crColor);
        EXPECT_EQ(c.nHue, LOBYTE(dwHLS)) << std::hex << c.crColor;
        EXPECT_EQ(c.nLight, LOBYTE(dwHLS >> 8)) << std::hex << c.crColor;
        EXPECT_EQ(c.nSat, LOBYTE(dwHLS >> 16)) << std::hex << c.crColor;
        EXPECT_EQ(0, (int)(dwHLS >> 24));
    }
}

TEST(ColorHLS, ConvertsBackWithGreysTakenAsTheLightnessByte)
{
    // The lightness byte 0x4D is 77, and it becomes all three channels.
    EXPECT_EQ(RGB(77, 77, 77), HLStoRGB(0x00004D2A));   // saturation 0: hue ignored
    // Red's lightness was cut from 127.5 to 127, so the strongest channel comes back as 2 * 127 =
    // 254.
    EXPECT_EQ(RGB(254, 0, 0), HLStoRGB(RGBtoHLS(RGB(255, 0, 0))));
    // At 30 degrees the channel is halfway up the 60-degree ramp from 0 to 1, so 127.5 is cut to
    // 127.
    EXPECT_EQ(127, HueToChannel(0.0f, 1.0f, 30.0f));
    // 480 degrees wraps round to 120, where the channel is at its upper value.
    EXPECT_EQ(255, HueToChannel(0.0f, 1.0f, 480.0f));
    EXPECT_EQ(0, HueToChannel(0.0f, 1.0f, -60.0f));   // 300 degrees: m1
}

struct TintCase
{
    COLORREF crColor;
    int nLight, nSat;
    COLORREF crExpected;
};

// A positive percentage adds that share of the distance to 255, a negative one removes that share
// of the value. So 192 at 20 gives 192 + 63 * 0.2 = 204.6, kept as 204, and 255 at -30 gives
// 178.5, kept as 178.
TEST(ColorHLS, AdjustsLightnessAndSaturationByPercent)
{
    // clang-format off
    const TintCase cases[] = {
        { RGB(0, 0, 0),          50,   0, RGB(127, 127, 127) },
        { RGB(255, 255, 255),   -30,   0, RGB(178, 178, 178) },
        { RGB(192, 192, 192),    20,   0, RGB(204, 204, 204) },
        { RGB(192, 192, 192),    75,   0, RGB(239, 239, 239) },
        { RGB(255, 0, 0),         0,   0, RGB(254, 0, 0) },     // one step lost there and back
        { RGB(128, 128, 128),    50,   0, RGB(191, 191, 191) },
    };
    // clang-format on
    for (const TintCase& c : cases)
        EXPECT_EQ(c.crExpected, AdjustColorHLS(c.crColor, c.nLight, c.nSat))
            << std::hex << c.crColor << " " << std::dec << c.nLight << "/" << c.nSat;
    // The hue stays: a darker red is still a red.
    const COLORREF crDark = AdjustColorHLS(RGB(200, 40, 40), -50, 0);
    // Halving the lightness gives roughly 100, 20, 20, a ratio of five; asking for three leaves
    // room for truncation.
    EXPECT_GT(GetRValue(crDark), 3 * GetGValue(crDark));
    // Green and blue start equal, so only rounding may part them, by one step at most.
    EXPECT_LE(std::abs(GetGValue(crDark) - GetBValue(crDark)), 1);
}

TEST(MemoryDC, CopiesOnlyItsRectangleBackInTargetCoordinates)
{
    CPaintCanvas canvas(40, 30, RGB(255, 255, 255));
    {
        CRect rect(10, 5, 30, 20);
        // The copy to the canvas is made when memDC is destroyed at the end of this scope, so the
        // final pixels are read after it.
        CMemoryDC memDC(canvas.Handle(), &rect);
        // The fill covers the whole canvas on purpose: only the rectangle given to memDC may limit
        // what arrives.
        CRect all(0, 0, 40, 30);
        memDC.FillSolidRect(&all, RGB(200, 0, 0));
        EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(15, 10)) << "nothing reaches the target before the copy";
    }
    EXPECT_EQ(RGB(200, 0, 0), canvas.Pixel(10, 5));
    // Right and bottom are exclusive, so 29,19 is the last pixel copied and column 30 and row 20
    // stay white.
    EXPECT_EQ(RGB(200, 0, 0), canvas.Pixel(29, 19));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(9, 5));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(30, 19));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(15, 4));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(15, 20));
}

TEST(MemoryDC, BuffersTheClipBoxForAnEmptyRectangle)
{
    CPaintCanvas canvas(20, 20, RGB(255, 255, 255));
    CRect clip(4, 4, 12, 12);
    canvas.DC()->IntersectClipRect(&clip);
    {
        CRect empty;
        CMemoryDC memDC(canvas.Handle(), &empty);
        CRect all(0, 0, 20, 20);
        memDC.FillSolidRect(&all, RGB(0, 0, 200));
    }
    // Lifted only after the inner scope has copied its buffer back.
    canvas.DC()->SelectClipRgn(nullptr);
    EXPECT_EQ(RGB(0, 0, 200), canvas.Pixel(4, 4));
    // The clip box ends before 12, which makes 11,11 its last pixel and 12,12 the first one left
    // white.
    EXPECT_EQ(RGB(0, 0, 200), canvas.Pixel(11, 11));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(12, 12));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(3, 3));
}

TEST(GdiSelectors, PutBackWhatWasSelectedInReverseOrder)
{
    CPaintCanvas canvas(30, 30);
    HDC hDC = canvas.Handle();
    HGDIOBJ hPen = ::GetCurrentObject(hDC, OBJ_PEN);
    HGDIOBJ hBrush = ::GetCurrentObject(hDC, OBJ_BRUSH);
    HGDIOBJ hFont = ::GetCurrentObject(hDC, OBJ_FONT);
    ::SetTextColor(hDC, RGB(1, 2, 3));
    {
        // The three selectors are destroyed in reverse order of declaration: font, brush, pen.
        CPenSelector pen(hDC, RGB(255, 0, 0));
        CBrushSelector brush(hDC, RGB(0, 255, 0));
        CFontSelector font(hDC, DEFAULT_GUI_FONT, RGB(9, 9, 9));
        EXPECT_EQ(::GetStockObject(DEFAULT_GUI_FONT), ::GetCurrentObject(hDC, OBJ_FONT));
        EXPECT_EQ(RGB(9, 9, 9), ::GetTextColor(hDC));
        // A second colour change must not replace the saved colour: 1,2,3 has to come back at the
        // end, not 9,9,9.
        font.SetTextColor(RGB(7, 7, 7));
        ::Rectangle(hDC, 2, 2, 12, 12);
        // The pen is exchanged while the selector lives, so the second rectangle gets a blue frame
        // and the first keeps its red one.
        pen.SetColor(RGB(0, 0, 255));
        ::Rectangle(hDC, 14, 2, 24, 12);
    }
    EXPECT_EQ(RGB(255, 0, 0), canvas.Pixel(2, 2));
    EXPECT_EQ(RGB(0, 255, 0), canvas.Pixel(6, 6));
    EXPECT_EQ(RGB(0, 0, 255), canvas.Pixel(14, 2));
    EXPECT_EQ(hPen, ::GetCurrentObject(hDC, OBJ_PEN));
    EXPECT_EQ(hBrush, ::GetCurrentObject(hDC, OBJ_BRUSH));
    EXPECT_EQ(hFont, ::GetCurrentObject(hDC, OBJ_FONT));
    EXPECT_EQ(RGB(1, 2, 3), ::GetTextColor(hDC)) << "the colour from before the first change";
}

TEST(GdiSelectors, NullBrushFramesWithoutFilling)
{
    CPaintCanvas canvas(20, 20, RGB(255, 255, 255));
    {
        CPenSelector pen(canvas.Handle(), RGB(0, 0, 0));
        CBrushSelector brush(canvas.Handle(), CBrushSelector::kNullBrushColor);
        canvas.DC()->Rectangle(2, 2, 18, 18);
    }
    // 2,10 lies on the left edge of the frame and 10,10 in its middle.
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(2, 10));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(10, 10));
}

TEST(GdiSelectors, MenuFontSelectorSelectsAndDeletesItsOwnFont)
{
    CPaintCanvas canvas(10, 10);
    HGDIOBJ hBefore = ::GetCurrentObject(canvas.Handle(), OBJ_FONT);
    HFONT hMenuFont = nullptr;
    {
        CFontSelector font(canvas.Handle());
        // The handle is kept past the scope, to ask GDI afterwards whether the object still
        // exists.
        hMenuFont = (HFONT)::GetCurrentObject(canvas.Handle(), OBJ_FONT);
        EXPECT_NE(hBefore, hMenuFont);
        NONCLIENTMETRICSA metrics = {};
        // SystemParametersInfo goes by cbSize, so it is set before the call and matches the size
        // passed as argument.
        metrics.cbSize = 340;
        ASSERT_TRUE(::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &metrics, 0));
        LOGFONTA logFont = {};
        ASSERT_TRUE(::GetObjectA(hMenuFont, sizeof(logFont), &logFont));
        EXPECT_STREQ(metrics.lfMenuFont.lfFaceName, logFont.lfFaceName);
        EXPECT_EQ(metrics.lfMenuFont.lfHeight, logFont.lfHeight);
    }
    EXPECT_EQ(hBefore, ::GetCurrentObject(canvas.Handle(), OBJ_FONT));
    // GetObjectType returns 0 for a handle that is no longer a GDI object.
    EXPECT_EQ(0u, ::GetObjectType(hMenuFont)) << "the menu font was deleted";
    EXPECT_NE(0u, ::GetObjectType(::GetStockObject(DEFAULT_GUI_FONT)));
}

int FontWeight(HDC hDC)
{
    LOGFONTA logFont = {};
    ::GetObjectA(::GetCurrentObject(hDC, OBJ_FONT), sizeof(logFont), &logFont);
    return logFont.lfWeight;
}

TEST(GdiSelectors, BoldSelectorMakesAVariantOnlyWhenTheWeightDiffers)
{
    CPaintCanvas canvas(10, 10);
    HDC hDC = canvas.Handle();
    CFont normal;
    LOGFONTA logFont = {};
    logFont.lfHeight = -11;
    logFont.lfWeight = FW_NORMAL;
    lstrcpyA(logFont.lfFaceName, "Tahoma");
    normal.CreateFromLogFont(&logFont);
    // Declared after normal, so it is destroyed first and the font is out of the device context
    // before it is deleted.
    CGdiSelection selectNormal(hDC, normal);
    {
        CBoldFontSelector bold(hDC, TRUE);
        EXPECT_EQ(FW_BOLD, FontWeight(hDC));
        HGDIOBJ hBold = ::GetCurrentObject(hDC, OBJ_FONT);
        {
            CBoldFontSelector again(hDC, TRUE);
            EXPECT_EQ(hBold, ::GetCurrentObject(hDC, OBJ_FONT)) << "already bold: nothing selected";
        }
        EXPECT_EQ(hBold, ::GetCurrentObject(hDC, OBJ_FONT)) << "and nothing restored";
        {
            // The selected font is bold here, so asking for normal weight makes a variant in the
            // other direction.
            CBoldFontSelector plain(hDC, FALSE);
            EXPECT_EQ(FW_NORMAL, FontWeight(hDC));
        }
        EXPECT_EQ(hBold, ::GetCurrentObject(hDC, OBJ_FONT));
    }
    EXPECT_EQ((HGDIOBJ)normal, ::GetCurrentObject(hDC, OBJ_FONT));
}

TEST(ScreenCapture, CopiesAScreenRectangleIntoABitmapOfItsSize)
{
    CRect rect(0, 0, 24, 16);
    // The caller owns the bitmap and deletes it. What the screen shows is unknown, so no pixels
    // are compared.
    HBITMAP hBitmap = CaptureScreenRect(&rect);
    ASSERT_NE(nullptr, hBitmap);
    BITMAP info = {};
    ASSERT_TRUE(::GetObjectA(hBitmap, sizeof(info), &info));
    EXPECT_EQ(24, info.bmWidth);
    EXPECT_EQ(16, info.bmHeight);
    ::DeleteObject(hBitmap);
}
}
