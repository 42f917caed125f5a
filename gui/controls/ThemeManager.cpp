#include "gui/controls/ThemeManager.h"

#include "gui/controls/ClassicPainter.h"
#include "gui/controls/ColorHLS.h"
#include "gui/controls/LunaPainter.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr COLORREF kHotTop = 0x5BC0F7;
constexpr COLORREF kHotBottom = 0xDCFFFF;
constexpr COLORREF kPressedTop = 0x1595EE;
constexpr COLORREF kPressedBottom = 0x94E6FB;

IPanelPainter* ProgramClassicPainter()
{
    static CClassicPainter s_painter;
    return &s_painter;
}

IPanelPainter* ProgramLunaPainter()
{
    static CLunaPainter s_painter(&g_UxTheme);
    return &s_painter;
}

int Blend(int nStart, int nEnd, double t)
{
    return (int)((1.0 - t) * nStart + t * nEnd);
}
}

// ---- CThemeManager -------------------------------------------------------------------------------

CThemeManager& CThemeManager::Instance()
{
    static CThemeManager s_manager(nullptr, nullptr, IsHighColorDisplay());
    return s_manager;
}

CThemeManager::CThemeManager(IPanelPainter* pClassicPainter, IPanelPainter* pLunaPainter, bool bHighColor)
    : m_pClassicPainter(pClassicPainter), m_pLunaPainter(pLunaPainter), m_bHighColor(bHighColor)
{
    SelectPainter();
}

CThemeManager::~CThemeManager()
{
    DeleteGradients();
}

void CThemeManager::SelectPainter()
{
    if (!m_pClassicPainter)
        m_pClassicPainter = ProgramClassicPainter();
    if (!m_pLunaPainter)
        m_pLunaPainter = ProgramLunaPainter();
    m_pPainter = m_pLunaPainter && m_pLunaPainter->IsAvailable() ? m_pLunaPainter : m_pClassicPainter;
}

void CThemeManager::ResetThemeColors()
{
    SelectPainter();
    m_crBk = 0;
    m_crFace = 0;
    DeleteGradients();
}

void CThemeManager::DeleteGradients()
{
    for (auto& entry : m_mapGradients)
        ::DeleteObject(entry.second);
    m_mapGradients.clear();
}

COLORREF CThemeManager::GetThemeBkColor()
{
    if (m_crBk == 0)
        m_crBk = m_bHighColor ? AdjustColorHLS(m_pPainter->GetBaseBkColor(), 50, -75) : m_pPainter->GetBaseBkColor();
    return m_crBk;
}

COLORREF CThemeManager::GetThemeFaceColor()
{
    if (m_crFace == 0)
        m_crFace =
            m_bHighColor ? AdjustColorHLS(m_pPainter->GetBaseFaceColor(), 75, -25) : m_pPainter->GetBaseFaceColor();
    return m_crFace;
}

COLORREF CThemeManager::GetThemeLightColor()
{
    return m_bHighColor ? AdjustColorHLS(GetThemeFaceColor(), 80, 0) : GetThemeFaceColor();
}

COLORREF CThemeManager::GetThemeBorderColor()
{
    return m_bHighColor ? AdjustColorHLS(GetThemeBkColor(), -30, 0) : ::GetSysColor(COLOR_BTNSHADOW);
}

void CThemeManager::DrawCachedGradient(int cx, int cy, COLORREF crEnd, COLORREF crStart, CDC* pDC, const RECT* pRect,
                                       bool bVertical)
{
    const DWORD dwKey = (crEnd & 0xFFFFFF) | ((bVertical ? 1u : 0u) << 24);
    auto found = m_mapGradients.find(dwKey);
    if (found == m_mapGradients.end())
    {
        HBITMAP hBitmap = ::CreateCompatibleBitmap(pDC->m_hDC, cx, cy);
        if (!hBitmap)
            return;
        CDC memDC;
        if (memDC.CreateCompatibleDC(pDC))
        {
            CGdiSelection select(memDC, hBitmap);
            FillGradient(&memDC, 0, 0, cx, cy, crEnd, crStart, bVertical);
        }
        found = m_mapGradients.emplace(dwKey, hBitmap).first;
    }
    CDC memDC;
    if (!memDC.CreateCompatibleDC(pDC))
        return;
    BITMAP info = {};
    ::GetObjectA(found->second, sizeof(info), &info);
    CGdiSelection select(memDC, found->second);
    pDC->StretchBlt(pRect->left, pRect->top, pRect->right - pRect->left, pRect->bottom - pRect->top, &memDC, 0, 0,
                    info.bmWidth, info.bmHeight, SRCCOPY);
}

void CThemeManager::DrawHotGradient(CDC* pDC, const RECT* pRect)
{
    if (m_bHighColor)
        DrawCachedGradient(32, 32, kHotBottom, kHotTop, pDC, pRect, true);
    else
        DrawCachedGradient(32, 32, ::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNFACE), pDC, pRect, true);
}

void CThemeManager::DrawPressedGradient(CDC* pDC, const RECT* pRect)
{
    if (m_bHighColor)
        DrawCachedGradient(32, 32, kPressedBottom, kPressedTop, pDC, pRect, true);
    else
        DrawCachedGradient(32, 32, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNSHADOW), pDC, pRect, true);
}

void CThemeManager::DrawPanelBackground(HDC hdc, const RECT* pRect)
{
    m_pPainter->DrawPanelBackground(hdc, pRect);
}

void CThemeManager::DrawGroupHeader(HDC hdc, const RECT* pGroupRect, const CString& strCaption, bool bCollapsed,
                                    bool bHot, bool bPressed, bool bHeaderOnly)
{
    m_pPainter->DrawGroupHeader(hdc, pGroupRect, strCaption, bCollapsed, bHot, bPressed, bHeaderOnly);
}

void CThemeManager::DrawItemText(HDC hdc, RECT* pRect, const CString& strText, int nFontKind, UINT nFormat)
{
    m_pPainter->DrawItemText(hdc, pRect, strText, nFontKind, nFormat);
}

void CThemeManager::DrawSpecialPanelBackground(HDC hdc, const RECT* pRect)
{
    m_pPainter->DrawSpecialPanelBackground(hdc, pRect);
}

void CThemeManager::DrawSpecialGroupHeader(HDC hdc, const RECT* pGroupRect, const CString& strCaption, bool bCollapsed,
                                           bool bHot, bool bPressed, bool bHeaderOnly)
{
    m_pPainter->DrawSpecialGroupHeader(hdc, pGroupRect, strCaption, bCollapsed, bHot, bPressed, bHeaderOnly);
}

void CThemeManager::DrawSpecialItemText(HDC hdc, RECT* pRect, const CString& strText, int nFontKind, UINT nFormat)
{
    m_pPainter->DrawSpecialItemText(hdc, pRect, strText, nFontKind, nFormat);
}

void CThemeManager::DrawCaption(HDC hdc, const RECT* pRect, const CString& strText, bool bCollapsed, bool bHot,
                                bool bPressed)
{
    m_pPainter->DrawCaption(hdc, pRect, strText, bCollapsed, bHot, bPressed);
}

HFONT CThemeManager::GetFont(HDC hdc, int nFontKind)
{
    return m_pPainter->GetFont(hdc, nFontKind);
}

COLORREF CThemeManager::GetBaseBkColor()
{
    return m_pPainter->GetBaseBkColor();
}

COLORREF CThemeManager::GetBaseFaceColor()
{
    return m_pPainter->GetBaseFaceColor();
}

void CThemeManager::FillBarGradient(CDC* pDC, const RECT* pRect)
{
    m_pPainter->FillBarGradient(pDC, pRect);
}

void CThemeManager::FillVertGradient(CDC* pDC, const RECT* pRect)
{
    m_pPainter->FillVertGradient(pDC, pRect);
}

void CThemeManager::FillGutterGradient(CDC* pDC, const RECT* pRect)
{
    m_pPainter->FillGutterGradient(pDC, pRect);
}

bool CThemeManager::IsThemed()
{
    return m_pPainter->IsThemed();
}

// ---- Free functions ------------------------------------------------------------------------------

IPanelPainter* GetThemePainter()
{
    return &CThemeManager::Instance();
}

bool IsHighColorDisplay()
{
    static const bool s_bHighColor = []() {
        HDC hScreen = ::GetDC(nullptr);
        const int nColorBits = ::GetDeviceCaps(hScreen, PLANES) * ::GetDeviceCaps(hScreen, BITSPIXEL);
        ::ReleaseDC(nullptr, hScreen);
        return nColorBits > 8;
    }();
    return s_bHighColor;
}

void ResetThemeColors()
{
    CThemeManager::Instance().ResetThemeColors();
}

COLORREF GetThemeBkColor()
{
    return CThemeManager::Instance().GetThemeBkColor();
}

COLORREF GetThemeFaceColor()
{
    return CThemeManager::Instance().GetThemeFaceColor();
}

COLORREF GetThemeLightColor()
{
    return CThemeManager::Instance().GetThemeLightColor();
}

COLORREF GetThemeBorderColor()
{
    return CThemeManager::Instance().GetThemeBorderColor();
}

COLORREF GetInactiveSelectionColor()
{
    const int MIN_CONTRAST = 20;
    const int LIGHTNESS_STEP = -10;
    const COLORREF crFace = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF crWindow = ::GetSysColor(COLOR_WINDOW);
    const int nContrast =
        std::max({std::abs(GetRValue(crFace) - GetRValue(crWindow)), std::abs(GetGValue(crFace) - GetGValue(crWindow)),
                  std::abs(GetBValue(crFace) - GetBValue(crWindow))});
    return nContrast >= MIN_CONTRAST ? crFace : AdjustColorHLS(crFace, LIGHTNESS_STEP, 0);
}

void FillGradient(CDC* pDC, int left, int top, int right, int bottom, COLORREF crEnd, COLORREF crStart, bool bVertical)
{
    const int nLines = bVertical ? bottom - top : right - left;
    for (int i = 0; i < nLines; ++i)
    {
        const double t = (double)i / nLines;
        const COLORREF cr =
            RGB(Blend(GetRValue(crStart), GetRValue(crEnd), t), Blend(GetGValue(crStart), GetGValue(crEnd), t),
                Blend(GetBValue(crStart), GetBValue(crEnd), t));
        const CRect line =
            bVertical ? CRect(left, top + i, right, top + i + 1) : CRect(left + i, top, left + i + 1, bottom);
        pDC->FillSolidRect(&line, cr);
    }
}

void DrawCachedGradient(int cx, int cy, COLORREF crEnd, COLORREF crStart, CDC* pDC, const RECT* pRect, bool bVertical)
{
    CThemeManager::Instance().DrawCachedGradient(cx, cy, crEnd, crStart, pDC, pRect, bVertical);
}

void DrawHotGradient(CDC* pDC, const RECT* pRect)
{
    CThemeManager::Instance().DrawHotGradient(pDC, pRect);
}

void DrawPressedGradient(CDC* pDC, const RECT* pRect)
{
    CThemeManager::Instance().DrawPressedGradient(pDC, pRect);
}
