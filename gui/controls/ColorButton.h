#pragma once
// A small button in one colour, in two flavours chosen by its style: a rounded push button
// (BS_PUSHBUTTON), or a check box (any other button type) whose state flips on each click. The
// balloon tip's "Close" and "Do not show this again" are such buttons.

#include "ui/ImageList.h"
#include "ui/StandardControls.h"

class CColorButton : public CButton
{
public:
    CColorButton();

    BOOL IsChecked() const { return m_bChecked; }
    void SetChecked(BOOL bChecked) { m_bChecked = bChecked; }
    BOOL IsPushButton() const { return m_bPushButton; }

    void DrawItem(LPDRAWITEMSTRUCT pDrawItem) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    COLORREF m_crFace;
    COLORREF m_crPressedFace = RGB(0xFF, 0xFF, 0xB4);
    COLORREF m_crText = RGB(0, 0, 0);
    COLORREF m_crPressedText;

protected:
    void PreSubclassWindow() override;

private:
    void DrawPushButton(LPDRAWITEMSTRUCT pDrawItem);
    void DrawCheckBox(LPDRAWITEMSTRUCT pDrawItem);
    static void DrawDottedRect(CDC* pDC, const RECT& rect);
    static CImageList& LoadCheckBoxImages();

    CFont m_font;
    BOOL m_bChecked = FALSE;
    BOOL m_bPushButton = TRUE;
};
