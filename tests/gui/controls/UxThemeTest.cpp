// The visual-style wrapper: the neutral answers without the library or without an export, which
// the painters rely on, and calls passed through to a library that has them.
#include "gui/controls/UxTheme.h"
#include "PaintCanvas.h"
#include "StandInThemeLibrary.h"

#include <gtest/gtest.h>

namespace
{
const COLORREF kUntouched = RGB(1, 2, 3);

// Every member of a wrapper whose library lacks the function answers neutrally and leaves outputs
// and pixels alone.
void ExpectNeutralDrawingAndQueries(const CUxTheme& theme)
{
    CPaintCanvas canvas(20, 20, kUntouched);
    CRect rect(0, 0, 20, 20);
    HTHEME hTheme = (HTHEME)StandInTheme::kExplorerBar;
    EXPECT_EQ(E_FAIL, theme.DrawThemeBackground(hTheme, canvas.Handle(), 1, 0, &rect, nullptr));
    EXPECT_EQ(E_FAIL, theme.DrawThemeText(hTheme, canvas.Handle(), 8, 0, L"Text", 4, DT_SINGLELINE, 0, &rect));
    EXPECT_FALSE(theme.IsThemeActive());
    EXPECT_FALSE(theme.IsThemeBackgroundPartiallyTransparent(hTheme, 1, 1));
    EXPECT_EQ(E_FAIL, theme.DrawThemeParentBackground(nullptr, canvas.Handle(), &rect));
    CRect content(5, 6, 7, 8);
    EXPECT_EQ(E_FAIL, theme.GetThemeBackgroundContentRect(hTheme, canvas.Handle(), 1, 1, &rect, &content));
    EXPECT_EQ(CRect(5, 6, 7, 8), content);
    LOGFONTW font = {};
    font.lfHeight = 77;
    EXPECT_EQ(E_FAIL, theme.GetThemeFont(hTheme, canvas.Handle(), 5, 0, 210, &font));
    EXPECT_EQ(77, font.lfHeight);
    COLORREF crColor = kUntouched;
    EXPECT_EQ(E_FAIL, theme.GetThemeColor(hTheme, 5, 0, 3803, &crColor));
    EXPECT_EQ(kUntouched, crColor);
    wchar_t szName[8] = L"name", szColor[8] = L"color", szSize[8] = L"size";
    EXPECT_EQ(E_FAIL, theme.GetCurrentThemeName(szName, 8, szColor, 8, szSize, 8));
    EXPECT_STREQ(L"name", szName);
    EXPECT_STREQ(L"color", szColor);
    EXPECT_STREQ(L"size", szSize);
    EXPECT_EQ(20 * 20, canvas.CountColor(rect, kUntouched)) << "nothing drawn";
}

TEST(UxTheme, WithoutTheLibraryEveryCallGivesItsNeutralAnswer)
{
    const std::string strMissing = GetTestBinFolder() + "NoSuchTheme.dll";
    for (const char* pszPath : {strMissing.c_str(), "UxTheme.dll", ""})
    {
        CUxTheme theme(pszPath);   // a name that is no full path is never searched for
        EXPECT_FALSE(theme.IsLoaded()) << pszPath;
        EXPECT_EQ(nullptr, theme.OpenThemeData(nullptr, L"BUTTON"));
        EXPECT_EQ(E_FAIL, theme.CloseThemeData(nullptr));
        EXPECT_FALSE(theme.IsAppThemed());
        ExpectNeutralDrawingAndQueries(theme);
    }
}

TEST(UxTheme, AMissingExportBehavesAsAMissingLibrary)
{
    CUxTheme theme(StandInPartialThemePath().c_str());
    ASSERT_TRUE(theme.IsLoaded());
    // The three exports it has work...
    EXPECT_TRUE(theme.IsAppThemed());
    HTHEME hTheme = theme.OpenThemeData(nullptr, L"EXPLORERBAR");
    EXPECT_NE(nullptr, hTheme);
    EXPECT_EQ(S_OK, theme.CloseThemeData(hTheme));
    // ...and every other call is neutral.
    ExpectNeutralDrawingAndQueries(theme);
}

TEST(UxTheme, PassesCallsAndResultsThroughToTheLibrary)
{
    CUxTheme theme(StandInThemePath().c_str());
    ASSERT_TRUE(theme.IsLoaded());
    CStandInSettings standIn;
    EXPECT_TRUE(theme.IsAppThemed());
    EXPECT_TRUE(theme.IsThemeActive());
    EXPECT_EQ(nullptr, theme.OpenThemeData(nullptr, L"NOSUCHCLASS"));
    HTHEME hTheme = theme.OpenThemeData(nullptr, L"EXPLORERBAR");
    ASSERT_EQ((HTHEME)StandInTheme::kExplorerBar, hTheme);
    EXPECT_EQ(1, standIn.OpenHandles());

    CPaintCanvas canvas(40, 20, kUntouched);
    CRect rect(0, 0, 40, 20), clip(0, 0, 10, 20);
    EXPECT_EQ(S_OK, theme.DrawThemeBackground(hTheme, canvas.Handle(), 8, 2, &rect, &clip));
    EXPECT_EQ(StandInTheme::PartColor(StandInTheme::kExplorerBar, 8, 2), canvas.Pixel(9, 10));
    EXPECT_EQ(kUntouched, canvas.Pixel(10, 10)) << "the clipping rectangle was passed on";
    EXPECT_EQ(S_OK, theme.DrawThemeText(hTheme, canvas.Handle(), 8, 0, L"Abc", 2, DT_SINGLELINE, 0, &rect));
    int cchText = 0;
    EXPECT_EQ(L"Ab", standIn.LastDrawnText(&cchText));
    EXPECT_EQ(2, cchText);

    COLORREF crColor = 0;
    EXPECT_EQ(S_OK, theme.GetThemeColor(hTheme, 5, 0, 3810, &crColor));
    EXPECT_EQ(StandInTheme::kGradientColor1, crColor);
    LOGFONTW font = {};
    EXPECT_EQ(S_OK, theme.GetThemeFont(hTheme, canvas.Handle(), 8, 0, 210, &font));
    EXPECT_EQ(FW_BOLD, font.lfWeight);
    wchar_t szName[MAX_PATH] = {}, szColor[MAX_PATH] = {}, szSize[MAX_PATH] = {};
    EXPECT_EQ(S_OK, theme.GetCurrentThemeName(szName, MAX_PATH, szColor, MAX_PATH, szSize, MAX_PATH));
    EXPECT_STREQ(StandInTheme::kLunaFile, szName);

    EXPECT_EQ(S_OK, theme.CloseThemeData(hTheme));
    EXPECT_EQ(0, standIn.OpenHandles());
    // A NULL handle is passed on unchecked: the library's own answer comes back.
    EXPECT_EQ(E_HANDLE, theme.CloseThemeData(nullptr));
}

TEST(UxTheme, ProgramWrapperLoadsTheSystemLibrary)
{
    EXPECT_TRUE(g_UxTheme.IsLoaded());
    // Wine's default prefix has a light style without an Explorer bar.
    HTHEME hTheme = g_UxTheme.OpenThemeData(nullptr, L"BUTTON");
    if (hTheme)
    {
        EXPECT_EQ(S_OK, g_UxTheme.CloseThemeData(hTheme));
    }
}
}
