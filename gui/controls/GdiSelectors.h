#pragma once
// Scoped selections for owner drawing: each selector puts a pen, brush or font into a device
// context and puts the previous one back when it goes out of scope (selectors made in a row are
// undone in reverse order). A GDI object that could not be made is not reported: the selection
// then changes nothing useful and the previous object still comes back.

#include "ui/Gdi.h"

// A solid pen of width 1.
class CPenSelector : public CPen
{
public:
    CPenSelector(HDC hDC, COLORREF crColor);
    ~CPenSelector() override;
    void SetColor(COLORREF crColor);

private:
    HDC m_hDC;
    HGDIOBJ m_hOldPen;
};

// A solid brush, or the stock null brush for kNullBrushColor (frames without a fill).
class CBrushSelector : public CBrush
{
public:
    static constexpr COLORREF kNullBrushColor = 0xFFFFFFFF;

    CBrushSelector(HDC hDC, COLORREF crColor);
    ~CBrushSelector() override;

private:
    HDC m_hDC;
    HGDIOBJ m_hOldBrush;
};

// The system menu font or a stock font, with an optional text colour (kKeepTextColor leaves the
// text colour alone). Fonts it created are deleted after the previous font is back.
class CFontSelector
{
public:
    static constexpr COLORREF kKeepTextColor = 0xFF000000;

    explicit CFontSelector(HDC hDC, COLORREF crText = kKeepTextColor);
    CFontSelector(HDC hDC, int nStockFont, COLORREF crText = kKeepTextColor);
    ~CFontSelector();
    CFontSelector(const CFontSelector&) = delete;
    CFontSelector& operator=(const CFontSelector&) = delete;

    void SelectStockFont(int nStockFont);
    // The selector owns hFont from now on.
    void SelectFont(HFONT hFont);
    void SetTextColor(COLORREF crText);

private:
    void Unselect();
    void SelectHandle(HFONT hFont, bool bOwned);

    HFONT m_hFont = nullptr;
    bool m_bOwned = false;
    HDC m_hDC;
    HGDIOBJ m_hOldFont = nullptr;
    COLORREF m_crOldText = CLR_INVALID;   // the colour before the first change; CLR_INVALID: unchanged
};

// The current font in bold (weight 700) or normal (400) weight; selects nothing when the font
// already has the asked weight.
class CBoldFontSelector : public CFont
{
public:
    CBoldFontSelector(HDC hDC, BOOL bBold);
    ~CBoldFontSelector() override;

private:
    HDC m_hDC;
    HGDIOBJ m_hOldFont = nullptr;
};
