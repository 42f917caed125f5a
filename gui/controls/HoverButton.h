#pragma once
// An owner-drawn push button with an optional icon beside or above its text, drawn either as the
// classic raised button or flat, with a frame only while the mouse is over it. It is the base of
// the themed button and is not used by itself.

#include "ui/StandardControls.h"

class CHoverButton : public CButton
{
public:
    // m_nIconAlign bits: the icon left of the text, right of it, or above it.
    enum IconAlign : UINT
    {
        kIconLeft = 0x01,
        kIconRight = 0x02,
        kIconTop = 0x04,
    };

    CHoverButton();
    ~CHoverButton() override;

    // The button owns hIcon from now on (the previous one is destroyed) and redraws at once.
    void SetIcon(HICON hIcon);
    void SetFlat(BOOL bFlat, BOOL bRedraw);
    // Takes effect at the next drawing.
    void SetBkColor(COLORREF crBk);

    BOOL IsFlat() const { return m_bFlat; }
    BOOL IsHovering() const { return m_bHover; }
    BOOL IsDefaultButton() const { return m_bDefault; }

    void DrawItem(LPDRAWITEMSTRUCT pDrawItem) override;
    virtual void DrawBackground(CDC* pDC, RECT* pRect);
    virtual void DrawBorder(CDC* pDC, RECT* pRect);
    // Whether the focused button shows the focus rectangle (flat ones only on request).
    virtual bool ShowsFocusRect(UINT nItemState) const;

    UINT m_nIconAlign = kIconLeft | 0x20;
    BOOL m_bDrawBorder = TRUE;   // a flat button shows a frame while hovered or pressed
    BOOL m_bFlatFocus = FALSE;   // a flat button also draws the focus rectangle

protected:
    void PreSubclassWindow() override;
    LRESULT DefaultWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CancelHover();

    void OnMouseMove(UINT nFlags, CPoint point);
    void OnMouseLeave();
    void OnKillFocus(CWnd* pNewWnd);
    LRESULT OnActivate(WPARAM wParam, LPARAM lParam);
    UINT OnGetDlgCode();
    LRESULT OnSetStyle(WPARAM wParam, LPARAM lParam);
    BOOL OnEraseBkgnd(CDC* pDC);

    BOOL m_bFlat = TRUE;
    BOOL m_bPressed = FALSE;
    BOOL m_bFocused = FALSE;
    BOOL m_bDisabled = FALSE;
    BOOL m_bHover = FALSE;
    BOOL m_bDefault = FALSE;
    COLORREF m_crBk;

    DECLARE_MESSAGE_MAP()

private:
    void DrawRaisedFrame(CDC* pDC, const RECT& rc);
    // Places the icon in rcItem and takes its room from *pTextRect.
    void DrawIcon(CDC* pDC, const RECT& rcItem, RECT* pTextRect, bool bHasText);
    void DrawCaption(CDC* pDC, const CString& strText, RECT rcText);

    HICON m_hIcon = nullptr;
    BYTE m_cxIcon = 0;
    BYTE m_cyIcon = 0;
};
