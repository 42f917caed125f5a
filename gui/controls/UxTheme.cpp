/*
 * Forwards theme drawing and theme queries to the system's visual-style library, which is found at
 * run time instead of being linked. The constructor loads the module and the destructor frees it;
 * in between, each forwarding method asks GetProc for its export and either calls it or returns
 * its fallback. The module is the only state: neither function pointers nor theme handles are
 * kept, so a handle from OpenThemeData is the caller's to give back through CloseThemeData.
 */
#include "gui/controls/UxTheme.h"

#include <string>

// Built during static initialisation, so the library is loaded before the program's entry point.
// Global constructors in other source files must not use it, as their order relative to this one
// is not fixed.
CUxTheme g_UxTheme;

namespace
{
std::string SystemLibraryPath(const char* pszName)
{
    char szFolder[MAX_PATH] = {};
    UINT nLength = ::GetSystemDirectoryA(szFolder, MAX_PATH);
    // The call returns 0 on failure and the needed size when the buffer is too short, so in both
    // cases szFolder holds no usable path.
    if (nLength == 0 || nLength >= MAX_PATH)
        return std::string();
    return std::string(szFolder) + "\\" + pszName;
}
}

// The temporary string lives until the delegated constructor returns, so the pointer stays valid
// throughout Load.
CUxTheme::CUxTheme() : CUxTheme(SystemLibraryPath("UxTheme.dll").c_str())
{
}

CUxTheme::CUxTheme(const char* pszLibraryPath)
{
    // A failed load is no fault: every call then gives its neutral answer.
    (void)m_module.Load(pszLibraryPath);
}

CUxTheme::~CUxTheme()
{
    m_module.Free();
}

HTHEME CUxTheme::OpenThemeData(HWND hwnd, const wchar_t* pszClassList) const
{
    // The type given to GetProc must match the export exactly, WINAPI included; the compiler
    // cannot check it, and a mismatch shows only when the call goes wrong.
    auto pfn = GetProc<HTHEME(WINAPI*)(HWND, LPCWSTR)>("OpenThemeData");
    return pfn ? pfn(hwnd, pszClassList) : nullptr;
}

HRESULT CUxTheme::CloseThemeData(HTHEME hTheme) const
{
    auto pfn = GetProc<HRESULT(WINAPI*)(HTHEME)>("CloseThemeData");
    return pfn ? pfn(hTheme) : E_FAIL;
}

// E_FAIL is an ordinary failure code, so a caller testing with FAILED handles a missing library
// and a failed draw in one branch.
HRESULT CUxTheme::DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pRect,
                                      const RECT* pClipRect) const
{
    auto pfn = GetProc<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*)>("DrawThemeBackground");
    return pfn ? pfn(hTheme, hdc, iPartId, iStateId, pRect, pClipRect) : E_FAIL;
}

// The text is UTF-16 and cchText counts its characters, not bytes; -1 stands for a zero-terminated
// text.
HRESULT CUxTheme::DrawThemeText(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const wchar_t* pszText, int cchText,
                                DWORD dwTextFlags, DWORD dwTextFlags2, const RECT* pRect) const
{
    auto pfn =
        GetProc<HRESULT(WINAPI*)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*)>("DrawThemeText");
    return pfn ? pfn(hTheme, hdc, iPartId, iStateId, pszText, cchText, dwTextFlags, dwTextFlags2, pRect) : E_FAIL;
}

BOOL CUxTheme::IsAppThemed() const
{
    auto pfn = GetProc<BOOL(WINAPI*)()>("IsAppThemed");
    return pfn ? pfn() : FALSE;
}

BOOL CUxTheme::IsThemeActive() const
{
    auto pfn = GetProc<BOOL(WINAPI*)()>("IsThemeActive");
    return pfn ? pfn() : FALSE;
}

// The fallback FALSE tells the caller that the parent need not be painted behind the part.
BOOL CUxTheme::IsThemeBackgroundPartiallyTransparent(HTHEME hTheme, int iPartId, int iStateId) const
{
    auto pfn = GetProc<BOOL(WINAPI*)(HTHEME, int, int)>("IsThemeBackgroundPartiallyTransparent");
    return pfn ? pfn(hTheme, iPartId, iStateId) : FALSE;
}

HRESULT CUxTheme::DrawThemeParentBackground(HWND hwnd, HDC hdc, RECT* pRect) const
{
    auto pfn = GetProc<HRESULT(WINAPI*)(HWND, HDC, RECT*)>("DrawThemeParentBackground");
    return pfn ? pfn(hwnd, hdc, pRect) : E_FAIL;
}

HRESULT CUxTheme::GetThemeBackgroundContentRect(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                                const RECT* pBoundingRect, RECT* pContentRect) const
{
    auto pfn = GetProc<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, RECT*)>("GetThemeBackgroundContentRect");
    return pfn ? pfn(hTheme, hdc, iPartId, iStateId, pBoundingRect, pContentRect) : E_FAIL;
}

// The font comes back as a LOGFONTW, so it must go to the wide CreateFontIndirectW even in an ANSI
// program.
HRESULT CUxTheme::GetThemeFont(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, int iPropId, LOGFONTW* pFont) const
{
    auto pfn = GetProc<HRESULT(WINAPI*)(HTHEME, HDC, int, int, int, LOGFONTW*)>("GetThemeFont");
    return pfn ? pfn(hTheme, hdc, iPartId, iStateId, iPropId, pFont) : E_FAIL;
}

HRESULT CUxTheme::GetThemeColor(HTHEME hTheme, int iPartId, int iStateId, int iPropId, COLORREF* pColor) const
{
    auto pfn = GetProc<HRESULT(WINAPI*)(HTHEME, int, int, int, COLORREF*)>("GetThemeColor");
    return pfn ? pfn(hTheme, iPartId, iStateId, iPropId, pColor) : E_FAIL;
}

// The three lengths count wide characters, not bytes.
HRESULT CUxTheme::GetCurrentThemeName(wchar_t* pszThemeFileName, int cchMaxNameChars, wchar_t* pszColorBuff,
                                      int cchMaxColorChars, wchar_t* pszSizeBuff, int cchMaxSizeChars) const
{
    auto pfn = GetProc<HRESULT(WINAPI*)(LPWSTR, int, LPWSTR, int, LPWSTR, int)>("GetCurrentThemeName");
    return pfn ? pfn(pszThemeFileName, cchMaxNameChars, pszColorBuff, cchMaxColorChars, pszSizeBuff, cchMaxSizeChars)
               : E_FAIL;
}

HRESULT CUxTheme::SetWindowTheme(HWND hwnd, const wchar_t* pszSubAppName, const wchar_t* pszSubIdList) const
{
    auto pfn = GetProc<HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR)>("SetWindowTheme");
    return pfn ? pfn(hwnd, pszSubAppName, pszSubIdList) : E_FAIL;
}
