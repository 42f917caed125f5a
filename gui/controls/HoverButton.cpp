/*
 * Turns a push button into an owner-drawn one and paints it entirely in DrawItem. Mouse, focus and
 * activation messages only change m_bHover and invalidate; the next DrawItem reads that flag
 * together with the pressed, focused and disabled states it takes from the draw request. Because
 * the owner-draw style takes the place of the default-button style, m_bDefault remembers that role
 * from PreSubclassWindow on, OnSetStyle updates it and OnGetDlgCode reports it to the dialog
 * manager.
 */
#include "gui/controls/HoverButton.h"

#include "gui/controls/GdiSelectors.h"

namespace
{
constexpr int kIconGap = 7;
}

BEGIN_MESSAGE_MAP(CHoverButton, CButton)
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_KILLFOCUS()
ON_MESSAGE(WM_ACTIVATE, OnActivate)
ON_WM_GETDLGCODE()
ON_MESSAGE(BM_SETSTYLE, OnSetStyle)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CHoverButton::CHoverButton() : m_crBk(::GetSysColor(COLOR_BTNFACE))
{
}

CHoverButton::~CHoverButton()
{
    if (m_hIcon)
        ::DestroyIcon(m_hIcon);
}

void CHoverButton::SetIcon(HICON hIcon)
{
    if (m_hIcon)
        ::DestroyIcon(m_hIcon);
    m_hIcon = hIcon;
    m_cxIcon = m_cyIcon = 0;
    ICONINFO info = {};
    if (hIcon && ::GetIconInfo(hIcon, &info))
    {
        // An icon's hotspot is its centre, so twice the hotspot gives the size: 8 becomes 16.
        m_cxIcon = (BYTE)(info.xHotspot * 2);
        m_cyIcon = (BYTE)(info.yHotspot * 2);
        // GetIconInfo creates these bitmaps for the caller, so they leak unless deleted here.
        if (info.hbmMask)
            ::DeleteObject(info.hbmMask);
        if (info.hbmColor)
            ::DeleteObject(info.hbmColor);
    }
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CHoverButton::SetFlat(BOOL bFlat, BOOL bRedraw)
{
    m_bFlat = bFlat;
    if (bRedraw && m_hWnd)
        Invalidate();
}

void CHoverButton::SetBkColor(COLORREF crBk)
{
    m_crBk = crBk;
}

void CHoverButton::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    // Must be read before the next line: BS_OWNERDRAW occupies the same type bits as
    // BS_DEFPUSHBUTTON, so afterwards the style no longer tells whether this is the default
    // button.
    m_bDefault = (GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    ModifyStyle(0x1F, BS_OWNERDRAW, SWP_FRAMECHANGED);
}

LRESULT CHoverButton::DefaultWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A double click acts as two clicks.
    if (message == WM_LBUTTONDBLCLK)
        message = WM_LBUTTONDOWN;
    return CButton::DefaultWindowProc(message, wParam, lParam);
}

// Shared by mouse leave, focus loss and deactivation. It repaints only when the hover state really
// ends, so repeated calls cause no flicker.
void CHoverButton::CancelHover()
{
    if (m_bFlat && m_bHover)
    {
        m_bHover = FALSE;
        Invalidate();
    }
}

void CHoverButton::OnMouseMove(UINT nFlags, CPoint point)
{
    Default();
    // A press that began elsewhere does not light the button up.
    if (!m_bFlat || ((nFlags & MK_LBUTTON) && !m_bHover))
        return;
    ClientToScreen(&point);
    // While the button is held down, the mouse is captured and moves arrive from outside the
    // button too, so the window under the point decides. Dragging off ends the hover, and the test
    // above keeps it off until a move comes without the left button.
    if (::WindowFromPoint(point) == m_hWnd)
    {
        if (!m_bHover)
        {
            m_bHover = TRUE;
            Invalidate();
            // A request for the leave message serves only once, so it is made again each time a
            // hover begins.
            TrackMouseLeave();
        }
    }
    else
    {
        CancelHover();
    }
}

void CHoverButton::OnMouseLeave()
{
    CancelHover();
}

void CHoverButton::OnKillFocus(CWnd*)
{
    Default();
    CancelHover();
}

LRESULT CHoverButton::OnActivate(WPARAM wParam, LPARAM)
{
    LRESULT nResult = Default();
    if (LOWORD(wParam) == WA_INACTIVE)
        CancelHover();
    return nResult;
}

UINT CHoverButton::OnGetDlgCode()
{
    // The dialog manager finds the default button through these codes, and the owner-draw style
    // alone would not reveal it.
    return (UINT)Default() | (m_bDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

LRESULT CHoverButton::OnSetStyle(WPARAM wParam, LPARAM lParam)
{
    // Other button types leave m_bDefault as it is. In the value passed on, clearing 0x14 and
    // setting BS_OWNERDRAW (0x0B) makes the low five bits exactly 0x0B whatever was asked, so a
    // request for BS_DEFPUSHBUTTON (0x01) also arrives as 0x0B.
    const UINT nType = (UINT)wParam & 0x1F;
    if (nType == BS_PUSHBUTTON || nType == BS_DEFPUSHBUTTON)
        m_bDefault = nType == BS_DEFPUSHBUTTON;
    // The dialog manager moves the default between buttons this way; the button stays owner-drawn.
    return DefaultWindowProc(BM_SETSTYLE, (wParam & ~(WPARAM)0x14) | BS_OWNERDRAW, lParam);
}

BOOL CHoverButton::OnEraseBkgnd(CDC*)
{
    return TRUE;   // DrawItem paints the whole button
}

void CHoverButton::DrawItem(LPDRAWITEMSTRUCT pDrawItem)
{
    CBorrowedDC dc(pDrawItem->hDC);
    CRect rc(pDrawItem->rcItem);
    const int nOldMode = dc.SetBkMode(TRANSPARENT);
    // These three are set before any drawing because the background, border, icon and caption
    // methods read them.
    m_bPressed = (pDrawItem->itemState & ODS_SELECTED) != 0;
    m_bFocused = (pDrawItem->itemState & ODS_FOCUS) != 0;
    m_bDisabled = (pDrawItem->itemState & ODS_DISABLED) != 0;

    // The black frame takes one pixel on each side and the rest is drawn inside it. For a 75 by 23
    // item, rc becomes 1,1 to 74,22 and the focus rectangle further down 4,4 to 71,19.
    if (!m_bFlat && (m_bFocused || m_bDefault))
    {
        dc.FrameRect(&rc, CBrush::FromHandle((HBRUSH)::GetStockObject(BLACK_BRUSH)));
        rc.DeflateRect(1, 1);
    }
    // The methods get rc by pointer, so an override that changes it also moves the frame and the
    // focus rectangle.
    DrawBackground(&dc, &rc);
    if (m_bPressed)
    {
        if (!m_bFlat)
        {
            CBrush shadow(::GetSysColor(COLOR_BTNSHADOW));
            dc.FrameRect(&rc, &shadow);
        }
        else if (m_bDrawBorder)
        {
            DrawBorder(&dc, &rc);
        }
    }
    else if (!m_bFlat)
    {
        DrawRaisedFrame(&dc, rc);
    }
    else if (m_bHover && m_bDrawBorder)
    {
        DrawBorder(&dc, &rc);
    }

    // Starts again from the whole item, so the text does not shift when the black frame comes or
    // goes.
    CRect rcText(pDrawItem->rcItem);
    const CString strText = GetText();
    if (m_hIcon)
        DrawIcon(&dc, pDrawItem->rcItem, &rcText, !strText.IsEmpty());
    if (!strText.IsEmpty())
        DrawCaption(&dc, strText, rcText);
    if (m_bFocused && ShowsFocusRect(pDrawItem->itemState))
    {
        CRect rcFocus(rc);
        rcFocus.DeflateRect(3, 3);
        dc.DrawFocusRect(&rcFocus);
    }
    dc.SetBkMode(nOldMode);
}

bool CHoverButton::ShowsFocusRect(UINT) const
{
    return !m_bFlat || m_bFlatFocus;
}

void CHoverButton::DrawRaisedFrame(CDC* pDC, const RECT& rc)
{
    // LineTo leaves out its end point, which is why several lines aim one pixel past the corner.
    // The order matters: the dark shadow is drawn over the light lines' ends at the bottom left
    // and top right, and the inner shadow does the same one pixel further in.
    CPenSelector pen(pDC->m_hDC, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    pDC->MoveTo(rc.left, rc.bottom - 1);
    pDC->LineTo(rc.left, rc.top);
    pDC->LineTo(rc.right, rc.top);
    pen.SetColor(::GetSysColor(COLOR_3DLIGHT));
    pDC->MoveTo(rc.left + 1, rc.bottom - 1);
    pDC->LineTo(rc.left + 1, rc.top + 1);
    pDC->LineTo(rc.right, rc.top + 1);
    pen.SetColor(::GetSysColor(COLOR_3DDKSHADOW));
    pDC->MoveTo(rc.left, rc.bottom - 1);
    pDC->LineTo(rc.right - 1, rc.bottom - 1);
    pDC->LineTo(rc.right - 1, rc.top - 1);
    pen.SetColor(::GetSysColor(COLOR_BTNSHADOW));
    pDC->MoveTo(rc.left + 1, rc.bottom - 2);
    pDC->LineTo(rc.right - 2, rc.bottom - 2);
    pDC->LineTo(rc.right - 2, rc.top);
}

void CHoverButton::DrawIcon(CDC* pDC, const RECT& rcItem, RECT* pTextRect, bool bHasText)
{
    const int cx = m_cxIcon, cy = m_cyIcon;
    const int xCentred = rcItem.left + (rcItem.right - cx - rcItem.left) / 2;
    const int yCentred = rcItem.top + (rcItem.bottom - cy - rcItem.top) / 2;
    CPoint point(xCentred, yCentred);
    // Left wins over right, and right over top, if several bits are set. Without text the icon
    // stays centred. With text, a 16 pixel wide icon on the left of an item starting at 0 is drawn
    // at x 7 and the text area begins at 23.
    if (m_nIconAlign & kIconLeft)
    {
        if (bHasText)
        {
            point.x = rcItem.left + kIconGap;
            pTextRect->left += cx + kIconGap;
        }
    }
    else if (m_nIconAlign & kIconRight)
    {
        if (bHasText)
        {
            point.x = rcItem.right - cx - kIconGap;
            pTextRect->right -= cx + kIconGap;
        }
    }
    else if (m_nIconAlign & kIconTop)
    {
        if (bHasText)
        {
            point.y = rcItem.top + kIconGap;
            pTextRect->top += cy + kIconGap;
        }
    }
    if (m_bPressed)
        point.Offset(1, 1);
    pDC->DrawState(point, CSize(0, 0), m_hIcon, m_bDisabled ? DSS_DISABLED : DSS_NORMAL);
}

void CHoverButton::DrawCaption(CDC* pDC, const CString& strText, RECT rcText)
{
    if (m_bPressed)
        ::OffsetRect(&rcText, 1, 1);
    CWnd* pParent = GetParent();
    // The caption uses the parent's font, not one set on the button; if the parent reports none,
    // the font already in the context stays.
    HFONT hFont = pParent ? (HFONT)pParent->SendMsg(WM_GETFONT) : nullptr;
    HGDIOBJ hOldFont = hFont ? pDC->SelectGdiObject(hFont) : nullptr;
    CRect rcMeasured(rcText);
    pDC->DrawString(strText, &rcMeasured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    // DrawString cannot centre wrapped text vertically, so the measured block is centred by hand:
    // a 40 by 13 block in a 100 by 23 area starts at 30,5. DT_CENTER then centres each line within
    // the block.
    CRect rcBlock(rcText.left + (rcText.right - rcText.left - rcMeasured.Width()) / 2,
                  rcText.top + (rcText.bottom - rcText.top - rcMeasured.Height()) / 2, 0, 0);
    rcBlock.right = rcBlock.left + rcMeasured.Width();
    rcBlock.bottom = rcBlock.top + rcMeasured.Height();
    const COLORREF crOldText = pDC->GetTextColor();
    if (m_bDisabled)
    {
        // Engraved: a light copy one pixel down and right under the shadow-coloured text.
        CRect rcLight(rcBlock);
        rcLight.OffsetRect(1, 1);
        pDC->SetTextColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
        pDC->DrawString(strText, &rcLight, DT_WORDBREAK | DT_CENTER);
        pDC->SetTextColor(::GetSysColor(COLOR_BTNSHADOW));
        pDC->DrawString(strText, &rcBlock, DT_WORDBREAK | DT_CENTER);
    }
    else
    {
        pDC->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
        const COLORREF crOldBk = pDC->SetBkColor(m_crBk);
        pDC->DrawString(strText, &rcBlock, DT_WORDBREAK | DT_CENTER);
        pDC->SetBkColor(crOldBk);
    }
    pDC->SetTextColor(crOldText);
    if (hOldFont)
        pDC->SelectGdiObject(hOldFont);
}

void CHoverButton::DrawBackground(CDC* pDC, RECT* pRect)
{
    pDC->FillSolidRect(pRect, m_crBk);
}

void CHoverButton::DrawBorder(CDC* pDC, RECT* pRect)
{
    const COLORREF crLight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF crShadow = ::GetSysColor(COLOR_BTNSHADOW);
    // Swapping the two colours makes the frame look sunken instead of raised.
    if (m_bPressed)
        pDC->Draw3dRect(pRect, crShadow, crLight);
    else
        pDC->Draw3dRect(pRect, crLight, crShadow);
}
