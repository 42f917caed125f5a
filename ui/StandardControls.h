/*
 * Wraps the system's basic controls in thin classes that keep no state of their own: the control's
 * window holds the text, selection and item data, and the members ask for it or change it by
 * message. A control needs its window, from Create or by attachment, before these members are of
 * use. Results are passed on as the control gives them, so callers test for -1 where a list or
 * combo box reports failure.
 */
#pragma once
// The system's basic controls as window objects: static, button, edit, combo box and list box.
// Each Create names the control's class; the members are one-liners over its messages. An
// owner-drawn control draws itself: its DrawItem (and MeasureItem) runs on the WM_DRAWITEM that
// its parent reflects back to it.

#include "ui/Wnd.h"

// The owner-drawing hooks shared by the controls that support them.
class COwnerDrawControl : public CWnd
{
public:
    // OnChildNotify reports the message as handled even if this is not overridden, so an
    // owner-drawn control without its own DrawItem gets no drawing.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CStatic : public COwnerDrawControl
{
public:
    // The default id is the customary one for static controls that need not be told apart.
    BOOL Create(const char* pszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF)
    {
        return CWnd::Create("STATIC", pszText, dwStyle, rect, pParentWnd, nID);
    }
    // The previous icon is returned and not destroyed, so it remains the caller's to release; the
    // bitmap setters work alike.
    HICON SetIcon(HICON hIcon) { return (HICON)SendMsg(STM_SETICON, (WPARAM)hIcon); }
    HBITMAP SetBitmap(HBITMAP hBitmap) { return (HBITMAP)SendMsg(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap); }
    HBITMAP GetBitmap() const { return (HBITMAP)SendMsg(STM_GETIMAGE, IMAGE_BITMAP); }
};

class CButton : public COwnerDrawControl
{
public:
    BOOL Create(const char* pszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create("BUTTON", pszText, dwStyle, rect, pParentWnd, nID);
    }
    // 0 is unchecked, 1 checked and 2 the undetermined state of a three-state button.
    int GetCheck() const { return (int)SendMsg(BM_GETCHECK); }
    void SetCheck(int nCheck) { SendMsg(BM_SETCHECK, nCheck); }
    UINT GetState() const { return (UINT)SendMsg(BM_GETSTATE); }
    // Changes only the pressed look, not the check mark.
    void SetState(BOOL bHighlight) { SendMsg(BM_SETSTATE, bHighlight); }
    // The low word holds the button's own styles and the high word the general window styles:
    // 0x50010003 gives 3, an automatic check box.
    UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { SendMsg(BM_SETSTYLE, nStyle, bRedraw); }
    HICON SetIcon(HICON hIcon) { return (HICON)SendMsg(BM_SETIMAGE, IMAGE_ICON, (LPARAM)hIcon); }
    HBITMAP SetBitmap(HBITMAP hBitmap) { return (HBITMAP)SendMsg(BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap); }
};

class CEdit : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create("EDIT", "", dwStyle, rect, pParentWnd, nID);
    }
    void SetSel(int nStart, int nEnd, BOOL bNoScroll = FALSE)
    {
        // 0 and -1 select the whole text; a start of -1 removes the selection. The control does
        // not scroll by itself, hence the second message.
        SendMsg(EM_SETSEL, nStart, nEnd);
        if (!bNoScroll)
            SendMsg(EM_SCROLLCARET);
    }
    // The positions come through the pointers because the message's return value has only 16 bits
    // for each.
    void GetSel(int& nStart, int& nEnd) const { SendMsg(EM_GETSEL, (WPARAM)&nStart, (LPARAM)&nEnd); }
    // Without a selection the text is inserted at the caret.
    void ReplaceSel(const char* pszText, BOOL bCanUndo = FALSE) { SendMsg(EM_REPLACESEL, bCanUndo, (LPARAM)pszText); }
    // Limits what the user can enter, not text set by the program.
    void SetLimitText(UINT nMax) { SendMsg(EM_LIMITTEXT, nMax); }
    void SetReadOnly(BOOL bReadOnly = TRUE) { SendMsg(EM_SETREADONLY, bReadOnly); }
    BOOL GetModify() const { return (BOOL)SendMsg(EM_GETMODIFY); }
    void SetModify(BOOL bModified = TRUE) { SendMsg(EM_SETMODIFY, bModified); }
    BOOL CanUndo() const { return (BOOL)SendMsg(EM_CANUNDO); }
    void Undo() { SendMsg(EM_UNDO); }
    void Cut() { SendMsg(WM_CUT); }
    void Copy() { SendMsg(WM_COPY); }
    void Paste() { SendMsg(WM_PASTE); }
    void Clear() { SendMsg(WM_CLEAR); }
    // At least 1, even for an empty control.
    int GetLineCount() const { return (int)SendMsg(EM_GETLINECOUNT); }
};

class CComboBox : public COwnerDrawControl
{
public:
    // For a drop-down combo box the height of rect includes the opened list.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create("COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
    }
    int GetCount() const { return (int)SendMsg(CB_GETCOUNT); }
    int GetCurSel() const { return (int)SendMsg(CB_GETCURSEL); }
    // -1 clears the selection. The parent gets no CBN_SELCHANGE for a change made this way.
    int SetCurSel(int nSelect) { return (int)SendMsg(CB_SETCURSEL, nSelect); }
    // With CBS_SORT the text goes to its sorted place, so use the returned index; InsertString
    // does not sort, and takes -1 to append.
    int AddString(const char* pszText) { return (int)SendMsg(CB_ADDSTRING, 0, (LPARAM)pszText); }
    int InsertString(int nIndex, const char* pszText) { return (int)SendMsg(CB_INSERTSTRING, nIndex, (LPARAM)pszText); }
    int DeleteString(int nIndex) { return (int)SendMsg(CB_DELETESTRING, nIndex); }
    void ResetContent() { SendMsg(CB_RESETCONTENT); }
    CString GetLBText(int nIndex) const;
    // The search begins after nStart, so -1 covers the list from its first item.
    int FindStringExact(int nStart, const char* pszText) const { return (int)SendMsg(CB_FINDSTRINGEXACT, nStart, (LPARAM)pszText); }
    // Unlike FindStringExact this accepts an item that merely begins with the text, and selects
    // it.
    int SelectString(int nStart, const char* pszText) { return (int)SendMsg(CB_SELECTSTRING, nStart, (LPARAM)pszText); }
    DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)SendMsg(CB_GETITEMDATA, nIndex); }
    int SetItemData(int nIndex, DWORD_PTR nData) { return (int)SendMsg(CB_SETITEMDATA, nIndex, (LPARAM)nData); }
    BOOL GetDroppedState() const { return (BOOL)SendMsg(CB_GETDROPPEDSTATE); }
    void ShowDropDown(BOOL bShow = TRUE) { SendMsg(CB_SHOWDROPDOWN, bShow); }
};

class CListBox : public COwnerDrawControl
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create("LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
    }
    int GetCount() const { return (int)SendMsg(LB_GETCOUNT); }
    // Meant for single-selection lists, where -1 means that nothing is selected.
    int GetCurSel() const { return (int)SendMsg(LB_GETCURSEL); }
    int SetCurSel(int nSelect) { return (int)SendMsg(LB_SETCURSEL, nSelect); }
    int AddString(const char* pszText) { return (int)SendMsg(LB_ADDSTRING, 0, (LPARAM)pszText); }
    // Later items move down by one, so delete several from the end backwards.
    int DeleteString(int nIndex) { return (int)SendMsg(LB_DELETESTRING, nIndex); }
    void ResetContent() { SendMsg(LB_RESETCONTENT); }
    CString GetItemText(int nIndex) const;
    DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)SendMsg(LB_GETITEMDATA, nIndex); }
    int SetItemData(int nIndex, DWORD_PTR nData) { return (int)SendMsg(LB_SETITEMDATA, nIndex, (LPARAM)nData); }
};
