#pragma once
// The panel painter of the classic look: system colours and GDI only, available everywhere.

#include "gui/controls/PanelPainter.h"
#include "ui/ImageList.h"

class CClassicPainter : public IPanelPainter
{
public:
    // The glyphs come from bitmap IDB_PANEL_GLYPHS of the resource module.
    CClassicPainter();
    virtual ~CClassicPainter();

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
    bool IsThemed() override { return false; }

    // The caption's height as made: the stock font's raw lfHeight plus 2 (so with the usual
    // negative height the caption font is smaller than the stock font).
    CFont& GetCaptionFont() { return m_fontCaption; }

private:
    // Caption text, glyph and, when hot, the raised or sunken box around the glyph, in rcBar.
    void DrawBarContent(HDC hdc, const RECT& rcBar, const CString& strCaption, bool bCollapsed, bool bHot,
                        bool bPressed);
    void CreateFonts();

    CFont m_fontNormal;
    CFont m_fontUnderline;
    CFont m_fontBold;
    CFont m_fontText;
    CFont m_fontCaption;
    CImageList m_imgGlyphs;   // 0 expand (chevrons down), 1 collapse (chevrons up)
};
