// Windows version codes, and alpha bitmaps loaded into image lists on each side of Windows XP:
// composed over their background before XP, blended by the list from XP on.
#include "gui/controls/BitmapImageList.h"
#include "ControlsTestSupport.h"
#include "PaintCanvas.h"

#include <gtest/gtest.h>

namespace
{
// Builds the answer a given Windows would return, so both numberings can be checked for systems
// the test does not run on.
OSVERSIONINFOA Version(DWORD dwPlatform, DWORD dwMajor, DWORD dwMinor)
{
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwPlatformId = dwPlatform;
    info.dwMajorVersion = dwMajor;
    info.dwMinorVersion = dwMinor;
    return info;
}

// One Windows version with its number in each of the two schemes: dwOSCode sets the high bit
// 0x8000 for NT systems, nWindowsVersion is a small plain number.
struct VersionCase
{
    const char* pszName;
    DWORD dwPlatform, dwMajor, dwMinor;
    DWORD dwOSCode;
    int nWindowsVersion;
};

// Neither number can be worked out from the other: Server 2003 and NT 3.51 are both 5 in the plain
// scheme but 0x8005 and 0x8001 as codes, while 2000 and NT 5.3 share the code 0x8003 and differ as
// 7 and 5.
TEST(WindowsVersion, NumbersEachVersionInBothWays)
{
    // clang-format off
    const VersionCase cases[] = {
        { "Win32s",       VER_PLATFORM_WIN32s,        3, 10, 0,      1 },
        { "Windows 95",   VER_PLATFORM_WIN32_WINDOWS, 4,  0, 1,      2 },
        { "Windows 98",   VER_PLATFORM_WIN32_WINDOWS, 4, 10, 2,      3 },
        { "Windows ME",   VER_PLATFORM_WIN32_WINDOWS, 4, 90, 3,      4 },
        { "NT 3.51",      VER_PLATFORM_WIN32_NT,      3, 51, 0x8001, 5 },
        { "NT 4",         VER_PLATFORM_WIN32_NT,      4,  0, 0x8002, 6 },
        { "2000",         VER_PLATFORM_WIN32_NT,      5,  0, 0x8003, 7 },
        { "XP",           VER_PLATFORM_WIN32_NT,      5,  1, 0x8004, 8 },
        { "Server 2003",  VER_PLATFORM_WIN32_NT,      5,  2, 0x8005, 5 },
        { "NT 5.3",       VER_PLATFORM_WIN32_NT,      5,  3, 0x8003, 5 },
        { "Vista",        VER_PLATFORM_WIN32_NT,      6,  0, 0x8000, 5 },
        { "7",            VER_PLATFORM_WIN32_NT,      6,  1, 0x8000, 5 },
        { "10",           VER_PLATFORM_WIN32_NT,     10,  0, 0x8000, 5 },
    };
    // clang-format on
    for (const VersionCase& c : cases)
    {
        const OSVERSIONINFOA info = Version(c.dwPlatform, c.dwMajor, c.dwMinor);
        EXPECT_EQ(c.dwOSCode, OSVersionCodeOf(info)) << c.pszName;
        EXPECT_EQ(c.nWindowsVersion, WindowsVersionOf(info)) << c.pszName;
    }
    EXPECT_EQ(0u, OSVersionCodeOf(Version(VER_PLATFORM_WIN32s, 3, 10))) << "no NT and no 9x: 0";
}

// Wine, like every Windows since Vista, says NT 6 or later: the code 0x8000 and the version 5 of
// that row of the table above, which is not "XP or later" in this numbering.
TEST(WindowsVersion, ProgramCodesComeFromTheSystemsOwnAnswer)
{
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    // Asks Windows directly first. The fixed values below hold for NT 6 and later, so on another
    // system the ASSERTs end the test here with the version in the message.
    ASSERT_TRUE(::GetVersionExA(&info));
    ASSERT_EQ((DWORD)VER_PLATFORM_WIN32_NT, info.dwPlatformId);
    ASSERT_GE(info.dwMajorVersion, 6u) << "the system says " << info.dwMajorVersion << "." << info.dwMinorVersion;
    EXPECT_EQ(0x8000u, GetOSVersionCode());
    EXPECT_EQ(5, GetWindowsVersion());
    EXPECT_FALSE(IsWindowsXPOrLater());
}

struct FlagsCase
{
    DWORD dwOSCode;
    // Colour depth of the display in bits per pixel; -1 stands for a depth that could not be found
    // out.
    int nBitsPixel;
    UINT nFlags;
};

// For the codes 0x8004 and 0x8005 the depth has no influence and there is no mask. In the other
// rows 24 bits and more give 32-bit lists, 16 and less give 16-bit lists, both masked; an unknown
// depth gives 32 bits without a mask. The code 0x8000 falls on the masked side.
TEST(ImageListColorFlags, FollowTheVersionAndBeforeXPTheColourDepth)
{
    // clang-format off
    const FlagsCase cases[] = {
        { 0x8004, 32, ILC_COLOR32 },             { 0x8004, 16, ILC_COLOR32 },
        { 0x8005,  8, ILC_COLOR32 },
        { 0x8003, 32, ILC_COLOR32 | ILC_MASK },  { 0x8003, 24, ILC_COLOR32 | ILC_MASK },
        { 0x8003, 16, ILC_COLOR16 | ILC_MASK },  { 0x8003,  8, ILC_COLOR16 | ILC_MASK },
        { 2,      32, ILC_COLOR32 | ILC_MASK },  { 0x8000, 16, ILC_COLOR16 | ILC_MASK },
        { 0x8003, -1, ILC_COLOR32 },             // the display could not be asked
    };
    // clang-format on
    for (const FlagsCase& c : cases)
        EXPECT_EQ(c.nFlags, ImageListColorFlagsFor(c.dwOSCode, c.nBitsPixel))
            << std::hex << c.dwOSCode << " " << c.nBitsPixel;
    {
        // The block ends the life of this injected version before the next one is made, so the two
        // never overlap.
        CInjectedOSVersion xp(0x8004);
        EXPECT_EQ((UINT)ILC_COLOR32, GetImageListColorFlags());
    }
    CInjectedOSVersion win2000(0x8003);
    // Unlike the table above, this call finds the depth itself, so the expected value depends on
    // the display the tests run on.
    EXPECT_EQ((UINT)(ILC_COLOR32 | ILC_MASK), GetImageListColorFlags()) << "the test display has 32 bits per pixel";
}

class AlphaBitmapTest : public testing::Test
{
protected:
    // A failed ASSERT in SetUp makes googletest skip the test body, so no test goes on to look for
    // a probe bitmap that is not there.
    void SetUp() override { ASSERT_TRUE(m_resources.IsLoaded()); }

    CControlsTestResources m_resources;
};

// Pixels of a bitmap as 0xAARRGGBB, top row first.
DWORD BitmapPixel(HBITMAP hBitmap, int x, int y)
{
    // Windows fills in the bits pointer for DIB sections alone. Any other bitmap, or a null
    // handle, ends in the marker value below, which matches no pixel expected in this file.
    DIBSECTION section = {};
    if (!::GetObjectA(hBitmap, sizeof(section), &section) || !section.dsBm.bmBits)
        return 0xDEADBEEF;
    // A positive height means the rows are stored bottom up: in a bitmap 8 high, y = 1 is stored
    // row 6. With a negative height the stored row is y itself.
    const int nHeight = section.dsBmih.biHeight;
    const int nRow = nHeight > 0 ? nHeight - 1 - y : y;
    // Stepping by the width is right for 32 bits per pixel, where rows have no padding.
    return static_cast<const DWORD*>(section.dsBm.bmBits)[nRow * section.dsBm.bmWidth + x];
}

TEST_F(AlphaBitmapTest, BeforeXPComposesStraightAlphaOverTheBackground)
{
    CInjectedOSVersion win2000(0x8003);
    HBITMAP hBitmap = LoadAlphaBitmap(IDB_ALPHA_PROBE, RGB(216, 216, 216));
    ASSERT_NE(nullptr, hBitmap);
    // 216 + (255 - 216) * 128 / 255 = 216 + 19 = 235, which is 0xEB in each channel.
    EXPECT_EQ(0x00EBEBEBu, BitmapPixel(hBitmap, 1, 1)) << "white at 128 over 216: 235, alpha cleared";
    // Here the rounding shows: 216 - 216 * 128 / 255 = 216 - 108 = 108. Weighing the background
    // alone, 216 * 127 / 255, would be cut down to 107 and fail.
    EXPECT_EQ(0x006C6C6Cu, BitmapPixel(hBitmap, 5, 1)) << "black at 128 over 216: 108";
    EXPECT_EQ(0x00D8D8D8u, BitmapPixel(hBitmap, 9, 1)) << "alpha 0: exactly the background";
    EXPECT_EQ(0x000000FFu, BitmapPixel(hBitmap, 13, 1)) << "alpha 255 keeps its colour";
    EXPECT_EQ(0x0000A000u, BitmapPixel(hBitmap, 2, 6)) << "the resource's row order is kept";
    ::DeleteObject(hBitmap);
}

TEST_F(AlphaBitmapTest, FromXPOnKeepsTheAlphaInThePixels)
{
    CInjectedOSVersion xp(0x8004);
    HBITMAP hBitmap = LoadAlphaBitmap(IDB_ALPHA_PROBE, RGB(216, 216, 216));
    ASSERT_NE(nullptr, hBitmap);
    // The top byte is the alpha: 0x80 is the 128 that the test above sees already mixed into the
    // colour.
    EXPECT_EQ(0x80u, BitmapPixel(hBitmap, 1, 1) >> 24);
    EXPECT_EQ(0xFFu, BitmapPixel(hBitmap, 13, 1) >> 24);
    EXPECT_EQ(0xFF00A000u, BitmapPixel(hBitmap, 2, 6));
    ::DeleteObject(hBitmap);
}

TEST_F(AlphaBitmapTest, AllZeroAlphaComposesToTheBackgroundAlone)
{
    // Alpha is 0 in every pixel, with white, black and a mixed colour beneath it. None of them may
    // shine through, and a picture without any alpha must not be taken for an opaque one.
    DWORD pixels[] = {0x00FFFFFF, 0x00000000, 0x00123456};
    ComposeOverBackground(pixels, 3, RGB(10, 20, 30));
    for (DWORD dw : pixels)
        EXPECT_EQ(0x000A141Eu, dw);
}

TEST_F(AlphaBitmapTest, AMissingBitmapLeavesNoRecord)
{
    for (DWORD dwCode : {0x8003u, 0x8004u})
    {
        CInjectedOSVersion version(dwCode);
        CBitmapImageList list;
        // Adding before Create fails with -1 and leaves no record either, as the count of 0
        // further down confirms.
        EXPECT_EQ(-1, list.AddBitmap(IDB_ALPHA_PROBE, RGB(0, 0, 0))) << "no list yet";
        ASSERT_TRUE(list.Create(4, 8, 4, 4));
        EXPECT_EQ(-1, list.AddBitmap(999, RGB(0, 0, 0)));
        EXPECT_EQ(0u, list.GetRecordCount());
        EXPECT_EQ(0, list.AddBitmap(IDB_ALPHA_PROBE, RGB(0, 0, 0)));
        // Records count bitmaps, not pictures: the one probe bitmap is one record and four images.
        EXPECT_EQ(1u, list.GetRecordCount());
        EXPECT_EQ(4, list.GetImageCount()) << "16 x 8 in cells of 4 x 8";
        list.Destroy();
    }
}

struct ListBranch
{
    const char* pszName;
    DWORD dwCode;
    // Whether the list needs a mask; it agrees with the ILC_MASK flag expected for the same codes
    // above.
    bool bMasked;
};

TEST_F(AlphaBitmapTest, ListsDrawThePicturesOverWhatIsBelowOnEachBranch)
{
    // The same colour is the background for composing and the colour of the canvas, so both
    // branches must end in the same pixels and one set of expectations serves them.
    const COLORREF crBelow = RGB(216, 216, 216);
    for (const ListBranch& branch : {ListBranch{"Win2000", 0x8003, true}, ListBranch{"XP", 0x8004, false}})
    {
        CInjectedOSVersion version(branch.dwCode);
        CImageListEx list;
        ASSERT_TRUE(list.Create(IDB_ALPHA_PROBE, crBelow, 16, 8, 1, 1)) << branch.pszName;
        EXPECT_EQ(branch.bMasked, list.IsMasked()) << branch.pszName;
        CPaintCanvas canvas(20, 12, crBelow);
        // Drawn at (2, 2), so canvas pixel (3, 3) is the probe's (1, 1), (11, 3) its (9, 1), and
        // (4, 8) its (2, 6).
        EXPECT_TRUE(list.Draw(canvas.DC(), 0, 2, 2, ILD_TRANSPARENT));
        canvas.SavePng(std::string("AlphaImageList") + branch.pszName);
        // Straight alpha: white at 128 over 216 is about 235 (premultiplied would saturate at 255).
        const COLORREF crHalf = canvas.Pixel(3, 3);
        // Two steps of play on either side of 235, because the blending may round differently on
        // the two branches.
        EXPECT_GE(GetRValue(crHalf), 233) << branch.pszName;
        EXPECT_LE(GetRValue(crHalf), 237) << branch.pszName;
        EXPECT_EQ(crBelow, canvas.Pixel(11, 3)) << branch.pszName << ": alpha 0 leaves the background";
        EXPECT_EQ(RGB(0, 0, 255), canvas.Pixel(15, 3)) << branch.pszName << ": alpha 255 keeps the blue";
        EXPECT_EQ(RGB(0, 160, 0), canvas.Pixel(4, 8)) << branch.pszName;
        list.Destroy();
    }
}

TEST_F(AlphaBitmapTest, RebuildReadsTheSystemColoursAnewBeforeXPOnly)
{
    {
        CInjectedOSVersion win2000(0x8003);
        CBitmapImageList list;
        ASSERT_TRUE(list.Create(4, 8, 4, 4));
        // Hands over the index of the system colour rather than its value, so a rebuild can look
        // up what the colour is by then.
        ASSERT_EQ(0, list.AddBitmapSysColor(IDB_ALPHA_PROBE, COLOR_BTNFACE));
        CBitmapImageList rebuilt;
        // The target was never created: Rebuild makes its list from the source.
        EXPECT_TRUE(rebuilt.Rebuild(list));
        EXPECT_EQ(4, rebuilt.GetImageCount());
        EXPECT_EQ(1u, rebuilt.GetRecordCount());
        // A list can be rebuilt from itself.
        EXPECT_TRUE(list.Rebuild(list));
        // Still four and not eight: rebuilding replaces the pictures instead of adding to them.
        EXPECT_EQ(4, list.GetImageCount());
        // The near-black canvas differs from the face colour, so a masked pixel can be told from a
        // painted one.
        CPaintCanvas canvas(8, 8, RGB(1, 1, 1));
        EXPECT_TRUE(list.Draw(0, canvas.Handle(), 0, 0, ILD_TRANSPARENT)) << "white at alpha 128";
        EXPECT_TRUE(list.Draw(2, canvas.Handle(), 4, 0, ILD_TRANSPARENT)) << "red at alpha 0";
        const COLORREF crFace = ::GetSysColor(COLOR_BTNFACE);
        // For a face value of 212 this is 212 + 43 * 128 / 255 = 233.
        const int nRed = GetRValue(crFace) + (255 - GetRValue(crFace)) * 128 / 255;
        EXPECT_EQ(nRed, GetRValue(canvas.Pixel(1, 1))) << "composed over the button face";
        // Picture 2 starts at the probe's column 8, so this is its column 9 with alpha 0.
        // Composing turned it into the plain face colour, which the mask leaves undrawn.
        EXPECT_EQ(RGB(1, 1, 1), canvas.Pixel(5, 1)) << "the face colour is the mask";
        list.Destroy();
        rebuilt.Destroy();
    }
    CInjectedOSVersion xp(0x8004);
    CBitmapImageList list;
    ASSERT_TRUE(list.Create(4, 8, 4, 4));
    ASSERT_EQ(0, list.AddBitmapSysColor(IDB_ALPHA_PROBE, COLOR_BTNFACE));
    CBitmapImageList rebuilt;
    // With the alpha still in the pixels no system colour is mixed in, so there is nothing to
    // renew: Rebuild answers FALSE and leaves its target without a list.
    EXPECT_FALSE(rebuilt.Rebuild(list));
    EXPECT_EQ(nullptr, rebuilt.GetSafeHandle());
    list.Destroy();
}
}
