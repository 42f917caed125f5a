#pragma once
// CToolTipWndEx: a balloon tip of the program's own drawing: a pale-yellow rounded box with a
// stem that points at a spot on the screen, an optional icon, a text of one or more lines ("\n"
// breaks a line, nothing else does), and optionally a "Close" button and a "Do not show this
// again" check box under an etched line. The stem sits at the corner that faces the anchor: the
// balloon lies right of the anchor in the parent's left half, left of it otherwise, below it in
// the upper half and above it otherwise.

#include "gui/controls/ColorButton.h"
#include "ui/String.h"
#include "ui/Wnd.h"

class CToolTipWndEx : public CWnd
{
public:
    // Parts of a balloon (m_nFlags, m_nNewFlags, and the flags of a tool).
    enum
    {
        PART_CLOSE = 1,
        PART_CHECK = 2,
        PART_ICON = 4,
        PART_TEXT = 8
    };
    // Where the stem is.
    enum
    {
        STEM_TOP_LEFT = 0,
        STEM_TOP_RIGHT = 1,
        STEM_BOTTOM_RIGHT = 2,
        STEM_BOTTOM_LEFT = 3
    };
    static const UINT ID_CLOSE = 556;
    static const UINT ID_CHECK = 557;
    static const COLORREF CLOSE_PRESSED_COLOR = 0x96DCDC;

    CToolTipWndEx();

    BOOL Create(CWnd* pParent);
    void SetText(const char* pszText);
    // A null icon is ignored.
    void SetIcon(HICON hIcon);
    void SetCloseCaption(const CString& strCaption);
    // Lays the balloon out for the anchor (screen coordinates) inside the parent rectangle and
    // shows it top-most without activating it.
    void ShowAt(const POINT* pAnchor, const RECT* prcParent);
    void Hide();
    virtual void OnHide() {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo) override;

    bool IsShown() const { return m_bShown; }
    COLORREF GetBalloonColor() const { return m_crBalloon; }
    // The rounded box without the stem, in client coordinates.
    CRect GetBodyRect() const;
    // The quarter of the parent that holds the anchor gives the stem's corner.
    static int ChooseStem(const POINT& ptAnchor, const RECT& rcParent);

    int m_nStem = STEM_TOP_LEFT;
    bool m_bShown = false;
    int m_nFlags = PART_CLOSE | PART_CHECK;
    int m_nNewFlags = PART_CLOSE | PART_CHECK;
    CString m_strCloseCaption;
    CString m_strCheckCaption;
    CString m_strText;
    CColorButton m_btnCheck;
    CColorButton m_btnClose;
    HICON m_hIcon = nullptr;   // not owned
    int m_nIconCx = 0;
    int m_nIconCy = 0;

protected:
    DECLARE_MESSAGE_MAP()
    void OnPaint();

    void Layout(const POINT* pAnchor, const RECT* prcParent);

private:
    bool HasButton() const { return (m_nFlags & (PART_CLOSE | PART_CHECK)) != 0; }
    bool IsMultiLine() const { return m_strText.Find('\n') >= 0; }
    CSize MeasureBody();
    // The buttons' widths from their captions, measured in dc.
    int CloseButtonWidth(CDC& dc) const;
    int CheckBoxWidth(CDC& dc) const;
    void MakeRegion(int W, int H);
    void PlaceByStem();
    void PlaceButtons();

    const char* m_pszClass;
    COLORREF m_crBalloon;
};
