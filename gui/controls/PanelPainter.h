#pragma once
// The one drawing interface of the Explorer-bar look: task-panel groups and links, pane-stack
// captions, bar and menu backgrounds. The classic painter draws with system colours everywhere;
// the Luna painter with the visual style's "EXPLORERBAR" class. Callers draw through
// GetThemePainter (ThemeManager.h), never through a painter of their own, so that a change of
// painter takes effect everywhere at once.
//
// Font kinds: 0 a link, 1 a link under the mouse, 2 plain text, 3 bold text (anything else: no
// font). Fonts belong to the painter.

#include "ui/Gdi.h"
#include "ui/String.h"

#include <windows.h>

class IPanelPainter
{
public:
    virtual bool IsAvailable() = 0;
    virtual void DrawPanelBackground(HDC hdc, const RECT* pRect) = 0;
    // The group's header (its top 24 pixels) and, when expanded and not bHeaderOnly, the body frame.
    virtual void DrawGroupHeader(HDC hdc, const RECT* pGroupRect, const CString& strCaption, bool bCollapsed, bool bHot,
                                 bool bPressed, bool bHeaderOnly) = 0;
    virtual void DrawItemText(HDC hdc, RECT* pRect, const CString& strText, int nFontKind, UINT nFormat) = 0;
    virtual void DrawSpecialPanelBackground(HDC hdc, const RECT* pRect) = 0;
    virtual void DrawSpecialGroupHeader(HDC hdc, const RECT* pGroupRect, const CString& strCaption, bool bCollapsed,
                                        bool bHot, bool bPressed, bool bHeaderOnly) = 0;
    virtual void DrawSpecialItemText(HDC hdc, RECT* pRect, const CString& strText, int nFontKind, UINT nFormat) = 0;
    // A caption bar with the collapse or expand glyph.
    virtual void DrawCaption(HDC hdc, const RECT* pRect, const CString& strText, bool bCollapsed, bool bHot,
                             bool bPressed) = 0;
    virtual HFONT GetFont(HDC hdc, int nFontKind) = 0;
    virtual COLORREF GetBaseBkColor() = 0;
    virtual COLORREF GetBaseFaceColor() = 0;
    // The menu-bar strip and the status bar.
    virtual void FillBarGradient(CDC* pDC, const RECT* pRect) = 0;
    // The toolbar's background and the pushed menu-bar item.
    virtual void FillVertGradient(CDC* pDC, const RECT* pRect) = 0;
    // The image gutter of the popup menus.
    virtual void FillGutterGradient(CDC* pDC, const RECT* pRect) = 0;
    virtual bool IsThemed() { return false; }

protected:
    ~IPanelPainter() = default;
};

// Captions and item texts are the engine's names (folders, hosts, files): an '&' in them is a
// character, never a mnemonic. A caption stops short of its glyph at the right.
const UINT kCaptionFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
const int kGlyphZone = 24;

// Font kinds of DrawItemText and GetFont.
enum PanelFontKind
{
    kFontLink = 0,
    kFontHotLink = 1,
    kFontText = 2,
    kFontBold = 3,
    // A link whose command is disabled: the link's font in the system's grey text colour.
    kFontDisabledLink = 4,
};
