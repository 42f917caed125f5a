/*
 * Reads one menu item and measures or paints it. The constructor takes a snapshot of the item's
 * state, then finds its text and image in the shared records; measuring and drawing work from that
 * snapshot, so later changes to the menu need a new object. Draw paints a background first, then a
 * separator line or the text, and last the check mark and image of a popup item. Painting an open
 * menu-bar item also stores its rectangle in CMenuXP::PushedItemRect(), and the true result tells
 * the caller to finish that rectangle.
 */
#include "gui/controls/MenuXPItem.h"

#include "gui/controls/ColorHLS.h"
#include "gui/controls/GdiSelectors.h"
#include "gui/controls/MenuXP.h"
#include "gui/controls/MenuXPRecords.h"
#include "gui/controls/ThemeManager.h"

namespace
{
// The check box of DrawCheckAndImage ends 20 pixels from the item's left and the gutter at 23, so
// text at 31 clears both.
const int TEXT_LEFT = 31;
const int ACCEL_RIGHT_INSET = 12;
const int GUTTER_RIGHT = 23;
// Menu-bar items keep this many pixels free at their right: body, highlight and centred text all
// end there, so the functions that paint them must agree on it.
const int SHADOW = 4;
// The highlight of a selected item: a light tint of this yellow.
const COLORREF HIGHLIGHT_BASE = 0x0094E6FB;
// The system's check-mark bitmap (OBM_CHECK, defined by windows.h only with OEMRESOURCE).
const int SYSTEM_CHECK_BITMAP = 32760;

// A failed query counts as cues on, so the underlines stay visible.
bool KeyboardCuesOn()
{
    BOOL bCues = TRUE;
    if (!::SystemParametersInfoA(SPI_GETKEYBOARDCUES, 0, &bCues, 0))
        return true;
    return bCues != FALSE;
}
}   // namespace

CMenuXPItem::CMenuXPItem(HMENU hMenu, UINT nItem, BOOL bByPosition)
{
    // Cleared first so that, if the call below fails, the type and state tests all read zero and
    // answer false.
    m_info = {};
    m_info.cbSize = sizeof(m_info);
    m_info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE | MIIM_DATA;
    m_bExists = ::GetMenuItemInfoA(hMenu, nItem, bByPosition, &m_info) != FALSE;
    // A missing item or a separator leaves with empty text and image -1.
    if (!m_bExists || IsSeparator())
        return;
    const MenuXPRecords& records = GetMenuXPRecords();
    // find is used rather than operator[], so reading an item that was never recorded adds nothing
    // to the maps. Such an item gets empty text, and Draw then paints only its background.
    if (m_info.hSubMenu != nullptr)
    {
        auto text = records.popupTexts.find(m_info.hSubMenu);
        auto image = records.popupImages.find(m_info.hSubMenu);
        m_strText = text != records.popupTexts.end() ? text->second : CString();
        m_nImage = image != records.popupImages.end() ? image->second : -1;
    }
    else
    {
        auto text = records.commandTexts.find(m_info.wID);
        auto image = records.commandImages.find(m_info.wID);
        m_strText = text != records.commandTexts.end() ? text->second : CString();
        m_nImage = image != records.commandImages.end() ? image->second : -1;
    }
}

// "Open\tCtrl+O" gives "Open" and 4; a text without a tab is returned whole.
int CMenuXPItem::GetText(CString& strText) const
{
    const int nTab = m_strText.Find('\t');
    strText = nTab >= 0 ? m_strText.Left(nTab) : m_strText;
    return strText.GetLength();
}

// "Open\tCtrl+O" gives "Ctrl+O" and 6.
int CMenuXPItem::GetAccelText(CString& strText) const
{
    const int nTab = m_strText.Find('\t');
    strText = nTab >= 0 ? m_strText.Mid(nTab + 1) : CString();
    return strText.GetLength();
}

// Uses the font already selected in pDC, made bold for a default item just as DrawText does; the
// two must stay alike or a bold text outgrows its measured width.
int CMenuXPItem::MeasureText(CDC* pDC, const CString& strText) const
{
    CBoldFontSelector bold(*pDC, IsDefault());
    SIZE size = {};
    ::GetTextExtentPoint32A(*pDC, strText, strText.GetLength(), &size);
    return size.cx;
}

int CMenuXPItem::GetTextWidth(CDC* pDC) const
{
    if (IsSeparator())
        return 0;
    CString strText;
    GetText(strText);
    // GetTextExtentPoint32A counts "&" as a character, so "&File" would otherwise be measured five
    // characters wide while four are painted.
    const int nAmpersand = strText.Find('&');
    if (nAmpersand >= 0)
        strText.Delete(nAmpersand);
    return MeasureText(pDC, strText);
}

int CMenuXPItem::GetAccelWidth(CDC* pDC) const
{
    if (IsSeparator())
        return 0;
    CString strAccel;
    GetAccelText(strAccel);
    return MeasureText(pDC, strAccel);
}

bool CMenuXPItem::Draw(CDC* pDC, const RECT& rcItem, BOOL bSelected, BOOL bMenuBar, BOOL bHot, BOOL bInactive,
                       BOOL bNoAccel)
{
    const CRect rc(rcItem);
    // A disabled item never looks selected, which also keeps a disabled menu-bar item from being
    // drawn as pushed.
    if (IsDisabled())
        bSelected = FALSE;
    // The order of the tests matters: a pushed bar item that is also hot must get the pushed look,
    // and only that branch updates the pushed-item rectangle.
    const bool bPushed = bMenuBar && bSelected;
    if (bPushed)
        DrawPushedBarItem(pDC, rc);
    else if ((!bMenuBar && bSelected) || (bHot && !bInactive))
        DrawHighlight(pDC, rc, bMenuBar);
    else if (bMenuBar)
        pDC->FillSolidRect(&rc, GetThemeFaceColor());
    else
        DrawPopupBackground(pDC, rc);

    if (IsSeparator())
    {
        const int nMid = (rc.top + rc.bottom) / 2;
        CPenSelector pen(*pDC, AdjustColorHLS(GetThemeFaceColor(), -18, 0));
        pDC->MoveTo(rc.left + TEXT_LEFT, nMid);
        pDC->LineTo(rc.right - 1, nMid);
        return bPushed;
    }
    CString strText;
    // An item without text ends here, so its check mark and image are not drawn either.
    if (GetText(strText) == 0)
        return bPushed;
    // This comes before the check mark because it sets the text colour of pDC, which the check
    // bitmap is then painted with.
    DrawText(pDC, rc, bMenuBar, bInactive, bNoAccel);
    if (!bMenuBar)
        DrawCheckAndImage(pDC, rc, bSelected);
    return bPushed;
}

// The open menu-bar item: a gradient framed in dark shadow, and at its right a 4-pixel strip
// shaded like the right band of the popup's shadow.
void CMenuXPItem::DrawPushedBarItem(CDC* pDC, const CRect& rc)
{
    CRect rcBody(rc.left, rc.top, rc.right - SHADOW, rc.bottom);
    // Stored in the coordinates of pDC; CMenuXP::DrawItem turns it into screen coordinates
    // afterwards.
    CMenuXP::PushedItemRect() = rcBody;
    GetThemePainter()->FillVertGradient(pDC, &rcBody);
    CBrush brFrame(::GetSysColor(COLOR_3DDKSHADOW));
    pDC->FrameRect(&rcBody, &brFrame);
    CRect rcStrip(rc.right - SHADOW, rc.top, rc.right, rc.bottom);
    // The fill must come before the loops, which read each pixel back and shade what they find.
    pDC->FillSolidRect(&rcStrip, GetThemeFaceColor());
    // i counts columns from the right edge inwards. The outermost column starts 6 pixels below the
    // top, the next 5 and the inner two 4, which rounds the shadow's upper corner.
    for (int i = 0; i < SHADOW; ++i)
    {
        const int x = rc.right - 1 - i;
        for (int y = rc.top + SHADOW + (2 - i > 0 ? 2 - i : 0); y < rc.bottom; ++y)
        {
            const int j = y - rc.top - SHADOW;
            // The level grows towards the body. From the fourth row on (j of 3 or more) it is
            // simply i, so 0, 1, 2, 3 from the outside in; the rows above use lower levels, for
            // instance 0, 1, 2, 2 at j of 2, to fade the shadow in.
            const int a = j == 0 ? 0 : j == 1 ? (i >= 2 ? 1 : 0) : j == 2 ? (i >= 2 ? 2 : i) : i;
            pDC->SetPixel(x, y, CMenuXP::ShadeColor(pDC->GetPixel(x, y), a));
        }
    }
}

void CMenuXPItem::DrawHighlight(CDC* pDC, const CRect& rc, BOOL bMenuBar)
{
    // Draw clears the selection of a disabled item, so the disabled colour is reached only through
    // bHot.
    const COLORREF crFill =
        IsDisabled() ? AdjustColorHLS(GetThemeFaceColor(), 73, 0) : AdjustColorHLS(HIGHLIGHT_BASE, 40, 0);
    CPenSelector pen(*pDC, ::GetSysColor(COLOR_HIGHLIGHT));
    CBrushSelector brush(*pDC, crFill);
    if (!bMenuBar)
    {
        pDC->Rectangle(&rc);
        return;
    }
    CRect rcBody(rc.left, rc.top, rc.right - SHADOW, rc.bottom);
    pDC->Rectangle(&rcBody);
    // Shrunk by one pixel so that the gradient leaves the border just drawn by Rectangle standing.
    rcBody.DeflateRect(1, 1);
    DrawHotGradient(pDC, &rcBody);
    // The body stops 4 pixels short, so the strip needs its own fill or those pixels would stay
    // unpainted.
    CRect rcStrip(rc.right - SHADOW, rc.top, rc.right, rc.bottom);
    pDC->FillSolidRect(&rcStrip, GetThemeFaceColor());
}

void CMenuXPItem::DrawPopupBackground(CDC* pDC, const CRect& rc)
{
    // For an item at x 0 the gradient runs from -4 to 23, 27 pixels in all, the same as
    // GUTTER_WIDTH in MenuXPPopup.cpp.
    CRect rcGutter(rc.left - SHADOW, rc.top, GUTTER_RIGHT, rc.bottom);
    GetThemePainter()->FillGutterGradient(pDC, &rcGutter);
    CRect rcBack(GUTTER_RIGHT, rc.top, rc.right, rc.bottom);
    pDC->FillSolidRect(&rcBack, AdjustColorHLS(::GetSysColor(COLOR_BTNFACE), 75, 0));
}

void CMenuXPItem::DrawText(CDC* pDC, const CRect& rc, BOOL bMenuBar, BOOL bInactive, BOOL bNoAccel)
{
    // Inactive wins over disabled when both apply.
    const int nColor = bInactive ? COLOR_BTNSHADOW : IsDisabled() ? COLOR_GRAYTEXT : COLOR_MENUTEXT;
    pDC->SetTextColor(::GetSysColor(nColor));
    pDC->SetBkMode(TRANSPARENT);
    // The underlines are hidden only if the draw request asks for it and the system setting is off
    // too.
    const UINT nHide = bNoAccel && !KeyboardCuesOn() ? DT_HIDEPREFIX : 0;
    CString strText;
    GetText(strText);
    if (bMenuBar)
    {
        CRect rcText(rc.left, rc.top, rc.right - SHADOW, rc.bottom);
        pDC->DrawString(strText, &rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE | nHide);
        return;
    }
    CBoldFontSelector bold(*pDC, IsDefault());
    CRect rcText(rc.left + TEXT_LEFT, rc.top, rc.right, rc.bottom);
    pDC->DrawString(strText, &rcText, DT_VCENTER | DT_SINGLELINE | nHide);
    CString strAccel;
    if (GetAccelText(strAccel) > 0)
    {
        // Label and accelerator share one rectangle. With a right edge of 200 the accelerator ends
        // at 188; the measured item width is what keeps the two from overlapping.
        rcText.right -= ACCEL_RIGHT_INSET;
        pDC->DrawString(strAccel, &rcText, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
}

// An image replaces the check mark; the box behind it shows the check.
void CMenuXPItem::DrawCheckAndImage(CDC* pDC, const CRect& rc, BOOL bSelected)
{
    // The zero is never painted: the code that reads crBox further down runs only for a checked
    // item.
    COLORREF crBox = 0;
    if (IsChecked())
    {
        const COLORREF crHighlight = ::GetSysColor(COLOR_HIGHLIGHT);
        crBox = IsDisabled() ? AdjustColorHLS(GetThemeFaceColor(), 73, 0)
                : bSelected  ? AdjustColorHLS(crHighlight, 50, -50)
                             : AdjustColorHLS(crHighlight, 70, -57);
        CPenSelector pen(*pDC, crHighlight);
        CBrushSelector brush(*pDC, crBox);
        pDC->Rectangle(rc.left + 1, rc.top + 1, rc.left + 20, rc.bottom - 1);
    }
    if (m_nImage != -1)
    {
        CImageListEx* pImages = CMenuXP::GetImageList(bSelected, IsDisabled());
        if (pImages != nullptr)
            pImages->Draw(pDC, m_nImage, rc.left + 3, rc.top + 2, ILD_TRANSPARENT);
        return;
    }
    if (!IsChecked())
        return;
    // With left 0, top 0 and bottom 22 the centre is (12, 11), the integer middle between x 5 and
    // 20.
    const int cx = (rc.left + 5 + rc.left + 20) / 2, cy = (rc.top + rc.bottom) / 2;
    if (IsRadio())
    {
        const COLORREF crDot =
            IsDisabled() ? AdjustColorHLS(GetThemeFaceColor(), -27, 0) : ::GetSysColor(COLOR_MENUTEXT);
        CPenSelector pen(*pDC, crDot);
        CBrushSelector brush(*pDC, crDot);
        pDC->Ellipse(CRect(cx - 4, cy - 3, cx + 3, cy + 4));
        pDC->SetPixel(cx + 1, cy + 2, crBox);
        return;
    }
    CBitmap bmpCheck;
    bmpCheck.Attach(::LoadBitmapA(nullptr, MAKEINTRESOURCEA(SYSTEM_CHECK_BITMAP)));
    // A monochrome bitmap takes its background from the DC's background colour, so this is set to
    // the box fill; otherwise the mark would sit on a patch of another colour.
    const COLORREF crOldBack = pDC->SetBkColor(crBox);
    ::DrawStateA(*pDC, nullptr, nullptr, (LPARAM)(HBITMAP)bmpCheck, 0, rc.left + 5, rc.top + 3, 15, rc.Height(),
                 DST_BITMAP);
    pDC->SetBkColor(crOldBack);
}
