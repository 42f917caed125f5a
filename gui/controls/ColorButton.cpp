/*
 * Paints an owner-drawn button as a rounded push button or as a check box. The kind is read once,
 * when the window is attached, and DrawItem picks the painter by it. The check mark is kept in the
 * object, not in the window: a WM_COMMAND that comes back through OnChildNotify flips it and
 * repaints. Both painters use the object's colours and font and put the device context's text
 * colour and background mode back at the end.
 */
#include "gui/controls/ColorButton.h"

#include "gui/controls/ControlsResource.h"
#include "gui/controls/GdiSelectors.h"
#include "gui/controls/ThemeManager.h"
#include "ui/ImageList.h"

namespace
{
constexpr COLORREF kCheckBoxMask = RGB(255, 0, 255);
constexpr int kCheckBoxSize = 16;
constexpr int kLabelGap = 2;
}

// The theme's colours are copied here, so a later theme change reaches an existing button only if
// its owner sets these members again.
CColorButton::CColorButton() : m_crFace(GetThemeFaceColor()), m_crPressedText(GetThemeBorderColor())
{
}

void CColorButton::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    m_font.CreateStockObject(DEFAULT_GUI_FONT);
    // This has to be read before the style changes below: BS_OWNERDRAW is 0x0B, whose two low bits
    // are 3, so afterwards every button would count as a check box.
    m_bPushButton = (GetStyle() & 0x03) == BS_PUSHBUTTON;
    ModifyStyle(0, BS_OWNERDRAW);
}

CImageList& CColorButton::LoadCheckBoxImages()
{
    // Checked, unchecked, then both pressed; shared by every check box until the program ends.
    static CImageList s_images;
    // A failed Create is tried again at the next paint. Once the list exists the bitmap is not
    // loaded again, even if its loading failed.
    if (!s_images.GetSafeHandle() && s_images.Create(kCheckBoxSize, kCheckBoxSize, ILC_COLOR32 | ILC_MASK, 4, 4))
    {
        CBitmap bitmap;
        if (bitmap.LoadFromResource(IDB_CHECK_BOXES))
            s_images.Add(bitmap, kCheckBoxMask);
    }
    return s_images;
}

void CColorButton::DrawItem(LPDRAWITEMSTRUCT pDrawItem)
{
    if (m_bPushButton)
        DrawPushButton(pDrawItem);
    else
        DrawCheckBox(pDrawItem);
}

void CColorButton::DrawPushButton(LPDRAWITEMSTRUCT pDrawItem)
{
    CBorrowedDC dc(pDrawItem->hDC);
    const bool bPressed = (pDrawItem->itemState & ODS_SELECTED) != 0;
    CRect rc;
    GetClientRect(&rc);
    // The whole client area is filled first, so the corners outside the rounded shape have a
    // defined colour.
    dc.FillSolidRect(&rc, m_crFace);
    // The text and focus frame follow this rectangle too, so they move with the shape. In a 60 x
    // 20 client area the released shape spans (0,0)-(59,19) and the pressed one starts at (1,1).
    if (bPressed)
        rc.OffsetRect(1, 1);
    else
        rc.DeflateRect(0, 0, 1, 1);
    CRgn rounded;
    if (rounded.CreateRoundRectRgn(rc.left, rc.top, rc.right, rc.bottom, 10, 10))
    {
        CBrush fill(bPressed ? m_crPressedFace : m_crFace);
        CBrush frame(::GetSysColor(bPressed ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW));
        dc.FillRgn(&rounded, &fill);
        dc.FrameRgn(&rounded, &frame, 1, 1);
    }
    const CString strText = GetText();
    CGdiSelection font(dc, m_font);
    const COLORREF crOldText = dc.SetTextColor(bPressed ? m_crPressedText : m_crText);
    const int nOldMode = dc.SetBkMode(TRANSPARENT);
    dc.DrawString(strText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (pDrawItem->itemState & ODS_FOCUS)
    {
        const CSize extent = dc.GetTextExtent(strText);
        // The frame is centred like the text. With a rectangle of 59 x 19 at the origin and a text
        // of 30 x 13, it starts as (14,3)-(44,16) and grows to (10,1)-(48,17).
        CRect rcFocus(rc.left + (rc.Width() - extent.cx) / 2, rc.top + (rc.Height() - extent.cy) / 2, 0, 0);
        rcFocus.right = rcFocus.left + extent.cx;
        rcFocus.bottom = rcFocus.top + extent.cy;
        rcFocus.InflateRect(4, 2, 4, 1);
        DrawDottedRect(&dc, rcFocus);
    }
    dc.SetBkMode(nOldMode);
    dc.SetTextColor(crOldText);
}

void CColorButton::DrawCheckBox(LPDRAWITEMSTRUCT pDrawItem)
{
    CImageList& images = LoadCheckBoxImages();
    CBorrowedDC dc(pDrawItem->hDC);
    const bool bPressed = (pDrawItem->itemState & ODS_SELECTED) != 0;
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, m_crFace);
    // A checked box gives image 0, or 2 while pressed; an unchecked one gives 1 or 3.
    const int nImage = (m_bChecked ? 0 : 1) + (bPressed ? 2 : 0);
    images.Draw(&dc, nImage, CPoint(rc.left, (rc.top + rc.bottom) / 2 - kCheckBoxSize / 2), ILD_TRANSPARENT);
    // The box fills its cell but for a pixel: the label keeps a gap of a few pixels from it.
    rc.left += kCheckBoxSize + kLabelGap;
    rc.top += 1;
    const CString strText = GetText();
    CGdiSelection font(dc, m_font);
    const COLORREF crOldText = dc.SetTextColor(m_crText);
    const int nOldMode = dc.SetBkMode(TRANSPARENT);
    dc.DrawString(strText, &rc, DT_VCENTER | DT_SINGLELINE);
    if (pDrawItem->itemState & ODS_FOCUS)
    {
        const CSize extent = dc.GetTextExtent(strText);
        // The bottom stays 0 until the next line, because it depends on the top computed here.
        CRect rcFocus(rc.left, rc.top + (rc.Height() - extent.cy) / 2, rc.left + extent.cx, 0);
        rcFocus.bottom = rcFocus.top + extent.cy;
        rcFocus.InflateRect(1, 2, 2, 1);
        DrawDottedRect(&dc, rcFocus);
    }
    dc.SetBkMode(nOldMode);
    dc.SetTextColor(crOldText);
}

void CColorButton::DrawDottedRect(CDC* pDC, const RECT& rect)
{
    LOGBRUSH logBrush = {BS_SOLID, ::GetSysColor(COLOR_GRAYTEXT), 0};
    CPen dotted;
    dotted.Attach(::ExtCreatePen(PS_GEOMETRIC | PS_DOT, 1, &logBrush, 0, nullptr));
    CGdiSelection pen(pDC->m_hDC, dotted);
    // Rectangle also fills its inside, so without the null brush it would cover the text already
    // drawn.
    CBrushSelector noFill(pDC->m_hDC, CBrushSelector::kNullBrushColor);
    pDC->Rectangle(&rect);
}

BOOL CColorButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // A double click reports a click and a double click: the box flips twice, as for two clicks.
    if (message == WM_COMMAND && !m_bPushButton)
    {
        // The flip comes before the parent's handling, so a handler that calls IsChecked gets the
        // new state.
        m_bChecked = !m_bChecked;
        RedrawWindow();
    }
    // The parent still receives the notification.
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
}
