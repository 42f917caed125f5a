#pragma once
// CCheckListCtrl: an owner-drawn report list with check boxes whose rows are drawn from a small
// markup (CheckListMarkup.h): text styles, icons of the small image list and links that report
// their clicks to the parent. Rows whose item data is -1 are group headers: an etched caption
// that the mouse and the keys step over. Names from outside belong in the plain part of a text
// (MakeImageItemText), never in its markup.
//
// Placed on a dialog as LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED with one column as
// wide as the client area and LVS_EX_CHECKBOXES | LVS_EX_UNDERLINEHOT.

#include "gui/controls/CheckListMarkup.h"
#include "ui/ListCtrl.h"

#include <list>
#include <memory>
#include <vector>

// Sent to the parent when a link is clicked: WPARAM the link id, LPARAM the control id.
const UINT WM_CHECKLIST_LINK = 0x10A0;
// The item data of a group-header row.
const DWORD_PTR CHECKLIST_GROUP_HEADER = (DWORD_PTR)-1;

class CCheckListCtrl : public CListCtrl
{
public:
    struct TextStyle
    {
        int nId;
        COLORREF crText;
        COLORREF crSelectedText;        // selected while the control has the focus
        std::unique_ptr<CFont> pFont;   // null: the current font
    };
    struct LinkRect
    {
        int nLinkId;
        int nItem;
        RECT rect;   // where the link was drawn; only its horizontal extent is hit-tested
    };

    CCheckListCtrl() = default;
    ~CCheckListCtrl() override;

    BOOL DeleteAllItems();
    void DrawItem(LPDRAWITEMSTRUCT pDraw) override;

    bool IsGroupHeader(int nItem) const { return nItem >= 0 && GetItemData(nItem) == CHECKLIST_GROUP_HEADER; }
    // The link under a point of the client area, or null.
    const LinkRect* FindLink(POINT point) const;
    const std::vector<LinkRect>& GetLinks() const { return m_lstLinks; }

    std::list<TextStyle> m_lstStyles;
    CImageList* m_pCheckImages = nullptr;   // 0 checked, 1 unchecked; null: the system's check box
    bool m_bSharedCheckImages = false;      // the owner keeps the images

protected:
    DECLARE_MESSAGE_MAP()
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnClickReflect(NMHDR* pNotify, LRESULT* pResult);

private:
    void DrawGroupHeader(CDC* pDC, int nItem, const CRect& rcRow);
    void DrawRowText(CDC* pDC, int nItem, const CRect& rcRow, bool bSelected);
    CRect CheckBoxRect(const CRect& rcRow) const;
    void DrawCheckBox(CDC* pDC, int nItem, const CRect& rcRow);
    void DrawMarkup(CDC* pDC, int nItem, const CString& strText, const CRect& rcLabel, int nTextStart, bool bSelected);
    void DrawRun(CDC* pDC, int nStyle, const CString& strText, int& x, const CRect& rcLabel, bool bSelected,
                 UINT nExtraFormat);
    const TextStyle& GetStyle(int nId);
    void HandleClick(CPoint point, BOOL bCheckBefore);
    BOOL GetCheckAt(CPoint point) const;
    void SelectItem(int nItem);
    void SelectAfterGroupHeader(int nItem);
    void ForgetLinks(int nItem);

    std::unique_ptr<CFont> m_pHeaderFont;
    std::vector<LinkRect> m_lstLinks;
    bool m_bFocusDraw = false;   // the row being drawn has the control's focus
};
