/*
 * Draws panels, group headers, captions and item texts in flat colours. DrawGroupHeader and
 * DrawCaption fill their bar first and then share DrawBarContent for the text, the collapse glyph
 * and the edge around it under the mouse. The special variants pass straight to the ordinary ones.
 * Fonts and glyphs are made once in the constructor, while colours are asked for at each drawing,
 * so a change of system colours shows at the next repaint.
 */
#include "gui/controls/ClassicPainter.h"

#include "gui/controls/CaptionText.h"
#include "gui/controls/ColorHLS.h"
#include "gui/controls/ControlsResource.h"
#include "gui/controls/GdiSelectors.h"
#include "gui/controls/ThemeManager.h"

namespace
{
constexpr int kHeaderHeight = 24;
constexpr COLORREF kGlyphMask = RGB(255, 0, 255);

// The stock GUI font's description, read afresh for every font made from it.
LOGFONTA StockGuiFont()
{
    LOGFONTA logFont = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont);
    return logFont;
}

void FillFlat(HDC hdc, const RECT* pRect, COLORREF cr)
{
    CBorrowedDC(hdc).FillSolidRect(pRect, cr);
}
}

CClassicPainter::CClassicPainter()
{
    CreateFonts();
    CBitmap glyphs;
    // The bitmap is cut into cells 16 pixels wide, and its pixels in the mask colour become
    // transparent. If the list or the bitmap cannot be had, the list stays without pictures and
    // the bars are drawn without a glyph.
    if (m_imgGlyphs.Create(16, 16, ILC_COLOR4 | ILC_MASK, 2, 2) && glyphs.LoadFromResource(IDB_PANEL_GLYPHS))
        m_imgGlyphs.Add(glyphs, kGlyphMask);
}

CClassicPainter::~CClassicPainter() = default;

void CClassicPainter::CreateFonts()
{
    LOGFONTA logFont = StockGuiFont();
    m_fontNormal.CreateFromLogFont(&logFont);
    // Each font starts from a fresh description, so that the underline set for one does not carry
    // over to the next.
    logFont = StockGuiFont();
    logFont.lfUnderline = TRUE;
    m_fontUnderline.CreateFromLogFont(&logFont);
    logFont = StockGuiFont();
    m_fontText.CreateFromLogFont(&logFont);
    logFont = StockGuiFont();
    logFont.lfWeight = FW_BOLD;
    m_fontBold.CreateFromLogFont(&logFont);
    logFont = StockGuiFont();
    logFont.lfWeight = FW_BOLD;
    // A negative lfHeight asks for a character height, so adding 2 makes such a font smaller: -11
    // would become -9.
    logFont.lfHeight += 2;
    m_fontCaption.CreateFromLogFont(&logFont);
}

void CClassicPainter::DrawPanelBackground(HDC hdc, const RECT* pRect)
{
    FillFlat(hdc, pRect, ::GetSysColor(COLOR_WINDOW));
}

void CClassicPainter::DrawSpecialPanelBackground(HDC hdc, const RECT* pRect)
{
    DrawPanelBackground(hdc, pRect);
}

// Expects the bar to be filled already, and puts back the text and background colours it changes.
void CClassicPainter::DrawBarContent(HDC hdc, const RECT& rcBar, const CString& strCaption, bool bCollapsed, bool bHot,
                                     bool bPressed)
{
    CBorrowedDC dc(hdc);
    CDC* pDC = &dc;
    const COLORREF crFace = GetThemeFaceColor();
    {
        // Selected before the text is fitted, because FitTextWithEllipsis measures in the font the
        // DC holds.
        CGdiSelection font(hdc, m_fontCaption);
        const COLORREF crOldText = pDC->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
        // Where the DC draws text opaque, the cells behind the letters then match the bar.
        const COLORREF crOldBack = pDC->SetBkColor(crFace);
        CRect rcText(rcBar);
        rcText.left += 5;
        // Keeps the text clear of the glyph at the right end, as the fitting uses the width left
        // over.
        rcText.right -= kGlyphZone;
        // Fitted here: the system's ellipsis would drop the fitted text's own.
        pDC->DrawString(FitTextWithEllipsis(hdc, strCaption, rcText.Width()), &rcText,
                        kCaptionFormat & ~DT_END_ELLIPSIS);
        pDC->SetBkColor(crOldBack);
        pDC->SetTextColor(crOldText);
    }
    // In a bar from 0 to 200 and 24 high the centre is (188, 12). The glyph then starts at (180,
    // 4), and the box around it runs from (179, 3) to (197, 21).
    const int xCentre = rcBar.right - 12;
    const int yCentre = (rcBar.top + rcBar.bottom) / 2;
    m_imgGlyphs.Draw(pDC, bCollapsed ? 0 : 1, CPoint(xCentre - 8, yCentre - 8), ILD_TRANSPARENT);
    if (bHot)
    {
        CRect rcBox(xCentre - 9, yCentre - 9, xCentre + 9, yCentre + 9);
        // The edge is drawn in two halves, and pressing swaps their two styles, so the box looks
        // pushed in.
        const UINT nTopLeft = bPressed ? (BDR_RAISEDOUTER | BDR_SUNKENINNER) : (BDR_RAISEDOUTER | BDR_RAISEDINNER);
        const UINT nBottomRight = bPressed ? (BDR_RAISEDOUTER | BDR_RAISEDINNER) : (BDR_RAISEDOUTER | BDR_SUNKENINNER);
        pDC->DrawEdge(&rcBox, nTopLeft, BF_TOPLEFT);
        pDC->DrawEdge(&rcBox, nBottomRight, BF_BOTTOMRIGHT);
    }
}

// pGroupRect is the whole group: its top 24 pixels are the header and the rest is the body, drawn
// just for an open group when more than the header is wanted.
void CClassicPainter::DrawGroupHeader(HDC hdc, const RECT* pGroupRect, const CString& strCaption, bool bCollapsed,
                                      bool bHot, bool bPressed, bool bHeaderOnly)
{
    CBorrowedDC dc(hdc);
    CDC* pDC = &dc;
    const CRect rcHeader(pGroupRect->left, pGroupRect->top, pGroupRect->right, pGroupRect->top + kHeaderHeight);
    const COLORREF crFace = GetThemeFaceColor();
    {
        // Rounded at the top only: the lower part of the header is filled square.
        CRgn rounded;
        CBrush face(crFace);
        // The corners cut off by the region are not painted, so the background must be there
        // before. Should the region fail, the square part below is still filled.
        if (rounded.CreateRoundRectRgn(rcHeader.left, rcHeader.top, rcHeader.right, rcHeader.bottom, 4, 4))
            pDC->FillRgn(&rounded, &face);
        CRect rcLower(rcHeader.left, rcHeader.top + 4, rcHeader.right, rcHeader.bottom);
        pDC->FillSolidRect(&rcLower, crFace);
    }
    DrawBarContent(hdc, rcHeader, strCaption, bCollapsed, bHot, bPressed);
    if (!bCollapsed && !bHeaderOnly)
    {
        CPenSelector pen(hdc, ::GetSysColor(COLOR_BTNFACE));
        CBrushSelector brush(hdc, ::GetSysColor(COLOR_WINDOW));
        // The pen draws the body's frame and the brush fills its inside; the body begins where the
        // header ends, so the two do not overlap.
        pDC->Rectangle(pGroupRect->left, pGroupRect->top + kHeaderHeight, pGroupRect->right, pGroupRect->bottom);
    }
}

void CClassicPainter::DrawSpecialGroupHeader(HDC hdc, const RECT* pGroupRect, const CString& strCaption,
                                             bool bCollapsed, bool bHot, bool bPressed, bool bHeaderOnly)
{
    DrawGroupHeader(hdc, pGroupRect, strCaption, bCollapsed, bHot, bPressed, bHeaderOnly);
}

// The whole rectangle is one bar, with square corners and no body below.
void CClassicPainter::DrawCaption(HDC hdc, const RECT* pRect, const CString& strText, bool bCollapsed, bool bHot,
                                  bool bPressed)
{
    FillFlat(hdc, pRect, GetThemeFaceColor());
    DrawBarContent(hdc, *pRect, strText, bCollapsed, bHot, bPressed);
}

// pRect is handed on to DrawString, so with DT_CALCRECT in nFormat the caller gets the measured
// size back in it.
void CClassicPainter::DrawItemText(HDC hdc, RECT* pRect, const CString& strText, int nFontKind, UINT nFormat)
{
    CBorrowedDC dc(hdc);
    CDC* pDC = &dc;
    const int nColor = nFontKind == kFontHotLink        ? COLOR_HOTLIGHT
                       : nFontKind == kFontDisabledLink ? COLOR_GRAYTEXT
                                                        : COLOR_WINDOWTEXT;
    const COLORREF crOldText = pDC->SetTextColor(::GetSysColor(nColor));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    // Null for a kind GetFont does not know; the text is then drawn in the font the DC already
    // has.
    HFONT hFont = GetFont(hdc, nFontKind);
    HGDIOBJ hOldFont = hFont ? ::SelectObject(hdc, hFont) : nullptr;
    // Adding DT_NOPREFIX here shows ampersands as they are, whatever format the caller passes.
    pDC->DrawString(strText, pRect, nFormat | DT_NOPREFIX);
    if (hOldFont)
        ::SelectObject(hdc, hOldFont);
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(crOldText);
}

void CClassicPainter::DrawSpecialItemText(HDC hdc, RECT* pRect, const CString& strText, int nFontKind, UINT nFormat)
{
    DrawItemText(hdc, pRect, strText, nFontKind, nFormat);
}

// The fonts stay the painter's own: callers may select them but must not delete them. A disabled
// link shares the normal link's font and differs by its colour in DrawItemText.
HFONT CClassicPainter::GetFont(HDC, int nFontKind)
{
    switch (nFontKind)
    {
    case kFontLink:
    case kFontDisabledLink: return m_fontNormal;
    case kFontHotLink: return m_fontUnderline;
    case kFontText: return m_fontText;
    case kFontBold: return m_fontBold;
    default: return nullptr;
    }
}

COLORREF CClassicPainter::GetBaseBkColor()
{
    return ::GetSysColor(COLOR_BTNFACE);
}

COLORREF CClassicPainter::GetBaseFaceColor()
{
    return ::GetSysColor(COLOR_BTNFACE);
}

// One flat colour stands in for the gradient, the same one that fills the bars and headers.
void CClassicPainter::FillBarGradient(CDC* pDC, const RECT* pRect)
{
    pDC->FillSolidRect(pRect, GetThemeFaceColor());
}

void CClassicPainter::FillVertGradient(CDC* pDC, const RECT* pRect)
{
    pDC->FillSolidRect(pRect, GetThemeFaceColor());
}

void CClassicPainter::FillGutterGradient(CDC* pDC, const RECT* pRect)
{
    // Starts from the button face and not from the theme face colour used by the two fills above.
    pDC->FillSolidRect(pRect, AdjustColorHLS(::GetSysColor(COLOR_BTNFACE), 20, 0));
}
