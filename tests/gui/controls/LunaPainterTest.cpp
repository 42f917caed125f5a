// The Explorer-bar painter over the tests' stand-in visual style: when it counts as available,
// which parts and states it draws where, its texts, fonts and colours.
#include "gui/controls/LunaPainter.h"
#include "PaintCanvas.h"
#include "StandInThemeLibrary.h"
#include "gui/controls/ClassicPainter.h"
#include "gui/controls/ColorHLS.h"
#include "gui/controls/ThemeManager.h"

#include <gtest/gtest.h>

namespace
{
// Each canvas starts in this loud magenta, so a pixel that still has it afterwards was left
// unpainted. The checks use that to find the outer edges of what was drawn.
const COLORREF kCanvas = RGB(250, 0, 250);
using StandInTheme::kExplorerBar;
using StandInTheme::PartColor;

class LunaPainterTest : public testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test draws through a library that
    // did not load.
    void SetUp() override { ASSERT_TRUE(m_theme.IsLoaded()); }
    // TearDown runs before the members are destroyed, so m_painter is still alive when the handles
    // are counted. A painter that kept a theme handle until its destructor would fail here.
    void TearDown() override { EXPECT_EQ(0, m_standIn.OpenHandles()) << "every theme handle was closed"; }

    // Gives the text that last went through the theme's own text drawing and stores its character
    // count in *pcch. Texts drawn with plain GDI do not show up here.
    std::wstring LastText(int* pcch) { return m_standIn.LastDrawnText(pcch); }

    // Must stay declared before m_painter, which keeps working through its address: members are
    // destroyed in reverse order, so the painter goes first.
    CUxTheme m_theme{StandInThemePath().c_str()};
    CStandInSettings m_standIn;
    CLunaPainter m_painter{&m_theme};
};

struct NameCase
{
    const wchar_t* pszFile;
    bool bAvailable;
};

// The match is on the file name, without regard to case, drive or folder. The Royale case has the
// right extension and the Luna.theme case the right folder, and neither is enough.
TEST_F(LunaPainterTest, IsAvailableOnlyUnderTheLunaStyleFile)
{
    // clang-format off
    const NameCase cases[] = {
        { StandInTheme::kLunaFile,                                   true },
        { L"D:\\THEMES\\LUNA.MSSTYLES",                             true },
        { L"C:\\WINDOWS\\Resources\\Themes\\Royale\\Royale.msstyles", false },
        { L"C:\\WINDOWS\\Resources\\Themes\\Luna\\Luna.theme",       false },
        { L"",                                                       false },
    };
    // clang-format on
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        // The same painter is asked again after every change of name, so an answer remembered from
        // the first case would fail at the third.
        m_standIn.SetThemeName(cases[i].pszFile);
        EXPECT_EQ(cases[i].bAvailable, m_painter.IsAvailable()) << "case " << i;
    }
}

TEST_F(LunaPainterTest, AFailedThemeNameQueryMeansNoSuchStyle)
{
    // The stand-in writes the Luna file name into the buffer and still reports failure.
    m_standIn.SetThemeNameFails(TRUE);
    // The result of the query has to be tested before the buffer is read: the name alone would
    // give true here.
    EXPECT_FALSE(m_painter.IsAvailable());
}

TEST(LunaPainterWithoutStyle, IsNotAvailableWithoutTheLibraryOrItsNameQuery)
{
    // A path with no file behind it: the wrapper object exists, but no library is loaded.
    CUxTheme missing((GetTestBinFolder() + "NoSuchTheme.dll").c_str());
    EXPECT_FALSE(CLunaPainter(&missing).IsAvailable());
    // This library does load but lacks the name query, so the painter has to cope with a single
    // missing function as well as with a missing library.
    CUxTheme partial(StandInPartialThemePath().c_str());
    EXPECT_FALSE(CLunaPainter(&partial).IsAvailable());
    // Wine's own light style has no Explorer bar.
    EXPECT_FALSE(CLunaPainter().IsAvailable());
}

struct GroupState
{
    // Used in the names of the saved pictures and in the failure messages.
    const char* pszName;
    bool bCollapsed, bHot, bPressed, bHeaderOnly;
    // The state expected for the glyph part: 1 normal, 2 hot, 3 pressed. The pressed case is hot
    // as well, so pressed has to win over hot.
    int nGlyphState;
};

struct GroupVariant
{
    const char* pszName;
    bool bSpecial;
    // Part numbers within the Explorer bar class. The collapse glyph belongs to an expanded group
    // and the expand glyph to a collapsed one.
    int nHead, nCollapse, nExpand;
};

// Runs both variants through all five states, ten pictures in total, and probes single pixels
// whose colour tells which part and state was painted there.
TEST_F(LunaPainterTest, DrawsGroupHeadersWithTheirPartsAndStates)
{
    // clang-format off
    const GroupState states[] = {
        { "Expanded",   false, false, false, false, 1 },
        { "Collapsed",  true,  false, false, false, 1 },
        { "Hot",        false, true,  false, false, 2 },
        { "Pressed",    true,  true,  true,  false, 3 },
        { "HeaderOnly", false, false, false, true,  1 },
    };
    const GroupVariant variants[] = { { "Normal", false, 8, 6, 7 }, { "Special", true, 12, 10, 11 } };
    // clang-format on
    for (const GroupVariant& v : variants)
        for (const GroupState& s : states)
        {
            const std::string strName = std::string("LunaGroupHeader") + v.pszName + s.pszName;
            CPaintCanvas canvas(200, 70, kCanvas);
            // The group starts at y 10 to leave room above it: the head begins 3 pixels higher, at
            // y 7, and row 6 must still be canvas.
            const CRect group(0, 10, 200, 70);
            if (v.bSpecial)
                m_painter.DrawSpecialGroupHeader(canvas.Handle(), &group, "Backup Tasks", s.bCollapsed, s.bHot,
                                                 s.bPressed, s.bHeaderOnly);
            else
                m_painter.DrawGroupHeader(canvas.Handle(), &group, "Backup Tasks", s.bCollapsed, s.bHot, s.bPressed,
                                          s.bHeaderOnly);
            canvas.SavePng(strName);
            const COLORREF crHead = PartColor(kExplorerBar, v.nHead, 0);
            EXPECT_EQ(crHead, canvas.Pixel(150, 7)) << strName << ": the head reaches 3 pixels above the group";
            EXPECT_EQ(kCanvas, canvas.Pixel(150, 6)) << strName;
            EXPECT_EQ(crHead, canvas.Pixel(150, 33)) << strName;
            // The glyph takes the last 24 pixels of the 200, from x 176 on. So x 188 lies inside
            // it, while x 175 still shows the head.
            EXPECT_EQ(PartColor(kExplorerBar, s.bCollapsed ? v.nExpand : v.nCollapse, s.nGlyphState),
                      canvas.Pixel(188, 22))
                << strName;
            EXPECT_EQ(crHead, canvas.Pixel(175, 22)) << strName << ": the glyph is 24 pixels wide";
            EXPECT_EQ(crHead, canvas.Pixel(188, 10)) << strName << ": the glyph starts a pixel below the top";
            // A hot header does not use the theme's text colour but one derived from the style's
            // base text colour. Each branch below also checks that the other colour is absent, so
            // a caption drawn twice would be noticed.
            const COLORREF crHotText = AdjustColorHLS(StandInTheme::kTextColor, 30, 100);
            // Ends at x 160, clear of the glyph, so only the caption's ink is counted.
            const CRect text(5, 10, 160, 34);
            if (s.bHot)
            {
                EXPECT_EQ(0, canvas.CountColor(text, StandInTheme::kThemeTextColor)) << strName;
                EXPECT_GT(canvas.CountColor(text, crHotText), 10) << strName;
            }
            else
            {
                EXPECT_GT(canvas.CountColor(text, StandInTheme::kThemeTextColor), 10) << strName;
                EXPECT_EQ(0, canvas.CountColor(text, crHotText)) << strName;
            }
            // The body below the head is drawn only for an expanded group that is not header-only.
            // Row 50 lies below the head: x 0 is the body's border and x 100 its inside.
            const bool bBody = !s.bCollapsed && !s.bHeaderOnly;
            EXPECT_EQ(bBody ? GetThemeBorderColor() : kCanvas, canvas.Pixel(0, 50)) << strName;
            EXPECT_EQ(bBody ? ::GetSysColor(COLOR_WINDOW) : kCanvas, canvas.Pixel(100, 50)) << strName;
        }
}

TEST_F(LunaPainterTest, HotHeaderTextUsesTheHeadPartsFont)
{
    // The head part's font is bold 8-point Tahoma: more ink than the plain text font on the same
    // caption.
    CPaintCanvas hot(200, 30, kCanvas), plain(200, 30, kCanvas);
    // Remembered so that the next check can tell whether the painter selected the old font back. A
    // font left selected would change later drawing on the same device context.
    HGDIOBJ hBefore = ::GetCurrentObject(hot.Handle(), OBJ_FONT);
    // The top is 3 so that the head, which reaches 3 pixels higher, still fits on the canvas.
    m_painter.DrawGroupHeader(hot.Handle(), CRect(0, 3, 200, 27), "Backup Tasks", false, true, false, true);
    EXPECT_EQ(hBefore, ::GetCurrentObject(hot.Handle(), OBJ_FONT)) << "the previous font is back";
    CRect rect(5, 3, 170, 27);
    m_painter.DrawItemText(plain.Handle(), &rect, "Backup Tasks", kFontText, DT_SINGLELINE | DT_VCENTER);
    hot.SavePng("LunaHeaderHotText");
    plain.SavePng("LunaPlainText");
    // The two texts have different colours, so each canvas is counted in its own. Both areas end
    // at x 170, before the header's glyph.
    const int nHotInk = hot.CountColor(CRect(0, 0, 170, 30), AdjustColorHLS(StandInTheme::kTextColor, 30, 100));
    const int nPlainInk = plain.CountColor(CRect(0, 0, 170, 30), ::GetSysColor(COLOR_WINDOWTEXT));
    // Asks for over a fifth more ink: with 200 plain pixels the hot text needs more than 240. A
    // small difference in rendering is not enough to pass.
    EXPECT_GT(nHotInk, nPlainInk + nPlainInk / 5);
}

// Unlike a group header, a hot caption still draws its text through the theme; only the glyph
// changes to its hot state.
TEST_F(LunaPainterTest, CaptionIsWidenedAndKeepsTheThemesTextWhenHot)
{
    for (bool bCollapsed : {false, true})
    {
        CPaintCanvas canvas(200, 30, kCanvas);
        m_painter.DrawCaption(canvas.Handle(), CRect(10, 3, 190, 27), "Log", bCollapsed, true, false);
        canvas.SavePng(bCollapsed ? "LunaCaptionCollapsedHot" : "LunaCaptionHot");
        // The caption is 2 pixels wider than its rectangle on both sides: 10 to 190 becomes 8 to
        // 192, the right edge being exclusive. Pixels 8 and 191 are therefore head, 7 and 192
        // canvas.
        EXPECT_EQ(PartColor(kExplorerBar, 8, 0), canvas.Pixel(8, 10));
        EXPECT_EQ(kCanvas, canvas.Pixel(7, 10));
        EXPECT_EQ(PartColor(kExplorerBar, 8, 0), canvas.Pixel(191, 3));
        EXPECT_EQ(kCanvas, canvas.Pixel(192, 10));
        EXPECT_EQ(PartColor(kExplorerBar, bCollapsed ? 7 : 6, 2), canvas.Pixel(180, 15));
        EXPECT_GT(canvas.CountColor(CRect(13, 3, 60, 27), StandInTheme::kThemeTextColor), 5);
        int cch = 0;
        // The text reached the theme unchanged, with its real length of 3 and no terminator
        // counted.
        EXPECT_EQ(L"Log", LastText(&cch));
        EXPECT_EQ(3, cch);
    }
}

TEST_F(LunaPainterTest, ThemeTextGetsTheLengthOfTheConvertedText)
{
    // "Nihon" in Shift-JIS: four bytes, two characters.
    CLunaPainter japanese(&m_theme, 932);
    CPaintCanvas canvas(200, 30, kCanvas);
    // Bytes 93 FA become U+65E5 and 96 7B become U+672C. Passing on the byte count of 4 would make
    // the theme read past the two converted characters.
    const CString strText("\x93\xfa\x96\x7b");
    japanese.DrawCaption(canvas.Handle(), CRect(0, 0, 200, 24), strText, false, false, false);
    int cch = 0;
    EXPECT_EQ(std::wstring(L"\x65e5\x672c"), LastText(&cch));
    EXPECT_EQ(2, cch);
    CRect rect(0, 0, 200, 24);
    japanese.DrawItemText(canvas.Handle(), &rect, strText, kFontLink, DT_SINGLELINE);
    EXPECT_EQ(std::wstring(L"\x65e5\x672c"), LastText(&cch));
    EXPECT_EQ(2, cch);
    japanese.DrawGroupHeader(canvas.Handle(), &rect, strText, false, false, false, true);
    // The comma operator runs LastText first, which refills cch, and then compares the new value.
    EXPECT_EQ(2, (LastText(&cch), cch));
}

// Only the link kind gets its colour from the theme's text drawing. The hot link has a derived
// colour, and plain and bold texts use the window text colour. Special items must give the same
// colours as normal ones.
TEST_F(LunaPainterTest, ItemTextsByFontKind)
{
    struct TextCase
    {
        int nKind;
        COLORREF crText;
    };
    const TextCase cases[] = {
        {kFontLink, StandInTheme::kThemeTextColor},
        {kFontHotLink, AdjustColorHLS(StandInTheme::kTextColor, 55, 100)},
        {kFontText, ::GetSysColor(COLOR_WINDOWTEXT)},
        {kFontBold, ::GetSysColor(COLOR_WINDOWTEXT)},
    };
    for (const TextCase& c : cases)
    {
        for (bool bSpecial : {false, true})
        {
            CPaintCanvas canvas(150, 20, kCanvas);
            // Leaves a 2-pixel margin, so the corner pixel checked below lies outside the text's
            // rectangle and must stay canvas.
            CRect rect(2, 2, 148, 18);
            if (bSpecial)
                m_painter.DrawSpecialItemText(canvas.Handle(), &rect, "Restore files", c.nKind, DT_SINGLELINE);
            else
                m_painter.DrawItemText(canvas.Handle(), &rect, "Restore files", c.nKind, DT_SINGLELINE);
            canvas.SavePng("LunaItemText" + std::to_string(c.nKind) + (bSpecial ? "Special" : ""));
            EXPECT_GT(canvas.CountColor(CRect(0, 0, 150, 20), c.crText), 5) << c.nKind;
            EXPECT_EQ(kCanvas, canvas.Pixel(0, 0));
        }
    }
}

// The ways the painter draws a text of the engine's (a folder, host or file name).
enum class TextPlace
{
    // The numeric values go into the picture names and failure messages, so reordering the places
    // renames the pictures.
    Caption,
    GroupHeader,
    HotGroupHeader,
    Link,
    SpecialText,
};

void DrawInPlace(IPanelPainter& painter, TextPlace nPlace, HDC hdc, const char* pszText)
{
    CRect rect(2, 2, 298, 22);
    switch (nPlace)
    {
    case TextPlace::Caption: painter.DrawCaption(hdc, CRect(0, 0, 300, 24), pszText, false, false, false); break;
    case TextPlace::GroupHeader:
    case TextPlace::HotGroupHeader:
        // Both header places share this call and differ only in the hot flag. Header-only is set,
        // so no body is drawn.
        painter.DrawGroupHeader(hdc, CRect(0, 0, 300, 24), pszText, false, nPlace == TextPlace::HotGroupHeader, false,
                                true);
        break;
    case TextPlace::Link: painter.DrawItemText(hdc, &rect, pszText, kFontLink, DT_SINGLELINE); break;
    case TextPlace::SpecialText: painter.DrawSpecialItemText(hdc, &rect, pszText, kFontText, 0); break;
    }
}

// "A&B" is three characters, not "AB" with a mnemonic: themed texts and plain ones alike.
TEST_F(LunaPainterTest, AmpersandsInTextsAndCaptionsAreDrawnAsCharacters)
{
    struct AmpersandCase
    {
        TextPlace nPlace;
        COLORREF crText;
    };
    const AmpersandCase cases[] = {
        {TextPlace::Caption, StandInTheme::kThemeTextColor},
        {TextPlace::GroupHeader, StandInTheme::kThemeTextColor},
        {TextPlace::HotGroupHeader, AdjustColorHLS(StandInTheme::kTextColor, 30, 100)},
        {TextPlace::Link, StandInTheme::kThemeTextColor},
        {TextPlace::SpecialText, ::GetSysColor(COLOR_WINDOWTEXT)},
    };
    for (const AmpersandCase& c : cases)
    {
        // If the ampersand were taken as a mnemonic prefix, "dest &co" would come out as wide as
        // "dest co", with the c underlined. The extra width, more than 3 pixels, shows that a real
        // character was drawn.
        CPaintCanvas withAmpersand(300, 24, kCanvas), without(300, 24, kCanvas);
        DrawInPlace(m_painter, c.nPlace, withAmpersand.Handle(), "dest &co");
        DrawInPlace(m_painter, c.nPlace, without.Handle(), "dest co");
        const int nPlace = (int)c.nPlace;
        withAmpersand.SavePng("LunaAmpersand" + std::to_string(nPlace));
        // Stops at x 270, before the 24-pixel glyph that begins at x 276 in the headers.
        const CRect rcText(0, 0, 270, 24);
        EXPECT_GT(withAmpersand.InkWidth(rcText, c.crText), without.InkWidth(rcText, c.crText) + 3) << nPlace;
    }
}

// The three link kinds share one font, and a kind past the last one gives null. As repeated calls
// return the same handle, a caller that deleted it would spoil it for the others.
TEST_F(LunaPainterTest, FontsComeFromTheThemeOnceEach)
{
    CPaintCanvas canvas(10, 10);
    HFONT hLink = m_painter.GetFont(canvas.Handle(), kFontLink);
    EXPECT_EQ(hLink, m_painter.GetFont(canvas.Handle(), kFontHotLink));
    HFONT hText = m_painter.GetFont(canvas.Handle(), kFontText);
    HFONT hBold = m_painter.GetFont(canvas.Handle(), kFontBold);
    EXPECT_EQ(hLink, m_painter.GetFont(canvas.Handle(), kFontDisabledLink));
    EXPECT_EQ(nullptr, m_painter.GetFont(canvas.Handle(), kFontDisabledLink + 1));
    EXPECT_EQ(hText, m_painter.GetFont(canvas.Handle(), kFontText)) << "made once";
    LOGFONTA link = {}, text = {}, bold = {};
    ::GetObjectA(hLink, sizeof(link), &link);
    ::GetObjectA(hText, sizeof(text), &text);
    ::GetObjectA(hBold, sizeof(bold), &bold);
    EXPECT_STREQ("Tahoma", text.lfFaceName);
    // A negative lfHeight gives the character height rather than the cell height, so the sign
    // matters here.
    EXPECT_EQ(-13, text.lfHeight);
    EXPECT_TRUE(link.lfUnderline);
    EXPECT_FALSE(text.lfUnderline);
    EXPECT_EQ(FW_BOLD, bold.lfWeight);
    EXPECT_EQ(FW_NORMAL, text.lfWeight);
}

TEST_F(LunaPainterTest, BaseColoursComeFromTheThemeOrTheButtonFace)
{
    EXPECT_EQ(StandInTheme::kGradientColor1, m_painter.GetBaseBkColor());
    EXPECT_EQ(StandInTheme::kGradientColor2, m_painter.GetBaseFaceColor());
    // With the partial library the theme cannot supply the base colours, and both fall back to the
    // button face.
    CUxTheme partial(StandInPartialThemePath().c_str());
    CLunaPainter fallback(&partial);
    EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), fallback.GetBaseBkColor());
    EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), fallback.GetBaseFaceColor());
    CPaintCanvas canvas(10, 10);
    EXPECT_NE(nullptr, fallback.GetFont(canvas.Handle(), kFontText)) << "made from an all-zero description";
    // IsThemed does not depend on what the library can do: this painter says true, although
    // IsAvailable is false over the same partial library.
    EXPECT_TRUE(fallback.IsThemed());
}

TEST_F(LunaPainterTest, PanelBackgroundsAndBarGradients)
{
    // The vertical gradient is drawn at the height of its bitmap: a shrinking stretch would merge lines.
    CPaintCanvas canvas(160, 52, kCanvas);
    m_painter.DrawPanelBackground(canvas.Handle(), CRect(0, 0, 20, 20));
    m_painter.DrawSpecialPanelBackground(canvas.Handle(), CRect(20, 0, 40, 20));
    m_painter.FillBarGradient(canvas.DC(), CRect(40, 0, 160, 20));
    m_painter.FillVertGradient(canvas.DC(), CRect(0, 20, 40, 52));
    m_painter.FillGutterGradient(canvas.DC(), CRect(40, 20, 60, 52));
    canvas.SavePng("LunaBackgrounds");
    // The area is 20 by 20, so 400 means that every pixel was filled. Normal and special panels
    // use the same part.
    EXPECT_EQ(400, canvas.CountColor(CRect(0, 0, 20, 20), PartColor(kExplorerBar, 1, 0)));
    EXPECT_EQ(400, canvas.CountColor(CRect(20, 0, 40, 20), PartColor(kExplorerBar, 1, 0)));
    // Only the first pixel along each gradient's direction is compared, because that is where its
    // starting colour is exact.
    EXPECT_EQ(GetThemeFaceColor(), canvas.Pixel(40, 5)) << "bar: face colour at the left";
    EXPECT_EQ(GetThemeLightColor(), canvas.Pixel(5, 20)) << "vertical: light colour at the top";
    EXPECT_EQ(GetThemeLightColor(), canvas.Pixel(40, 25)) << "gutter: light colour at the left";
}

TEST_F(LunaPainterTest, ThemeManagerChoosesItUnderLunaAndDerivesThePalette)
{
    // Declared before the manager, which holds its address, and so destroyed after it.
    CClassicPainter classic;
    CThemeManager manager(&classic, &m_painter, true);
    EXPECT_EQ(&m_painter, manager.GetSelectedPainter());
    EXPECT_TRUE(manager.IsThemed());
    // The manager does not use the painter's base colours as they are: background and face each
    // start from their own gradient colour and get their own adjustment.
    EXPECT_EQ(AdjustColorHLS(StandInTheme::kGradientColor1, 50, -75), manager.GetThemeBkColor());
    EXPECT_EQ(AdjustColorHLS(StandInTheme::kGradientColor2, 75, -25), manager.GetThemeFaceColor());
    m_standIn.SetThemeName(L"C:\\WINDOWS\\Resources\\Themes\\Royale\\Royale.msstyles");
    // After the change of style the manager has to choose again and derive the palette anew. The
    // face adjustment stays 75 and -25, but its base is now the button face.
    manager.ResetThemeColors();
    EXPECT_EQ(&classic, manager.GetSelectedPainter());
    EXPECT_EQ(AdjustColorHLS(::GetSysColor(COLOR_BTNFACE), 75, -25), manager.GetThemeFaceColor());
}
}
