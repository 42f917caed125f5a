#pragma once
// The panel painter of the Windows XP default visual style ("luna.msstyles"): groups, captions and
// bars drawn with the style's "EXPLORERBAR" class through the visual-style wrapper. The theme
// manager chooses it only while IsAvailable answers true.

#include "gui/controls/PanelPainter.h"
#include "gui/controls/UxTheme.h"

#include <string>

class CLunaPainter : public IPanelPainter
{
public:
    // nCodePage: the code page of the program's ANSI texts (CP_ACP but in tests).
    explicit CLunaPainter(const CUxTheme* pTheme = &g_UxTheme, UINT nCodePage = CP_ACP);
    virtual ~CLunaPainter();
    CLunaPainter(const CLunaPainter&) = delete;
    CLunaPainter& operator=(const CLunaPainter&) = delete;

    // The style can be opened and its file name contains "luna.msstyles" in any letter case; a
    // failed name query counts as no such style.
    bool IsAvailable() override;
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
    bool IsThemed() override { return true; }

private:
    struct GroupParts
    {
        int nHead, nCollapse, nExpand, nBackground;
    };
    static const GroupParts kNormalGroup;
    static const GroupParts kSpecialGroup;

    HTHEME OpenExplorerBar() const;
    void DrawGroup(HDC hdc, const RECT* pGroupRect, const CString& strCaption, bool bCollapsed, bool bHot,
                   bool bPressed, bool bHeaderOnly, const GroupParts& parts);
    void DrawText(HDC hdc, RECT* pRect, const CString& strText, int nFontKind, UINT nFormat, int nPart);
    void DrawThemeString(HTHEME hTheme, HDC hdc, int nPart, const CString& strText, DWORD dwFlags,
                         const RECT* pRect) const;
    COLORREF GetThemeColorOr(int nPart, int nProp, COLORREF crDefault) const;
    // A font from the theme's TMT_FONT of nPart, with bUnderline or nWeight (0: as it is) applied.
    bool CreateThemeFont(CFont& font, HDC hdc, int nPart, bool bUnderline, int nWeight) const;
    std::wstring ToWide(const CString& strText) const;

    const CUxTheme* m_pTheme;
    UINT m_nCodePage;
    CFont m_fontLink;
    CFont m_fontBold;
    CFont m_fontText;
    CFont m_fontHeader;
};
