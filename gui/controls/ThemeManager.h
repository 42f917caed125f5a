#pragma once
// The program's one source of Explorer-bar colours, gradients and fonts. CThemeManager chooses the
// painter (the Luna painter while the Windows XP default style is active, else the classic one),
// forwards every drawing call to it, derives the palette from the painter's two base colours and
// keeps gradient bitmaps. GUI thread only.
//
// Palette on a display of more than 256 colours (the others get the base colours unchanged, and
// COLOR_BTNSHADOW for the border):
//   background  AdjustColorHLS(base background, +50, -75)   face   AdjustColorHLS(base face, +75, -25)
//   light       AdjustColorHLS(face, +80, 0)                 border AdjustColorHLS(background, -30, 0)
// Background and face are kept until ResetThemeColors; a colour that comes out black is worked
// out again on every call.

#include "gui/controls/PanelPainter.h"

#include <map>

class CThemeManager : public IPanelPainter
{
public:
    // The program's manager, made on first use with the program's painters.
    static CThemeManager& Instance();

    // A manager over painters of the caller's (null: the program's own) and a given colour depth.
    CThemeManager(IPanelPainter* pClassicPainter, IPanelPainter* pLunaPainter, bool bHighColor);
    virtual ~CThemeManager();
    CThemeManager(const CThemeManager&) = delete;
    CThemeManager& operator=(const CThemeManager&) = delete;

    // The Luna painter when it is available now, else the classic one.
    void SelectPainter();
    // Selects again and forgets the palette and the gradient bitmaps (after WM_SYSCOLORCHANGE).
    void ResetThemeColors();
    IPanelPainter* GetSelectedPainter() const { return m_pPainter; }

    COLORREF GetThemeBkColor();
    COLORREF GetThemeFaceColor();
    COLORREF GetThemeLightColor();
    COLORREF GetThemeBorderColor();

    // Stretches the bitmap kept for (crEnd, bVertical) onto pRect, first filling a cx x cy bitmap
    // from crStart to crEnd. Neither the size nor crStart tells bitmaps apart: the first one made
    // for a key serves every later request with that key.
    void DrawCachedGradient(int cx, int cy, COLORREF crEnd, COLORREF crStart, CDC* pDC, const RECT* pRect,
                            bool bVertical);
    void DrawHotGradient(CDC* pDC, const RECT* pRect);
    void DrawPressedGradient(CDC* pDC, const RECT* pRect);
    size_t GetCachedGradientCount() const { return m_mapGradients.size(); }

    // IPanelPainter, forwarded to the selected painter.
    bool IsAvailable() override { return true; }
    void DrawPanelBackground(HDC hdc, const RECT* pRect) override;
    void DrawGroupHeader(HDC hdc, const RECT* pGroupRect, const CString& strCaption, bool bCollapsed, bool bHot,
                         bool bPressed, bool bHeaderOnly) override;
    void DrawItemText(HDC hdc, RECT* pRect, const CString& strText, int nFontKind, UINT nFormat) override;
    void DrawSpecialPanelBackground(HDC hdc, const RECT* pRect) override;
    void DrawSpecialGroupHeader(HDC hdc, const RECT* pGroupRect, const CString& strCaption, bool bCollapsed, bool bHot,
                                bool bPressed, bool bHeaderOnly) override;
    void DrawSpecialItemText(HDC hdc, RECT* pRect, const CString& strText, int nFontKind, UINT nFormat) override;
    void DrawCaption(HDC hdc, const RECT* pRect, const CString& strText, bool bCollapsed, bool bHot,
                     bool bPressed) override;
    HFONT GetFont(HDC hdc, int nFontKind) override;
    COLORREF GetBaseBkColor() override;
    COLORREF GetBaseFaceColor() override;
    void FillBarGradient(CDC* pDC, const RECT* pRect) override;
    void FillVertGradient(CDC* pDC, const RECT* pRect) override;
    void FillGutterGradient(CDC* pDC, const RECT* pRect) override;
    bool IsThemed() override;

private:
    void DeleteGradients();

    IPanelPainter* m_pPainter = nullptr;
    IPanelPainter* m_pClassicPainter;
    IPanelPainter* m_pLunaPainter;
    bool m_bHighColor;
    COLORREF m_crBk = 0;
    COLORREF m_crFace = 0;
    std::map<DWORD, HBITMAP> m_mapGradients;
};

IPanelPainter* GetThemePainter();
// More than 256 colours on the screen; asked once (a later change of depth is not seen).
bool IsHighColorDisplay();
void ResetThemeColors();
COLORREF GetThemeBkColor();
COLORREF GetThemeFaceColor();
COLORREF GetThemeLightColor();
COLORREF GetThemeBorderColor();
// The background of a selected row while its list has no focus: the button face, darkened where
// it would hardly differ from the window colour (wine's light style: F5F5F5 on white).
COLORREF GetInactiveSelectionColor();
// Lines of one colour across the gradient's direction, from crStart at the top (or left) towards
// crEnd, the last line one step short of it; an empty span draws nothing.
void FillGradient(CDC* pDC, int left, int top, int right, int bottom, COLORREF crEnd, COLORREF crStart, bool bVertical);
void DrawCachedGradient(int cx, int cy, COLORREF crEnd, COLORREF crStart, CDC* pDC, const RECT* pRect, bool bVertical);
// Backgrounds of a hot and of a pressed (or checked) toolbar button.
void DrawHotGradient(CDC* pDC, const RECT* pRect);
void DrawPressedGradient(CDC* pDC, const RECT* pRect);
