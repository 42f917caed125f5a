#pragma once
// The program's browse, add and remove buttons: in a themed application flat and painted by the
// visual style ("BUTTON", push-button part), whose own hot and pressed looks replace the frame,
// with the focus rectangle inside the style's content area while keyboard cues are shown;
// otherwise the classic raised button. The choice is made again when the theme changes.

#include "gui/controls/HoverButton.h"
#include "gui/controls/UxTheme.h"

class CThemeButton : public CHoverButton
{
public:
    // The wrapper to draw through (usually &g_UxTheme); without one, or in an application that is
    // not themed, the button becomes the classic raised one.
    void SetTheme(const CUxTheme* pTheme);
    bool IsThemed() const;

    void DrawBackground(CDC* pDC, RECT* pRect) override;
    void DrawBorder(CDC* pDC, RECT* pRect) override;
    bool ShowsFocusRect(UINT nItemState) const override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int ThemeState() const;

    const CUxTheme* m_pTheme = nullptr;
};
