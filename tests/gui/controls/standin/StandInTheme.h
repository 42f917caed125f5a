#pragma once
// What the stand-in visual-style library answers, shared by the library and the tests that check
// the pixels it drew. It behaves as the Luna style of Windows XP would for the classes
// "EXPLORERBAR" and "BUTTON": backgrounds are flat fills in a colour made from the part and state,
// so a test can tell which part and state were drawn where.

#include <windows.h>

namespace StandInTheme
{
constexpr COLORREF kTextColor = RGB(0x21, 0x5D, 0xC6);        // TMT_TEXTCOLOR of every part
constexpr COLORREF kGradientColor1 = RGB(0x7A, 0xA1, 0xE6);   // TMT_GRADIENTCOLOR1
constexpr COLORREF kGradientColor2 = RGB(0x63, 0x75, 0xD6);   // TMT_GRADIENTCOLOR2
constexpr COLORREF kThemeTextColor = RGB(0x10, 0x40, 0xA0);   // what DrawThemeText draws in
constexpr COLORREF kParentColor = RGB(0x30, 0xC0, 0x30);      // DrawThemeParentBackground
constexpr int kContentInset = 3;                              // GetThemeBackgroundContentRect
constexpr const wchar_t* kLunaFile = L"C:\\WINDOWS\\Resources\\Themes\\Luna\\Luna.msstyles";

// Class handles: what OpenThemeData returns for the two known classes.
constexpr UINT_PTR kExplorerBar = 0x1001;
constexpr UINT_PTR kButton = 0x1002;

inline COLORREF PartColor(UINT_PTR hTheme, int iPartId, int iStateId)
{
    return RGB(0x10 * iPartId, 0x30 * iStateId + 0x20, hTheme == kButton ? 0xF0 : 0x90);
}
}

// Settings and records of the stand-in, exported beside the library functions.
extern "C"
{
    // The file name GetCurrentThemeName reports.
    void WINAPI StandInSetThemeName(const wchar_t* pszFileName);
    // bFail: GetCurrentThemeName fills its buffers with the Luna name and still fails, as a library
    // that fails after writing would.
    void WINAPI StandInSetThemeNameFails(BOOL bFail);
    void WINAPI StandInSetAppThemed(BOOL bThemed);
    // The text and length of the last DrawThemeText; the length is the result.
    int WINAPI StandInLastDrawnText(wchar_t* pszText, int cchMax);
    // Handles opened and not yet closed.
    int WINAPI StandInOpenHandles();
}
