// A visual-style library of the tests' own with the twelve functions the program uses (see
// StandInTheme.h for what it answers).
#include "StandInTheme.h"

#include <cwchar>
#include <string>

// The library's own header would declare these functions as imports.
typedef HANDLE HTHEME;

namespace
{
// The settings and records below are plain globals of the library: they last until they are set
// again or the library is unloaded, and no function here puts them back to these starting values.
std::wstring g_strThemeName = StandInTheme::kLunaFile;
bool g_bNameFails = false;
// One flag answers both IsAppThemed and IsThemeActive, so the two can't differ.
BOOL g_bAppThemed = TRUE;
std::wstring g_strLastText;
// The length exactly as the caller passed it: -1 for a terminated string stays -1 and is not
// replaced by the counted length.
int g_cchLastText = 0;
// Every open of a class returns the same constant handle, so only this count shows whether opens
// and closes balance.
int g_nOpenHandles = 0;

void FillRectWith(HDC hdc, const RECT* pRect, COLORREF cr)
{
    HBRUSH hBrush = ::CreateSolidBrush(cr);
    ::FillRect(hdc, pRect, hBrush);
    ::DeleteObject(hBrush);
}

// Copies at most cchMax - 1 characters and always terminates: "NormalColor" into 8 characters
// becomes "NormalC". A null buffer or a size of 0 is skipped, so a caller may leave out names it
// doesn't want.
void CopyName(wchar_t* pszBuffer, int cchMax, const wchar_t* pszName)
{
    if (pszBuffer && cchMax > 0)
        lstrcpynW(pszBuffer, pszName, cchMax);
}
}

extern "C"
{
    void WINAPI StandInSetThemeName(const wchar_t* pszFileName)
    {
        g_strThemeName = pszFileName;
    }

    void WINAPI StandInSetThemeNameFails(BOOL bFail)
    {
        g_bNameFails = bFail != FALSE;
    }

    void WINAPI StandInSetAppThemed(BOOL bThemed)
    {
        g_bAppThemed = bThemed;
    }

    int WINAPI StandInLastDrawnText(wchar_t* pszText, int cchMax)
    {
        // The text is cut to the caller's buffer, but the result is still the length given to
        // DrawThemeText.
        CopyName(pszText, cchMax, g_strLastText.c_str());
        return g_cchLastText;
    }

    int WINAPI StandInOpenHandles()
    {
        return g_nOpenHandles;
    }

    HTHEME WINAPI OpenThemeData(HWND, LPCWSTR pszClassList)
    {
        // Zero stands for an unknown class and goes back as a NULL handle. The whole string is
        // compared, in any case, so a list of several classes matches nothing.
        UINT_PTR nClass = 0;
        if (pszClassList && lstrcmpiW(pszClassList, L"EXPLORERBAR") == 0)
            nClass = StandInTheme::kExplorerBar;
        else if (pszClassList && lstrcmpiW(pszClassList, L"BUTTON") == 0)
            nClass = StandInTheme::kButton;
        // A failed open isn't counted, as there is no handle to close afterwards.
        if (nClass)
            ++g_nOpenHandles;
        return (HTHEME)nClass;
    }

    HRESULT WINAPI CloseThemeData(HTHEME hTheme)
    {
        if (!hTheme)
            return E_HANDLE;
        --g_nOpenHandles;
        return S_OK;
    }

    HRESULT WINAPI DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pRect,
                                       const RECT* pClipRect)
    {
        if (!hTheme || !pRect)
            return E_HANDLE;
        // Only the part of pRect inside the clip is filled. If the two don't meet, IntersectRect
        // leaves an empty rectangle and nothing is drawn, yet the call still succeeds.
        RECT rc = *pRect;
        if (pClipRect)
            ::IntersectRect(&rc, pRect, pClipRect);
        // The handle's value selects the blue component: part 8 in state 2 of the Explorer bar
        // gives RGB(0x80, 0x80, 0x90).
        FillRectWith(hdc, &rc, StandInTheme::PartColor((UINT_PTR)hTheme, iPartId, iStateId));
        return S_OK;
    }

    HRESULT WINAPI DrawThemeText(HTHEME hTheme, HDC hdc, int, int, LPCWSTR pszText, int cchText, DWORD dwTextFlags,
                                 DWORD, const RECT* pRect)
    {
        if (!hTheme)
            return E_HANDLE;
        // A negative length means a terminated string; otherwise just that many characters are
        // kept, so L"Abc" with 2 is recorded as "Ab".
        g_strLastText = cchText < 0 ? std::wstring(pszText) : std::wstring(pszText, pszText + cchText);
        g_cchLastText = cchText;
        RECT rc = *pRect;
        // The mode and the colour are put back after drawing, so the caller's device context keeps
        // its own settings.
        int nOldMode = ::SetBkMode(hdc, TRANSPARENT);
        COLORREF crOld = ::SetTextColor(hdc, StandInTheme::kThemeTextColor);
        ::DrawTextW(hdc, pszText, cchText, &rc, dwTextFlags);
        ::SetTextColor(hdc, crOld);
        ::SetBkMode(hdc, nOldMode);
        return S_OK;
    }

    BOOL WINAPI IsAppThemed()
    {
        return g_bAppThemed;
    }

    BOOL WINAPI IsThemeActive()
    {
        return g_bAppThemed;
    }

    BOOL WINAPI IsThemeBackgroundPartiallyTransparent(HTHEME hTheme, int iPartId, int)
    {
        // Part 1 of a button is the one background reported as see-through, whatever its state.
        return (UINT_PTR)hTheme == StandInTheme::kButton && iPartId == 1;
    }

    HRESULT WINAPI DrawThemeParentBackground(HWND, HDC hdc, RECT* pRect)
    {
        FillRectWith(hdc, pRect, StandInTheme::kParentColor);
        return S_OK;
    }

    HRESULT WINAPI GetThemeBackgroundContentRect(HTHEME hTheme, HDC, int, int, const RECT* pBoundingRect,
                                                 RECT* pContentRect)
    {
        // With the inset of 3 on each side, a bounding rectangle of (0, 0, 40, 20) has the content
        // (3, 3, 37, 17).
        if (!hTheme)
            return E_HANDLE;
        *pContentRect = *pBoundingRect;
        ::InflateRect(pContentRect, -StandInTheme::kContentInset, -StandInTheme::kContentInset);
        return S_OK;
    }

    HRESULT WINAPI GetThemeFont(HTHEME hTheme, HDC, int iPartId, int, int iPropId, LOGFONTW* pFont)
    {
        // A NULL handle gets the same answer here as a wrong property, and pFont is left as it
        // was.
        if (!hTheme || iPropId != 210)
            return E_INVALIDARG;
        LOGFONTW font = {};
        // Group heads use the bold face of 8 points, as Luna's do. Wine's own Tahoma draws its bold
        // face at 13 pixels with the very glyphs of the regular one (at 11 and 12 pixels it is
        // heavier), so a bold head of the text font's size could not be told from it.
        const bool bHead = iPartId == 8 || iPartId == 12;
        // A negative height asks for the character height in pixels: 8 points at 96 dpi are 8 * 96
        // / 72 = 10.67, rounded to 11.
        font.lfHeight = bHead ? -11 : -13;
        font.lfWeight = bHead ? FW_BOLD : FW_NORMAL;
        font.lfCharSet = DEFAULT_CHARSET;
        lstrcpyW(font.lfFaceName, L"Tahoma");
        *pFont = font;
        return S_OK;
    }

    HRESULT WINAPI GetThemeColor(HTHEME hTheme, int, int, int iPropId, COLORREF* pColor)
    {
        if (!hTheme)
            return E_HANDLE;
        // Part and state play no role in the colour. An unknown property fails without writing to
        // pColor.
        switch (iPropId)
        {
        case 3803: *pColor = StandInTheme::kTextColor; return S_OK;
        case 3810: *pColor = StandInTheme::kGradientColor1; return S_OK;
        case 3811: *pColor = StandInTheme::kGradientColor2; return S_OK;
        default: return E_INVALIDARG;
        }
    }

    HRESULT WINAPI GetCurrentThemeName(LPWSTR pszThemeFileName, int cchMaxNameChars, LPWSTR pszColorBuff,
                                       int cchMaxColorChars, LPWSTR pszSizeBuff, int cchMaxSizeChars)
    {
        if (g_bNameFails)
        {
            // The failing call writes the file name alone, whatever name was set, and leaves the
            // colour and size buffers untouched. A caller that ignored the result would take the
            // style for Luna.
            CopyName(pszThemeFileName, cchMaxNameChars, StandInTheme::kLunaFile);
            return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        }
        CopyName(pszThemeFileName, cchMaxNameChars, g_strThemeName.c_str());
        CopyName(pszColorBuff, cchMaxColorChars, L"NormalColor");
        CopyName(pszSizeBuff, cchMaxSizeChars, L"NormalSize");
        return S_OK;
    }
}
