#pragma once
// The visual-style library, loaded at run time so that the program also runs where it is missing.
// Each member calls the library function of the same name, looked up anew on every call; when
// the library or that export is missing the member returns the neutral answer documented below
// and leaves its output arguments untouched, so callers simply fall back to the classic look:
//
//   OpenThemeData                       NULL (no theme)
//   IsAppThemed, IsThemeActive,
//   IsThemeBackgroundPartiallyTransparent  FALSE
//   every other member                  E_FAIL, nothing drawn, outputs untouched
//
// Arguments are passed on unchecked (a NULL theme handle included). GUI thread only.

#include "foundation/Module.h"

#include <windows.h>

#include <uxtheme.h>

class CUxTheme
{
public:
    // The system's "UxTheme.dll" from the system folder (never a copy planted beside the program).
    CUxTheme();
    // A theme library of the caller's choosing, by full path (a stand-in of the tests).
    explicit CUxTheme(const char* pszLibraryPath);
    virtual ~CUxTheme();
    CUxTheme(const CUxTheme&) = delete;
    CUxTheme& operator=(const CUxTheme&) = delete;

    bool IsLoaded() const { return m_module.IsLoaded(); }

    HTHEME OpenThemeData(HWND hwnd, const wchar_t* pszClassList) const;
    HRESULT CloseThemeData(HTHEME hTheme) const;
    HRESULT DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pRect,
                                const RECT* pClipRect) const;
    HRESULT DrawThemeText(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const wchar_t* pszText, int cchText,
                          DWORD dwTextFlags, DWORD dwTextFlags2, const RECT* pRect) const;
    BOOL IsAppThemed() const;
    BOOL IsThemeActive() const;
    BOOL IsThemeBackgroundPartiallyTransparent(HTHEME hTheme, int iPartId, int iStateId) const;
    HRESULT DrawThemeParentBackground(HWND hwnd, HDC hdc, RECT* pRect) const;
    HRESULT GetThemeBackgroundContentRect(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pBoundingRect,
                                          RECT* pContentRect) const;
    HRESULT GetThemeFont(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, int iPropId, LOGFONTW* pFont) const;
    HRESULT GetThemeColor(HTHEME hTheme, int iPartId, int iStateId, int iPropId, COLORREF* pColor) const;
    HRESULT GetCurrentThemeName(wchar_t* pszThemeFileName, int cchMaxNameChars, wchar_t* pszColorBuff,
                                int cchMaxColorChars, wchar_t* pszSizeBuff, int cchMaxSizeChars) const;
    HRESULT SetWindowTheme(HWND hwnd, const wchar_t* pszSubAppName, const wchar_t* pszSubIdList) const;

private:
    // The export pszName as a pointer of type Fn, or null when the library or the export is missing.
    template <typename Fn>
    Fn GetProc(const char* pszName) const
    {
        return m_module.GetProc<Fn>(pszName);
    }

    CModule m_module;
};

// The program's one wrapper, alive from before start-up until after the last window is gone.
extern CUxTheme g_UxTheme;
