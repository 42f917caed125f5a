#include "gui/controls/ThemeButton.h"

namespace
{
constexpr int kPushButtonPart = 1;   // BP_PUSHBUTTON
}

void CThemeButton::SetTheme(const CUxTheme* pTheme)
{
    m_pTheme = pTheme;
    if (!pTheme || !pTheme->IsAppThemed())
        SetFlat(FALSE, TRUE);
}

bool CThemeButton::IsThemed() const
{
    return m_pTheme && m_pTheme->IsAppThemed() && m_pTheme->IsThemeActive();
}

int CThemeButton::ThemeState() const
{
    if (m_bDisabled)
        return 4;   // PBS_DISABLED
    if (m_bPressed)
        return 3;   // PBS_PRESSED
    if (m_bHover)
        return 2;   // PBS_HOT
    if (m_bDefault)
        return 5;   // PBS_DEFAULTED
    return 1;       // PBS_NORMAL
}

void CThemeButton::DrawBackground(CDC* pDC, RECT* pRect)
{
    HTHEME hTheme = IsThemed() ? m_pTheme->OpenThemeData(m_hWnd, L"BUTTON") : nullptr;
    if (!hTheme)
    {
        CHoverButton::DrawBackground(pDC, pRect);
        return;
    }
    const int nState = ThemeState();
    if (m_pTheme->IsThemeBackgroundPartiallyTransparent(hTheme, kPushButtonPart, nState))
        m_pTheme->DrawThemeParentBackground(m_hWnd, pDC->m_hDC, pRect);
    m_pTheme->DrawThemeBackground(hTheme, pDC->m_hDC, kPushButtonPart, nState, pRect, nullptr);
    const RECT rcBounds = *pRect;
    m_pTheme->GetThemeBackgroundContentRect(hTheme, pDC->m_hDC, kPushButtonPart, nState, &rcBounds, pRect);
    m_pTheme->CloseThemeData(hTheme);
}

void CThemeButton::DrawBorder(CDC* pDC, RECT* pRect)
{
    if (!IsThemed())
        CHoverButton::DrawBorder(pDC, pRect);
}

// The style draws no focus of its own: without the rectangle a keyboard user could not tell which
// button Enter or Space would press.
bool CThemeButton::ShowsFocusRect(UINT nItemState) const
{
    if (IsThemed())
        return (nItemState & ODS_NOFOCUSRECT) == 0;
    return CHoverButton::ShowsFocusRect(nItemState);
}

LRESULT CThemeButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_THEMECHANGED)
    {
        SetFlat(IsThemed(), TRUE);
        Invalidate();
    }
    return CHoverButton::WindowProc(message, wParam, lParam);
}
