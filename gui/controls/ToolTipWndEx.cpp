/*
 * Shapes, places and paints a balloon window whose outline is a region: a rounded body joined to a
 * triangular stem. The setters only note the wanted parts in m_nNewFlags; ShowAt hides a balloon
 * that is still up, then Layout takes the flags over into m_nFlags, measures the body, picks the
 * stem, builds the region, moves the window to the anchor and places the buttons. OnPaint and
 * GetBodyRect rely on the m_nFlags and m_nStem left by that layout. Create must have succeeded
 * before ShowAt, because measuring uses the window's own device context.
 */
#include "gui/controls/ToolTipWndEx.h"

#include "gui/controls/ThemeManager.h"

#include <algorithm>

namespace
{
// Both the stem's height and the distance of its tip from the window's side. MakeRegion spells the
// same 20 out in its points, so the two must change together.
const int kStem = 20;
const int kCorner = 20;
const int kMarginX = 10;
const int kMarginY = 12;
// Applied above and below the text, so a text 13 high gives a body of 13 + 68 = 81. OnPaint puts
// the etched line the same 34 above the body's bottom.
const int kMarginYButtons = 34;
const int kButtonHeight = 22;
const int kButtonGap = 1;

bool IsTopStem(int nStem)
{
    return nStem == CToolTipWndEx::STEM_TOP_LEFT || nStem == CToolTipWndEx::STEM_TOP_RIGHT;
}

// DT_CALCRECT fits the rectangle to the text instead of drawing it. The result depends on the font
// selected in dc, so callers select theirs first.
CSize MeasureText(CDC& dc, const CString& strText, UINT nFormat)
{
    CRect rc(0, 0, 0, 0);
    dc.DrawString(strText, &rc, nFormat | DT_CALCRECT);
    return rc.Size();
}

int CaptionWidth(CDC& dc, const CString& strCaption)
{
    return MeasureText(dc, strCaption, DT_SINGLELINE).cx;
}
}   // namespace

// MeasureBody and PlaceButtons both ask here with the same font selected, so the room reserved is
// the room used.
int CToolTipWndEx::CloseButtonWidth(CDC& dc) const
{
    return CaptionWidth(dc, m_strCloseCaption) + 40;
}

int CToolTipWndEx::CheckBoxWidth(CDC& dc) const
{
    return CaptionWidth(dc, m_strCheckCaption) + 36;
}

BEGIN_MESSAGE_MAP(CToolTipWndEx, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CToolTipWndEx::CToolTipWndEx()
    : m_strCloseCaption("Close"), m_strCheckCaption("Do not show this again"), m_pszClass(RegisterWindowClass(0)),
      m_crBalloon(m_btnCheck.m_crPressedFace)
{
}

// The window starts hidden and without size; Layout sizes it later. When either button fails, the
// window is destroyed again, so FALSE leaves no half-built balloon.
BOOL CToolTipWndEx::Create(CWnd* pParent)
{
    // The colour buttons' default pressed face is the balloon's colour (the check box keeps it).
    m_crBalloon = m_btnCheck.m_crPressedFace;
    if (!CreateEx(0, m_pszClass, "", WS_POPUP, 0, 0, 0, 0, SafeHwnd(pParent), nullptr))
        return FALSE;
    const CRect rcEmpty(0, 0, 0, 0);
    if (!m_btnCheck.Create(m_strCheckCaption, WS_CHILD | WS_VISIBLE | BS_CHECKBOX, rcEmpty, this, ID_CHECK) ||
        !m_btnClose.Create(m_strCloseCaption, WS_CHILD | WS_VISIBLE, rcEmpty, this, ID_CLOSE))
    {
        DestroyWindow();
        return FALSE;
    }
    m_btnCheck.m_crFace = m_crBalloon;
    m_btnCheck.m_crPressedFace = m_crBalloon;
    m_btnClose.m_crFace = m_crBalloon;
    m_btnClose.m_crPressedFace = CLOSE_PRESSED_COLOR;
    return TRUE;
}

void CToolTipWndEx::SetText(const char* pszText)
{
    // The text is stored at once, but its part bit counts only from the next Layout.
    m_strText = pszText;
    m_nNewFlags |= PART_TEXT;
}

// The icon's size is twice its hot spot.
void CToolTipWndEx::SetIcon(HICON hIcon)
{
    if (hIcon == nullptr)
        return;
    m_nNewFlags |= PART_ICON;
    m_hIcon = hIcon;
    ICONINFO info = {};
    if (!::GetIconInfo(hIcon, &info))
        return;
    // An icon's hot spot is its centre, so a hot spot of 16 gives a width of 32. When GetIconInfo
    // fails, the icon is still set and the previous sizes stay.
    m_nIconCx = 2 * (int)info.xHotspot;
    m_nIconCy = 2 * (int)info.yHotspot;
    // GetIconInfo creates these bitmaps for the caller, so each call would leak them if they were
    // not deleted. A black-and-white icon has no colour bitmap.
    if (info.hbmMask != nullptr)
        ::DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr)
        ::DeleteObject(info.hbmColor);
}

void CToolTipWndEx::SetCloseCaption(const CString& strCaption)
{
    m_strCloseCaption = strCaption;
    // Before Create there is no button to update; Create passes the stored caption on. On a
    // visible balloon the button keeps its width until the next Layout measures the new caption.
    if (m_btnClose.m_hWnd != nullptr)
        m_btnClose.SetText(strCaption);
}

void CToolTipWndEx::ShowAt(const POINT* pAnchor, const RECT* prcParent)
{
    // Goes through Hide so that OnHide also runs for a balloon that is being replaced.
    if (m_bShown)
        Hide();
    Layout(pAnchor, prcParent);
    CRect rc;
    // Layout has already given the window its final place, so the rectangle is read back and only
    // the z-order and visibility change.
    GetWindowRect(&rc);
    SetWindowPos(HWND_TOPMOST, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    m_bShown = true;
}

void CToolTipWndEx::Hide()
{
    if (!m_bShown)
        return;
    ShowWindow(SW_HIDE);
    // m_bShown is still true here, so an override of OnHide must not call Hide, which would call
    // OnHide again.
    OnHide();
    m_bShown = false;
}

BOOL CToolTipWndEx::OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo)
{
    // As in MFC, a non-null pHandlerInfo only asks who would handle the command, so the balloon
    // must stay up then. The click is still passed on to the base class.
    if (nID == ID_CLOSE && nCode == BN_CLICKED && pHandlerInfo == nullptr)
        Hide();
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// In a rectangle from (0,0) to (800,600) the middle is (400,300): the point (500,100) gives
// STEM_TOP_RIGHT, and (400,300) itself counts as right and lower. A point outside, the right and
// bottom edges included, gives STEM_TOP_LEFT.
int CToolTipWndEx::ChooseStem(const POINT& pt, const RECT& rc)
{
    const int xMiddle = rc.left + (rc.right - rc.left) / 2;
    const int yMiddle = rc.top + (rc.bottom - rc.top) / 2;
    if (pt.x < rc.left || pt.x >= rc.right || pt.y < rc.top || pt.y >= rc.bottom)
        return STEM_TOP_LEFT;
    if (pt.y < yMiddle)
        return pt.x < xMiddle ? STEM_TOP_LEFT : STEM_TOP_RIGHT;
    return pt.x < xMiddle ? STEM_BOTTOM_LEFT : STEM_BOTTOM_RIGHT;
}

// Gives the body's size without the stem, for the parts in m_nFlags. With a text of 100 by 13,
// captions 25 and 110 wide and no icon, the buttons need 65 + 146 + 1 + 20 = 232, more than the
// text's 120, so the body is 232 by 81.
CSize CToolTipWndEx::MeasureBody()
{
    CClientDC dc(this);
    CGdiSelection font(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    // Centring a single line vertically would move the measured rectangle's bottom only.
    CSize size = MeasureText(dc, m_strText, IsMultiLine() ? 0 : DT_SINGLELINE);
    if (m_nFlags & PART_ICON)
        size.cx += m_nIconCx;
    size.cx += 2 * kMarginX;
    size.cy += 2 * (HasButton() ? kMarginYButtons : kMarginY);
    // The row of buttons with its margins: buttons that reach the body's edge would hide its frame
    // and lie in its rounded corners.
    int nMinWidth = 0;
    if (m_nFlags & PART_CLOSE)
        nMinWidth += CloseButtonWidth(dc);
    if (m_nFlags & PART_CHECK)
        nMinWidth += CheckBoxWidth(dc);
    if ((m_nFlags & PART_CLOSE) && (m_nFlags & PART_CHECK))
        nMinWidth += kButtonGap;
    if (nMinWidth > 0)
        nMinWidth += 2 * kMarginX;
    // Leaves room for the icon, which OnPaint draws 10 below the body's top: an icon 32 high
    // without buttons needs 52, which leaves 10 under it.
    const int nMinHeight = 20 + ((m_nFlags & PART_ICON) ? m_nIconCy : 0) + (HasButton() ? 30 : 0);
    return CSize(std::max((int)size.cx, nMinWidth), std::max((int)size.cy, nMinHeight));
}

void CToolTipWndEx::Layout(const POINT* pAnchor, const RECT* prcParent)
{
    // Must come first, since measuring, placing and painting all read m_nFlags.
    m_nFlags = m_nNewFlags;
    const CSize size = MeasureBody();
    // The window takes the body's size at the anchor before MakeRegion, which adds the stem's
    // height to the window's current rectangle; PlaceByStem then shifts it from there.
    SetWindowPos(HWND(nullptr), pAnchor->x, pAnchor->y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    m_nStem = ChooseStem(*pAnchor, *prcParent);
    MakeRegion(size.cx, size.cy);
    PlaceByStem();
    PlaceButtons();
}

// The window grows by the stem's height: upwards for a stem at the top (the body moves down),
// downwards for one at the bottom. Its region is the rounded body and the stem's triangle.
void CToolTipWndEx::MakeRegion(int W, int H)
{
    const bool bTop = IsTopStem(m_nStem);
    const int yBody = bTop ? kStem : 0;
    CRgn rgnBody;
    // A rounded region leaves out its last column and row.
    rgnBody.CreateRoundRectRgn(0, yBody, W + 1, yBody + H + 1, kCorner, kCorner);
    POINT stem[3];
    // The first point is above or below the second on the same x, so the stem has one upright
    // side. A lower stem starts 2 pixels inside the body. For a body of 232 by 81,
    // STEM_BOTTOM_RIGHT gives (212,79), (212,99) and (192,79) in a window 101 high.
    switch (m_nStem)
    {
    case STEM_TOP_LEFT: stem[0] = {20, 0}, stem[1] = {20, 20}, stem[2] = {40, 20}; break;
    case STEM_TOP_RIGHT: stem[0] = {W - 20, 0}, stem[1] = {W - 20, 20}, stem[2] = {W - 40, 20}; break;
    case STEM_BOTTOM_RIGHT: stem[0] = {W - 20, H - 2}, stem[1] = {W - 20, H + 18}, stem[2] = {W - 40, H - 2}; break;
    default: stem[0] = {20, H - 2}, stem[1] = {20, H + 18}, stem[2] = {40, H - 2}; break;
    }
    CRgn rgnStem;
    rgnStem.CreatePolygonRgn(stem, 3, WINDING);
    CRgn rgnWindow;
    // CombineRgn needs a destination region that already exists, hence the empty one.
    rgnWindow.CreateRectRgn(0, 0, 0, 0);
    rgnWindow.CombineRgn((HRGN)rgnBody.m_hObject, (HRGN)rgnStem.m_hObject, RGN_OR);
    CRect rc;
    GetWindowRect(&rc);
    if (bTop)
        rc.top -= kStem;
    else
        rc.bottom += kStem;
    SetWindowPos(HWND(nullptr), rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    // The window owns the region from here on.
    if (!::SetWindowRgn(m_hWnd, (HRGN)rgnWindow.m_hObject, FALSE))
        return;
    // The system deletes a region it has accepted, so rgnWindow must let go of the handle; after a
    // failed call rgnWindow keeps it.
    rgnWindow.Detach();
}

// The stem's tip falls on the anchor (2 pixels above it for a stem at the bottom).
void CToolTipWndEx::PlaceByStem()
{
    CRect rc;
    GetWindowRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    CPoint offset;
    // The offsets start from the rectangle MakeRegion left. For anchor (700,500) and a window of
    // 232 by 101, STEM_BOTTOM_RIGHT moves it by (-212,-101) to (488,399), so the tip at (212,99)
    // lands on (700,498).
    switch (m_nStem)
    {
    case STEM_TOP_LEFT: offset = CPoint(-kStem, kStem); break;
    case STEM_TOP_RIGHT: offset = CPoint(kStem - W, kStem); break;
    case STEM_BOTTOM_RIGHT: offset = CPoint(kStem - W, -H); break;
    default: offset = CPoint(-kStem, -H); break;
    }
    SetWindowPos(HWND(nullptr), rc.left + offset.x, rc.top + offset.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// Holds only once MakeRegion has grown the window by the stem's height; before that it would cut
// the stem's strip from the body itself.
CRect CToolTipWndEx::GetBodyRect() const
{
    CRect rc;
    GetClientRect(&rc);
    if (IsTopStem(m_nStem))
        rc.top += kStem;
    else
        rc.bottom -= kStem;
    return rc;
}

void CToolTipWndEx::PlaceButtons()
{
    const CRect rcBody = GetBodyRect();
    CClientDC dc(this);
    CGdiSelection font(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    CRect rcClose(0, 0, 0, 0);
    if (m_nFlags & PART_CLOSE)
    {
        const int nWidth = CloseButtonWidth(dc);
        rcClose =
            CRect(rcBody.right - 10 - nWidth, rcBody.bottom - 5 - kButtonHeight, rcBody.right - 10, rcBody.bottom - 5);
        m_btnClose.MoveWindow(&rcClose);
    }
    m_btnClose.ShowWindow((m_nFlags & PART_CLOSE) ? SW_SHOW : SW_HIDE);
    if (m_nFlags & PART_CHECK)
    {
        const int nWidth = CheckBoxWidth(dc);
        CRect rcCheck(rcBody.left + 10, rcBody.bottom - 7 - kButtonHeight, rcBody.left + 10 + nWidth,
                      rcBody.bottom - 7);
        // The check box gives way to the Close button, but only in a body narrower than
        // MeasureBody asked for. At 232 wide the box ends at 156 and the button starts at 157, so
        // nothing is cut.
        if ((m_nFlags & PART_CLOSE) && rcCheck.right > rcClose.left - kButtonGap)
            rcCheck.right = rcClose.left - kButtonGap;
        m_btnCheck.MoveWindow(&rcCheck);
    }
    // Both buttons are created visible, so an unwanted one has to be hidden explicitly.
    m_btnCheck.ShowWindow((m_nFlags & PART_CHECK) ? SW_SHOW : SW_HIDE);
}

void CToolTipWndEx::OnPaint()
{
    CPaintDC dc(this);
    CRgn rgnWindow;
    rgnWindow.CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into an existing region and returns ERROR when the window has none;
    // background and frame are then left out.
    if (::GetWindowRgn(m_hWnd, (HRGN)rgnWindow.m_hObject) != ERROR)
    {
        CBrush brBalloon(m_crBalloon);
        CBrush brBorder(GetThemeBorderColor());
        dc.FillRgn(&rgnWindow, &brBalloon);
        dc.FrameRgn(&rgnWindow, &brBorder, 1, 1);
    }
    const CRect rcBody = GetBodyRect();
    if (HasButton())
    {
        // The buttons' tops lie 27 and 29 above the body's bottom, so both stay under this line.
        CRect rcLine(rcBody.left + 5, rcBody.bottom - 34, rcBody.right - 5, rcBody.bottom - 34 + 2);
        dc.DrawEdge(&rcLine, EDGE_ETCHED, BF_TOP);
    }
    if (m_nFlags & PART_TEXT)
    {
        CGdiSelection font(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        dc.SetTextColor(RGB(0, 0, 0));
        // Text is drawn on an opaque background by default, which must match the balloon's fill.
        dc.SetBkColor(m_crBalloon);
        // A single line is centred in this rectangle. DT_VCENTER has no effect on several lines,
        // so these start at the top, 5 pixels lower.
        CRect rcText(rcBody.left + 10 + ((m_nFlags & PART_ICON) ? m_nIconCx : 0),
                     rcBody.top + 5 + (IsMultiLine() ? 5 : 0), rcBody.right - 10,
                     rcBody.bottom - 7 - (HasButton() ? 34 : 0));
        dc.DrawString(m_strText, &rcText, IsMultiLine() ? 0 : DT_VCENTER | DT_SINGLELINE);
    }
    // Zero width and height without DI_DEFAULTSIZE draw the icon in its own size.
    if ((m_nFlags & PART_ICON) && m_hIcon != nullptr)
        ::DrawIconEx(dc.m_hDC, rcBody.left + 5, rcBody.top + 10, m_hIcon, 0, 0, 0, nullptr, DI_NORMAL);
}
