/*
 * Paints the rows of an owner-drawn list and turns mouse and key input into check changes, link
 * messages and selection moves. DrawItem fills a row and hands each cell's text to DrawMarkup,
 * which splits it with ParseMarkup and lets DrawRun draw run after run at a moving x. Painting
 * also records in m_lstLinks where links landed, and FindLink reads those records for the cursor
 * and for clicks, so a link can be hit once its row has been drawn. The mouse handlers read the
 * check state before the list view's own handling and compare it afterwards.
 */
#include "gui/controls/CheckListCtrl.h"

#include "gui/controls/HandCursor.h"
#include "gui/controls/ThemeManager.h"

#include <algorithm>

namespace
{
// Between a row's check box and its text.
const int CHECK_TEXT_GAP = 4;
}   // namespace

BEGIN_MESSAGE_MAP(CCheckListCtrl, CListCtrl)
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_SETCURSOR()
ON_NOTIFY_REFLECT(NM_CLICK, OnClickReflect)
END_MESSAGE_MAP()

CCheckListCtrl::~CCheckListCtrl()
{
    // Unless the shared flag is set, the images belong to this control and must have been
    // allocated with new.
    if (!m_bSharedCheckImages)
        delete m_pCheckImages;
}

BOOL CCheckListCtrl::DeleteAllItems()
{
    // Links are kept by row index; left here, they would answer for the new rows that take the
    // same indexes.
    m_lstLinks.clear();
    return CListCtrl::DeleteAllItems();
}

// Style 0 is made up here just when the list holds no style at all. An unknown id falls back to
// the first entry, whatever its id: with styles 5 and 7, asking for 0 gives 5.
const CCheckListCtrl::TextStyle& CCheckListCtrl::GetStyle(int nId)
{
    if (m_lstStyles.empty())
        m_lstStyles.push_back({0, ::GetSysColor(COLOR_WINDOWTEXT), ::GetSysColor(COLOR_HIGHLIGHTTEXT), nullptr});
    for (const TextStyle& style : m_lstStyles)
        if (style.nId == nId)
            return style;
    return m_lstStyles.front();
}

void CCheckListCtrl::DrawItem(LPDRAWITEMSTRUCT pDraw)
{
    const int nItem = (int)pDraw->itemID;
    CDC* pDC = CDC::FromHandle(pDraw->hDC);
    CGdiSelection listFont(pDraw->hDC, (HGDIOBJ)SendMsg(WM_GETFONT));
    CRect rcRow;
    if (!GetItemRect(nItem, &rcRow, LVIR_BOUNDS))
        return;
    const bool bGroup = IsGroupHeader(nItem);
    // A group header is painted without the selection colours even while the list view has it
    // selected.
    const bool bSelected = !bGroup && (pDraw->itemState & ODS_SELECTED);
    // Set before anything is drawn, because DrawRun picks its text colour by it.
    m_bFocusDraw = ::GetFocus() == m_hWnd;
    COLORREF crBack = ::GetSysColor(COLOR_WINDOW);
    int nText = COLOR_WINDOWTEXT;
    if (bSelected)
        crBack = m_bFocusDraw ? ::GetSysColor(COLOR_HIGHLIGHT) : GetInactiveSelectionColor(),
        nText = m_bFocusDraw ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
    pDC->FillSolidRect(&rcRow, crBack);
    pDC->SetTextColor(::GetSysColor(nText));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    if (bGroup)
        DrawGroupHeader(pDC, nItem, rcRow);
    else
    {
        // DrawMarkup adds this row's links again; without this, every repaint would leave one more
        // copy of them.
        ForgetLinks(nItem);
        DrawRowText(pDC, nItem, rcRow, bSelected);
        // Drawn after the text, so the box lies on top where the two overlap.
        if (GetExtendedStyle() & LVS_EX_CHECKBOXES)
            DrawCheckBox(pDC, nItem, rcRow);
    }
    if ((pDraw->itemState & ODS_FOCUS) && m_bFocusDraw)
        pDC->DrawFocusRect(&rcRow);
    pDC->SetBkMode(nOldMode);
}

void CCheckListCtrl::DrawGroupHeader(CDC* pDC, int nItem, const CRect& rcRow)
{
    CRect rcEdge(rcRow.left + 2, rcRow.top, rcRow.right - 2, rcRow.bottom);
    pDC->DrawEdge(&rcEdge, EDGE_ETCHED, BF_BOTTOM);
    // Made when the first header is drawn and reused from then on: the list's font of that moment
    // with its weight set to 600.
    if (!m_pHeaderFont)
    {
        LOGFONTA logFont = {};
        ::GetObjectA((HGDIOBJ)SendMsg(WM_GETFONT), sizeof(logFont), &logFont);
        logFont.lfWeight = 600;
        m_pHeaderFont = std::make_unique<CFont>();
        m_pHeaderFont->CreateFromLogFont(&logFont);
    }
    // A caption is plain text: markup and ampersands are shown as they are.
    CGdiSelection font(pDC->m_hDC, m_pHeaderFont->m_hObject);
    CRect rcText(rcRow.left + 4, rcRow.top, rcRow.right, rcRow.bottom);
    pDC->DrawString(GetItemText(nItem, 0), &rcText, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CCheckListCtrl::DrawRowText(CDC* pDC, int nItem, const CRect& rcRow, bool bSelected)
{
    const int nColumns = (int)::SendMessageA(GetHeaderCtrl(), HDM_GETITEMCOUNT, 0, 0);
    const bool bImages = GetImageList(LVSIL_SMALL) != nullptr;
    const bool bChecks = (GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0;
    // A list that reports no columns still gets its first cell drawn.
    for (int i = 0; i < std::max(nColumns, 1); ++i)
    {
        CRect rcLabel;
        if (!GetSubItemRect(nItem, i, LVIR_LABEL, &rcLabel))
            continue;
        // The first column starts where the small image would be, for the row's own image; a row
        // without one keeps its text clear of the check box.
        int nTextStart = rcLabel.left;
        if (i == 0)
        {
            // With images and check boxes, a label starting at 40 moves to 40 - 16 + 2 = 26. In a
            // row at left 0 with a 16 pixel box, text may start from 4 + 16 + 4 = 24 on.
            rcLabel.left += (bImages ? -16 : 0) + (bChecks ? 2 : 0);
            nTextStart = bChecks ? CheckBoxRect(rcRow).right + CHECK_TEXT_GAP : rcLabel.left;
        }
        DrawMarkup(pDC, nItem, GetItemText(nItem, i), rcLabel, nTextStart, bSelected);
    }
}

// The box is square: as wide as the check images, or the row height less 3 without them. A row 19
// high then gets a box of 16, placed 4 from the left and 1 from the top.
CRect CCheckListCtrl::CheckBoxRect(const CRect& rcRow) const
{
    int nSize = rcRow.Height() - 3;
    int cy = 0;
    if (m_pCheckImages)
        m_pCheckImages->GetIconSize(nSize, cy);
    const int x = rcRow.left + 4;
    const int y = rcRow.top + (rcRow.Height() - nSize) / 2;
    return CRect(x, y, x + nSize, y + nSize);
}

void CCheckListCtrl::DrawCheckBox(CDC* pDC, int nItem, const CRect& rcRow)
{
    CRect rcBox = CheckBoxRect(rcRow);
    const BOOL bChecked = GetCheck(nItem);
    if (m_pCheckImages)
        m_pCheckImages->Draw(pDC, bChecked ? 0 : 1, rcBox.TopLeft(), ILD_TRANSPARENT);
    else
        ::DrawFrameControl(pDC->m_hDC, &rcBox, DFC_BUTTON, DFCS_BUTTONCHECK | (bChecked ? DFCS_CHECKED : 0));
}

void CCheckListCtrl::DrawMarkup(CDC* pDC, int nItem, const CString& strText, const CRect& rcLabel, int nTextStart,
                                bool bSelected)
{
    // Where the next run starts; DrawRun moves it on by the width it measured.
    int x = rcLabel.left;
    // Text starts no further left than nTextStart; an image may (it sits where the list's images go).
    const auto textAt = [&x, nTextStart](const CString& strText) {
        if (!strText.IsEmpty())
            x = std::max(x, nTextStart);
    };
    HIMAGELIST hImages = GetImageList(LVSIL_SMALL);
    for (const MarkupRun& run : ParseMarkup(strText))
    {
        switch (run.nKind)
        {
        case MARKUP_FONT:
            textAt(run.strText);
            DrawRun(pDC, run.nValue, run.strText, x, rcLabel, bSelected, 0);
            break;
        case MARKUP_LINK:
        {
            // Must come before nStart is taken, or the clickable extent would begin left of the
            // drawn text.
            textAt(run.strText);
            const int nStart = x;
            DrawRun(pDC, run.nValue, run.strText, x, rcLabel, bSelected, 0);
            // Added after DrawRun, since x has by then become the link's right end. Links with id
            // 0 are recorded too and sorted out in FindLink.
            m_lstLinks.push_back({run.nArgument, nItem, {nStart, rcLabel.top, x, rcLabel.bottom}});
            break;
        }
        case MARKUP_IMAGE:
            if (hImages)
                ::ImageList_Draw(hImages, run.nValue, pDC->m_hDC, x + 2, (rcLabel.top + rcLabel.bottom) / 2 - 8,
                                 ILD_TRANSPARENT);
            // The 20 pixels are used up even without an image list, so the text keeps its place.
            x += 20;
            DrawRun(pDC, 0, run.strText, x, rcLabel, bSelected, 0);
            break;
        case MARKUP_PLAIN:
            textAt(run.strText);
            // DT_NOPREFIX shows an ampersand in a plain name as it is; in the other runs it marks
            // the next letter for underlining.
            DrawRun(pDC, 0, run.strText, x, rcLabel, bSelected, DT_NOPREFIX);
            break;
        default: break;
        }
    }
}

void CCheckListCtrl::DrawRun(CDC* pDC, int nStyle, const CString& strText, int& x, const CRect& rcLabel, bool bSelected,
                             UINT nExtraFormat)
{
    const TextStyle& style = GetStyle(nStyle);
    HGDIOBJ hOldFont = style.pFont ? pDC->SelectGdiObject(style.pFont->m_hObject) : nullptr;
    COLORREF crText = style.crText;
    // Follows the row colour chosen in DrawItem: the style's selected colour belongs on the
    // highlight, the window text colour on the inactive selection.
    if (bSelected)
        crText = m_bFocusDraw ? style.crSelectedText : ::GetSysColor(COLOR_WINDOWTEXT);
    pDC->SetTextColor(crText);
    CRect rcMeasure(0, 0, 0, 0);
    // Measured with the same font and prefix flag as the drawing below; otherwise an ampersand
    // would be counted differently and the next run would be misplaced.
    pDC->DrawString(strText, &rcMeasure, DT_SINGLELINE | DT_CALCRECT | nExtraFormat);
    CRect rcText(x, rcLabel.top, x + rcMeasure.Width(), rcLabel.bottom);
    pDC->DrawString(strText, &rcText, DT_VCENTER | DT_SINGLELINE | nExtraFormat);
    x += rcMeasure.Width();
    if (hOldFont)
        pDC->SelectGdiObject(hOldFont);
}

void CCheckListCtrl::ForgetLinks(int nItem)
{
    m_lstLinks.erase(std::remove_if(m_lstLinks.begin(), m_lstLinks.end(),
                                    [nItem](const LinkRect& link) { return link.nItem == nItem; }),
                     m_lstLinks.end());
}

// The hit test finds the row and the record gives just the left and right ends, so a scrolled row
// needs no new vertical position. The pointer leads into m_lstLinks and holds until that list
// changes, as it does when a row with links is repainted.
const CCheckListCtrl::LinkRect* CCheckListCtrl::FindLink(POINT point) const
{
    LVHITTESTINFO hit = {};
    hit.pt = point;
    const int nItem = HitTest(&hit);
    if (nItem < 0 || IsGroupHeader(nItem))
        return nullptr;
    // A link with id 0 is plain text that looks like a link: no hand, no click.
    for (const LinkRect& link : m_lstLinks)
        if (link.nItem == nItem && point.x >= link.rect.left && point.x < link.rect.right)
            return link.nLinkId != 0 ? &link : nullptr;
    return nullptr;
}

// Called with the check state read before the list view could act on the click. A click on the box
// ends here and does not reach a link beneath it.
void CCheckListCtrl::HandleClick(CPoint point, BOOL bCheckBefore)
{
    const bool bChecks = (GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0;
    if (!bChecks && m_lstLinks.empty())
        return;
    LVHITTESTINFO hit = {};
    hit.pt = point;
    const int nItem = HitTest(&hit);
    if (nItem < 0 || IsGroupHeader(nItem))
        return;
    CRect rcRow;
    GetItemRect(nItem, &rcRow, LVIR_BOUNDS);
    // The clickable area has a fixed width, independent of the size CheckBoxRect draws: in a row
    // at left 0 it takes x from 2 to 16.
    CRect rcBox(rcRow.left + 2, rcRow.top + 1, rcRow.left + 17, rcRow.bottom);
    if (bChecks && rcBox.PtInRect(point))
    {
        // The list view toggles a box under the mouse on its own as well: one click, one change.
        if (GetCheck(nItem) == bCheckBefore)
            SetCheck(nItem, !bCheckBefore);
        return;
    }
    // The link id is read before the message goes out and pLink is not used afterwards, so the
    // parent may refill the list while handling it.
    if (const LinkRect* pLink = FindLink(point))
        GetParent()->SendMsg(WM_CHECKLIST_LINK, (WPARAM)pLink->nLinkId, (LPARAM)GetDlgCtrlID());
}

// A point outside the rows counts as unchecked.
BOOL CCheckListCtrl::GetCheckAt(CPoint point) const
{
    LVHITTESTINFO hit = {};
    hit.pt = point;
    const int nItem = HitTest(&hit);
    return nItem >= 0 ? GetCheck(nItem) : FALSE;
}

void CCheckListCtrl::SelectItem(int nItem)
{
    SetItemState(nItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(nItem, FALSE);
}

// A header in the last row keeps the selection, as nothing follows it. An index of -1 from a
// failed hit test is let through and does nothing.
void CCheckListCtrl::SelectAfterGroupHeader(int nItem)
{
    if (IsGroupHeader(nItem) && nItem + 1 < GetItemCount())
        SelectItem(nItem + 1);
}

void CCheckListCtrl::OnLButtonDown(UINT, CPoint point)
{
    if (::GetFocus() != m_hWnd)
        SetFocus();
    // Has to be read before Default, which may toggle the box itself; HandleClick then sees
    // whether the change is already made.
    const BOOL bCheckBefore = GetCheckAt(point);
    Default();
    LVHITTESTINFO hit = {};
    hit.pt = point;
    SelectAfterGroupHeader(HitTest(&hit));
    HandleClick(point, bCheckBefore);
}

// Here our own change comes first and the list view's second. For an unchecked box, HandleClick
// checks it, bCheckAfter becomes TRUE, and if Default unchecks it again the last lines restore the
// check.
void CCheckListCtrl::OnLButtonDblClk(UINT, CPoint point)
{
    const BOOL bCheckBefore = GetCheckAt(point);
    HandleClick(point, bCheckBefore);
    const BOOL bCheckAfter = GetCheckAt(point);
    Default();
    // The list view may toggle the box once more on its own.
    LVHITTESTINFO hit = {};
    hit.pt = point;
    const int nItem = HitTest(&hit);
    if (nItem >= 0 && GetCheck(nItem) != bCheckAfter)
        SetCheck(nItem, bCheckAfter);
}

void CCheckListCtrl::OnClickReflect(NMHDR*, LRESULT* pResult)
{
    // Catches a header that the list view selected by the time it reports the click.
    SelectAfterGroupHeader(GetNextItem(-1, LVNI_SELECTED));
    *pResult = 0;
}

BOOL CCheckListCtrl::OnSetCursor(CWnd*, UINT, UINT)
{
    CPoint point;
    ::GetCursorPos(&point);
    // The cursor position comes in screen coordinates, while FindLink expects client ones.
    ScreenToClient(&point);
    if (FindLink(point))
    {
        SetHandCursor();
        // TRUE ends the cursor handling; Default would set the list's own cursor again.
        return TRUE;
    }
    return (BOOL)Default();
}

void CCheckListCtrl::OnKeyDown(UINT nChar, UINT, UINT)
{
    // The list view moves the selection first; what follows corrects it if it landed on a header.
    Default();
    int nItem = GetNextItem(-1, LVNI_SELECTED);
    if (nItem < 0)
        nItem = 0;
    if (!IsGroupHeader(nItem))
        return;
    // Steps on in the key's direction. With headers in rows 0 and 4, Down from 3 lands on 4 and
    // goes on to 5, and Up from 5 ends on 3. Up from 1 lands on 0 and turns back to 1, since
    // nothing lies above.
    if (nChar == VK_DOWN && nItem + 1 < GetItemCount())
        SelectItem(nItem + 1);
    else if (nChar == VK_UP && (nItem > 0 || GetItemCount() > 1))
        SelectItem(nItem == 0 ? 1 : nItem - 1);
}
