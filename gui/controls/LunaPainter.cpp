/*
 * Draws panel backgrounds, groups, captions, item texts and bars in the colours and parts of the
 * visual style. A call that needs the theme opens it through OpenExplorerBar, and a CThemeHandle
 * closes it at the end of the scope, so no theme handle is kept between calls. The normal and
 * special variants share DrawGroup and DrawText and differ just in the part numbers they pass.
 * Text takes one of two ways: converted to UTF-16 and drawn by the theme, or drawn by GDI with a
 * font that CreateThemeFont builds on first use and a member then keeps.
 */
#include "gui/controls/LunaPainter.h"

#include "gui/controls/ColorHLS.h"
#include "gui/controls/GdiSelectors.h"
#include "gui/controls/ThemeManager.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <cwchar>
#include <cwctype>

namespace
{
// DrawGroup measures both the bottom of the header and the top of the body frame with this height,
// so the two stay joined when it changes.
constexpr int kHeaderHeight = 24;
constexpr int kPanelBackground = 1;    // EBP_HEADERBACKGROUND
constexpr int kCaptionHead = 8;        // EBP_NORMALGROUPHEAD
constexpr int kCaptionCollapse = 6;    // EBP_NORMALGROUPCOLLAPSE
constexpr int kCaptionExpand = 7;      // EBP_NORMALGROUPEXPAND
constexpr int kFontPart = 5;           // EBP_NORMALGROUPBACKGROUND
constexpr int kPropFont = 210;         // TMT_FONT
constexpr int kPropTextColor = 3803;   // TMT_TEXTCOLOR
constexpr int kPropGradient1 = 3810;   // TMT_GRADIENTCOLOR1
constexpr int kPropGradient2 = 3811;   // TMT_GRADIENTCOLOR2
constexpr int kNameLength = 260;

// Pressed wins over hot: hot and pressed together give 3, hot alone 2, neither 1.
int GlyphState(bool bHot, bool bPressed)
{
    return bPressed ? 3 : bHot ? 2 : 1;
}

// Closes the theme handle at the end of a drawing call.
class CThemeHandle
{
public:
    CThemeHandle(const CUxTheme* pTheme, HTHEME hTheme) : m_pTheme(pTheme), m_hTheme(hTheme) {}
    ~CThemeHandle()
    {
        // The theme may fail to open; a null handle is then held and there is nothing to close.
        if (m_hTheme)
            m_pTheme->CloseThemeData(m_hTheme);
    }
    // A copy would close the same handle a second time.
    CThemeHandle(const CThemeHandle&) = delete;
    CThemeHandle& operator=(const CThemeHandle&) = delete;
    operator HTHEME() const { return m_hTheme; }

private:
    const CUxTheme* m_pTheme;
    HTHEME m_hTheme;
};
}

// The order is head, collapse, expand, background. DrawGroup uses the first three, the item texts
// the last.
const CLunaPainter::GroupParts CLunaPainter::kNormalGroup = {8, 6, 7, 5};
const CLunaPainter::GroupParts CLunaPainter::kSpecialGroup = {12, 10, 11, 9};

CLunaPainter::CLunaPainter(const CUxTheme* pTheme, UINT nCodePage) : m_pTheme(pTheme), m_nCodePage(nCodePage)
{
}

CLunaPainter::~CLunaPainter() = default;

HTHEME CLunaPainter::OpenExplorerBar() const
{
    CWnd* pMainWnd = GetMainWnd();
    // With no main window the theme is opened for a null window.
    return m_pTheme->OpenThemeData(pMainWnd ? pMainWnd->m_hWnd : nullptr, L"EXPLORERBAR");
}

std::wstring CLunaPainter::ToWide(const CString& strText) const
{
    const int nLength = strText.GetLength();
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered before
    // the call.
    if (nLength == 0)
        return std::wstring();
    // The first call has no buffer and just counts. As the length is passed explicitly, the count
    // includes no terminator and becomes the exact string size: in code page 932 one double-byte
    // character has nLength 2 and cchWide 1.
    const int cchWide = ::MultiByteToWideChar(m_nCodePage, 0, strText, nLength, nullptr, 0);
    if (cchWide <= 0)
        return std::wstring();
    std::wstring strWide(cchWide, L'\0');
    ::MultiByteToWideChar(m_nCodePage, 0, strText, nLength, &strWide[0], cchWide);
    return strWide;
}

void CLunaPainter::DrawThemeString(HTHEME hTheme, HDC hdc, int nPart, const CString& strText, DWORD dwFlags,
                                   const RECT* pRect) const
{
    // The length of the converted text: with a multibyte code page it is shorter than the ANSI one.
    const std::wstring strWide = ToWide(strText);
    m_pTheme->DrawThemeText(hTheme, hdc, nPart, 0, strWide.c_str(), (int)strWide.size(), dwFlags, 0, pRect);
}

bool CLunaPainter::IsAvailable()
{
    HTHEME hTheme = OpenExplorerBar();
    if (!hTheme)
        return false;
    // Only the success of opening matters here, so the handle is closed before the name is asked
    // for.
    m_pTheme->CloseThemeData(hTheme);
    wchar_t szFile[kNameLength] = {}, szColor[kNameLength] = {}, szSize[kNameLength] = {};
    if (FAILED(m_pTheme->GetCurrentThemeName(szFile, kNameLength, szColor, kNameLength, szSize, kNameLength)))
        return false;
    // Guarantees an end for the loop and the search below, even if the name fills the whole
    // buffer.
    szFile[kNameLength - 1] = L'\0';
    for (wchar_t* p = szFile; *p; ++p)
        *p = (wchar_t)std::towlower(*p);
    return std::wcsstr(szFile, L"luna.msstyles") != nullptr;
}

void CLunaPainter::DrawPanelBackground(HDC hdc, const RECT* pRect)
{
    CThemeHandle hTheme(m_pTheme, OpenExplorerBar());
    m_pTheme->DrawThemeBackground(hTheme, hdc, kPanelBackground, 0, pRect, nullptr);
}

void CLunaPainter::DrawSpecialPanelBackground(HDC hdc, const RECT* pRect)
{
    DrawPanelBackground(hdc, pRect);
}

void CLunaPainter::DrawGroupHeader(HDC hdc, const RECT* pGroupRect, const CString& strCaption, bool bCollapsed,
                                   bool bHot, bool bPressed, bool bHeaderOnly)
{
    DrawGroup(hdc, pGroupRect, strCaption, bCollapsed, bHot, bPressed, bHeaderOnly, kNormalGroup);
}

void CLunaPainter::DrawSpecialGroupHeader(HDC hdc, const RECT* pGroupRect, const CString& strCaption, bool bCollapsed,
                                          bool bHot, bool bPressed, bool bHeaderOnly)
{
    DrawGroup(hdc, pGroupRect, strCaption, bCollapsed, bHot, bPressed, bHeaderOnly, kSpecialGroup);
}

// Paints from back to front: head, caption, glyph, then the body frame. The header hangs from the
// top of pGroupRect at a fixed height; the bottom of the rectangle matters just for the frame.
void CLunaPainter::DrawGroup(HDC hdc, const RECT* pGroupRect, const CString& strCaption, bool bCollapsed, bool bHot,
                             bool bPressed, bool bHeaderOnly, const GroupParts& parts)
{
    CThemeHandle hTheme(m_pTheme, OpenExplorerBar());
    CBorrowedDC dc(hdc);
    const CRect rcHeader(pGroupRect->left, pGroupRect->top, pGroupRect->right, pGroupRect->top + kHeaderHeight);
    CRect rcBackground(rcHeader);
    // The head part reaches 3 pixels above the group: with top 100 it fills 97 to 124, while
    // caption and glyph are still placed from 100. The caller's area above the group must allow
    // for this.
    rcBackground.top -= 3;
    m_pTheme->DrawThemeBackground(hTheme, hdc, parts.nHead, 0, &rcBackground, nullptr);

    CRect rcText(rcHeader);
    rcText.left += 5;
    // Keeps the caption clear of the glyph at the right end.
    rcText.right -= kGlyphZone;
    if (bHot)
    {
        // Under the mouse the caption is lighter than the theme draws it.
        if (!m_fontHeader.GetSafeHandle())
            CreateThemeFont(m_fontHeader, hdc, parts.nHead, false, 0);
        // White is the starting value for a style that has no text colour for this part.
        COLORREF crText = RGB(255, 255, 255);
        m_pTheme->GetThemeColor(hTheme, parts.nHead, 0, kPropTextColor, &crText);
        CGdiSelection font(hdc, m_fontHeader);
        // The DC belongs to the caller, so the text colour and background mode are kept and put
        // back after drawing.
        const COLORREF crOldText = dc.SetTextColor(AdjustColorHLS(crText, 30, 100));
        const int nOldMode = dc.SetBkMode(TRANSPARENT);
        dc.DrawString(strCaption, &rcText, kCaptionFormat);
        dc.SetBkMode(nOldMode);
        dc.SetTextColor(crOldText);
    }
    else
    {
        DrawThemeString(hTheme, hdc, parts.nHead, strCaption, kCaptionFormat, &rcText);
    }

    // The glyph takes the last 24 pixels of the header, less its top row: a header from 100 to 124
    // with right edge 300 gives 276 to 300 across and 101 to 124 down.
    const CRect rcGlyph(rcHeader.right - 24, rcHeader.top + 1, rcHeader.right, rcHeader.bottom);
    m_pTheme->DrawThemeBackground(hTheme, hdc, bCollapsed ? parts.nExpand : parts.nCollapse, GlyphState(bHot, bPressed),
                                  &rcGlyph, nullptr);
    if (!bCollapsed && !bHeaderOnly)
    {
        // Rectangle also fills the body with the window colour, so the group's items must be
        // painted after this call.
        CPenSelector pen(hdc, GetThemeBorderColor());
        CBrushSelector brush(hdc, ::GetSysColor(COLOR_WINDOW));
        dc.Rectangle(pGroupRect->left, pGroupRect->top + kHeaderHeight, pGroupRect->right, pGroupRect->bottom);
    }
}

void CLunaPainter::DrawItemText(HDC hdc, RECT* pRect, const CString& strText, int nFontKind, UINT nFormat)
{
    DrawText(hdc, pRect, strText, nFontKind, nFormat, kNormalGroup.nBackground);
}

void CLunaPainter::DrawSpecialItemText(HDC hdc, RECT* pRect, const CString& strText, int nFontKind, UINT nFormat)
{
    DrawText(hdc, pRect, strText, nFontKind, nFormat, kSpecialGroup.nBackground);
}

// A plain link is left to the theme, which supplies font and colour of nPart. The other kinds need
// a colour or font of their own, so they go through GDI with the font from GetFont. Both ways add
// DT_NOPREFIX, which makes an ampersand in the text show as itself.
void CLunaPainter::DrawText(HDC hdc, RECT* pRect, const CString& strText, int nFontKind, UINT nFormat, int nPart)
{
    if (nFontKind == kFontLink)
    {
        CThemeHandle hTheme(m_pTheme, OpenExplorerBar());
        DrawThemeString(hTheme, hdc, nPart, strText, nFormat | DT_NOPREFIX, pRect);
        return;
    }
    COLORREF crText = ::GetSysColor(COLOR_WINDOWTEXT);
    // A hot link starts from the theme's own text colour, or from white when the style gives none,
    // and is then adjusted.
    if (nFontKind == kFontHotLink)
        crText = AdjustColorHLS(GetThemeColorOr(nPart, kPropTextColor, RGB(255, 255, 255)), 55, 100);
    else if (nFontKind == kFontDisabledLink)
        crText = ::GetSysColor(COLOR_GRAYTEXT);
    CBorrowedDC dc(hdc);
    const COLORREF crOldText = dc.SetTextColor(crText);
    const int nOldMode = dc.SetBkMode(TRANSPARENT);
    HFONT hFont = GetFont(hdc, nFontKind);
    // For an unknown kind GetFont returns null: the text is drawn in the font the DC already has,
    // and nothing needs restoring.
    HGDIOBJ hOldFont = hFont ? ::SelectObject(hdc, hFont) : nullptr;
    dc.DrawString(strText, pRect, nFormat | DT_NOPREFIX);
    if (hOldFont)
        ::SelectObject(hdc, hOldFont);
    dc.SetBkMode(nOldMode);
    dc.SetTextColor(crOldText);
}

// Unlike DrawGroup, the bar takes its full height from pRect, and hot and pressed change the glyph
// but not the text.
void CLunaPainter::DrawCaption(HDC hdc, const RECT* pRect, const CString& strText, bool bCollapsed, bool bHot,
                               bool bPressed)
{
    CThemeHandle hTheme(m_pTheme, OpenExplorerBar());
    CRect rcBar(*pRect);
    // Widens the bar by 2 pixels at each side: 10 to 210 becomes 8 to 212. Text and glyph are
    // placed from the widened bar, so the glyph spans 188 to 212.
    rcBar.InflateRect(2, 0);
    m_pTheme->DrawThemeBackground(hTheme, hdc, kCaptionHead, 0, &rcBar, nullptr);
    CRect rcText(rcBar);
    rcText.left += 5;
    rcText.right -= kGlyphZone;
    DrawThemeString(hTheme, hdc, kCaptionHead, strText, kCaptionFormat, &rcText);
    const CRect rcGlyph(rcBar.right - 24, rcBar.top + 1, rcBar.right, rcBar.bottom);
    m_pTheme->DrawThemeBackground(hTheme, hdc, bCollapsed ? kCaptionExpand : kCaptionCollapse,
                                  GlyphState(bHot, bPressed), &rcGlyph, nullptr);
}

// The theme answers with a LOGFONTW while the font is created from a LOGFONTA, so the numeric
// fields are copied one by one and the face name is converted. The result is false when GDI can't
// create the font.
bool CLunaPainter::CreateThemeFont(CFont& font, HDC hdc, int nPart, bool bUnderline, int nWeight) const
{
    LOGFONTW wide = {};
    {
        CThemeHandle hTheme(m_pTheme, OpenExplorerBar());
        // After a failed query the structure is cleared again, so the font is made from GDI's
        // defaults and not from half-filled fields.
        if (FAILED(m_pTheme->GetThemeFont(hTheme, hdc, nPart, 0, kPropFont, &wide)))
            wide = {};
    }
    LOGFONTA logFont = {};
    logFont.lfHeight = wide.lfHeight;
    logFont.lfWidth = wide.lfWidth;
    logFont.lfEscapement = wide.lfEscapement;
    logFont.lfOrientation = wide.lfOrientation;
    logFont.lfWeight = wide.lfWeight;
    logFont.lfItalic = wide.lfItalic;
    logFont.lfUnderline = wide.lfUnderline;
    logFont.lfStrikeOut = wide.lfStrikeOut;
    logFont.lfCharSet = wide.lfCharSet;
    logFont.lfOutPrecision = wide.lfOutPrecision;
    logFont.lfClipPrecision = wide.lfClipPrecision;
    logFont.lfQuality = wide.lfQuality;
    logFont.lfPitchAndFamily = wide.lfPitchAndFamily;
    // The conversion below gets the length -1 and reads up to a terminator, so one must be
    // present.
    wide.lfFaceName[LF_FACESIZE - 1] = L'\0';
    ::WideCharToMultiByte(m_nCodePage, 0, wide.lfFaceName, -1, logFont.lfFaceName, LF_FACESIZE, nullptr, nullptr);
    // A converted name that doesn't fit can leave the buffer without a terminator.
    logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    if (bUnderline)
        logFont.lfUnderline = TRUE;
    // A weight of 0 keeps the theme's own; FW_BOLD replaces it.
    if (nWeight)
        logFont.lfWeight = nWeight;
    return font.CreateFromLogFont(&logFont);
}

// The painter owns the fonts it returns, so callers may select them but must not delete them. Each
// font is built at the first request; if that fails the handle stays null and the next request
// tries again.
HFONT CLunaPainter::GetFont(HDC hdc, int nFontKind)
{
    switch (nFontKind)
    {
    case kFontLink:
    case kFontHotLink:
    case kFontDisabledLink:
        // The three link kinds share one underlined font, because they differ in colour alone.
        if (!m_fontLink.GetSafeHandle())
            CreateThemeFont(m_fontLink, hdc, kFontPart, true, 0);
        return m_fontLink;
    case kFontText:
        if (!m_fontText.GetSafeHandle())
            CreateThemeFont(m_fontText, hdc, kFontPart, false, 0);
        return m_fontText;
    case kFontBold:
        if (!m_fontBold.GetSafeHandle())
            CreateThemeFont(m_fontBold, hdc, kFontPart, false, FW_BOLD);
        return m_fontBold;
    default: return nullptr;
    }
}

COLORREF CLunaPainter::GetThemeColorOr(int nPart, int nProp, COLORREF crDefault) const
{
    CThemeHandle hTheme(m_pTheme, OpenExplorerBar());
    COLORREF crColor = crDefault;
    // Sets the default again, since a failed query gives no promise about what it left in crColor.
    if (FAILED(m_pTheme->GetThemeColor(hTheme, nPart, 0, nProp, &crColor)))
        crColor = crDefault;
    return crColor;
}

COLORREF CLunaPainter::GetBaseBkColor()
{
    return GetThemeColorOr(kFontPart, kPropGradient1, ::GetSysColor(COLOR_BTNFACE));
}

COLORREF CLunaPainter::GetBaseFaceColor()
{
    return GetThemeColorOr(kFontPart, kPropGradient2, ::GetSysColor(COLOR_BTNFACE));
}

void CLunaPainter::FillBarGradient(CDC* pDC, const RECT* pRect)
{
    // Goes from the light colour to the face colour; the two fills below pass the same colours in
    // the opposite order.
    DrawCachedGradient(128, 32, GetThemeLightColor(), GetThemeFaceColor(), pDC, pRect, false);
}

void CLunaPainter::FillVertGradient(CDC* pDC, const RECT* pRect)
{
    DrawCachedGradient(32, 32, GetThemeFaceColor(), GetThemeLightColor(), pDC, pRect, true);
}

void CLunaPainter::FillGutterGradient(CDC* pDC, const RECT* pRect)
{
    DrawCachedGradient(16, 16, GetThemeFaceColor(), GetThemeLightColor(), pDC, pRect, false);
}
