/*
 * The inline methods hold no state of their own. Create hands the system's window class name to
 * CWnd::Create, and the other inline methods send one message to the control and cast its answer.
 * Values, items and selections therefore live in the window, and a call is useful only once the
 * object has a window. Messages that carry text use the ANSI forms, so strings and structures must
 * be the char versions.
 */
#pragma once
// The smaller common controls as window objects: progress bar, up-down, date-time picker,
// extended combo box, header, tooltip, and the rich edit control (RichEdit 2.0, "RichEdit20A").

#include "ui/ImageList.h"
#include "ui/OleDateTime.h"
#include "ui/StandardControls.h"

#include <commctrl.h>
#include <richedit.h>

class CProgressCtrl : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) { return CWnd::Create(PROGRESS_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID); }
    // Takes full 32-bit limits, where the older PBM_SETRANGE packs both into 16-bit halves.
    void SetRange32(int nLower, int nUpper) { SendMsg(PBM_SETRANGE32, nLower, nUpper); }
    // Returns the position before the change, as SetStep returns the previous step.
    int SetPos(int nPos) { return (int)SendMsg(PBM_SETPOS, nPos); }
    int GetPos() const { return (int)SendMsg(PBM_GETPOS); }
    int SetStep(int nStep) { return (int)SendMsg(PBM_SETSTEP, nStep); }
    // Advances by the step set with SetStep (10 by default) and starts again from the minimum once
    // the maximum is passed, so it suits a repeating bar better than a strict count.
    int StepIt() { return (int)SendMsg(PBM_STEPIT); }
    // Both colour setters return the previous colour. With visual styles active, the control
    // ignores the colours.
    COLORREF SetBarColor(COLORREF cr) { return (COLORREF)SendMsg(PBM_SETBARCOLOR, 0, cr); }
    COLORREF SetBkColor(COLORREF cr) { return (COLORREF)SendMsg(PBM_SETBKCOLOR, 0, cr); }
};

class CSpinButtonCtrl : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) { return CWnd::Create(UPDOWN_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID); }
    void SetRange32(int nLower, int nUpper) { SendMsg(UDM_SETRANGE32, nLower, nUpper); }
    // Both limits come back through the pointers; the message's own result carries nothing.
    void GetRange32(int& nLower, int& nUpper) const { SendMsg(UDM_GETRANGE32, (WPARAM)&nLower, (LPARAM)&nUpper); }
    // A position outside the range is moved to the nearest limit. The result is the previous
    // position.
    int SetPos32(int nPos) { return (int)SendMsg(UDM_SETPOS32, 0, nPos); }
    // With pError given, the control sets it nonzero when it could not retrieve the position; with
    // null, errors go unreported.
    int GetPos32(BOOL* pError = nullptr) const { return (int)SendMsg(UDM_GETPOS32, 0, (LPARAM)pError); }
    CWnd* SetBuddy(CWnd* pBuddy) { return CWnd::FromHandle((HWND)SendMsg(UDM_SETBUDDY, (WPARAM)SafeHwnd(pBuddy))); }
    CWnd* GetBuddy() const { return CWnd::FromHandle((HWND)SendMsg(UDM_GETBUDDY)); }
};

class CDateTimeCtrl : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) { return CWnd::Create(DATETIMEPICK_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID); }
    // GDT_VALID, or GDT_NONE when a picker with a check box is unchecked.
    DWORD GetTime(SYSTEMTIME* pTime) const { return (DWORD)SendMsg(DTM_GETSYSTEMTIME, 0, (LPARAM)pTime); }
    // A null time clears the check box, which works only for a picker with the DTS_SHOWNONE style.
    BOOL SetTime(const SYSTEMTIME* pTime) { return (BOOL)SendMsg(DTM_SETSYSTEMTIME, pTime ? GDT_VALID : GDT_NONE, (LPARAM)pTime); }
    BOOL GetTime(COleDateTime& time) const;
    BOOL SetTime(const COleDateTime& time);
    // A null format brings back the default one for the control's style.
    BOOL SetFormat(const char* pszFormat) { return (BOOL)SendMsg(DTM_SETFORMATA, 0, (LPARAM)pszFormat); }
    BOOL SetRange(const SYSTEMTIME* pMin, const SYSTEMTIME* pMax);
};

// The window is a container around an ordinary combo box. Its items carry images and indents, so
// they go in through the CBEM messages and not through CB_ADDSTRING.
class CComboBoxEx : public CComboBox
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) { return CWnd::Create(WC_COMBOBOXEXA, nullptr, dwStyle, rect, pParentWnd, nID); }
    // pItem->mask tells which fields count, and iItem is the position, with -1 to append. Returns
    // the new item's index, or -1 on failure.
    int InsertItem(const COMBOBOXEXITEMA* pItem) { return (int)SendMsg(CBEM_INSERTITEMA, 0, (LPARAM)pItem); }
    // nIndex -1 appends; nIndent in steps of ten pixels.
    int InsertItem(int nIndex, const char* pszText, int nImage = -1, int nSelectedImage = -1, int nIndent = 0, LPARAM lParam = 0);
    // Returns the number of items left, or CB_ERR for a bad index.
    int DeleteItem(int nIndex) { return (int)SendMsg(CBEM_DELETEITEM, nIndex); }
    BOOL GetItem(COMBOBOXEXITEMA* pItem) const { return (BOOL)SendMsg(CBEM_GETITEMA, 0, (LPARAM)pItem); }
    BOOL SetItem(const COMBOBOXEXITEMA* pItem) { return (BOOL)SendMsg(CBEM_SETITEMA, 0, (LPARAM)pItem); }
    // Returns the previous list. The image height can change the room the control needs, so it may
    // have to be resized afterwards.
    HIMAGELIST SetImageList(HIMAGELIST hImageList) { return (HIMAGELIST)SendMsg(CBEM_SETIMAGELIST, 0, (LPARAM)hImageList); }
    // The combo box inside, and the edit inside that (editable styles only).
    CComboBox* GetComboBoxCtrl() const { return static_cast<CComboBox*>(CWnd::FromHandle((HWND)SendMsg(CBEM_GETCOMBOCONTROL))); }
    CEdit* GetEditCtrl() const { return static_cast<CEdit*>(CWnd::FromHandle((HWND)SendMsg(CBEM_GETEDITCONTROL))); }
    HWND GetEditHwnd() const { return (HWND)SendMsg(CBEM_GETEDITCONTROL); }
};

class CHeaderCtrl : public CWnd
{
public:
    int GetItemCount() const { return (int)SendMsg(HDM_GETITEMCOUNT); }
    BOOL GetItem(int nPos, HDITEMA* pItem) const { return (BOOL)SendMsg(HDM_GETITEMA, nPos, (LPARAM)pItem); }
    BOOL SetItem(int nPos, const HDITEMA* pItem) { return (BOOL)SendMsg(HDM_SETITEMA, nPos, (LPARAM)pItem); }
    BOOL GetItemRect(int nIndex, RECT* pRect) const { return (BOOL)SendMsg(HDM_GETITEMRECT, nIndex, (LPARAM)pRect); }
    // pArray needs room for nCount entries, one per item. Entry i is the index of the item shown
    // at place i from the left: 2, 0, 1 means that item 2 stands first.
    BOOL GetOrderArray(int* pArray, int nCount) const { return (BOOL)SendMsg(HDM_GETORDERARRAY, nCount, (LPARAM)pArray); }
    BOOL SetOrderArray(int nCount, const int* pArray) { return (BOOL)SendMsg(HDM_SETORDERARRAY, nCount, (LPARAM)pArray); }
};

class CToolTipCtrl : public CWnd
{
public:
    // A tooltip window owned by pParentWnd (TTS_ALWAYSTIP, plus TTS_BALLOON for balloons).
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    // The window and id in pInfo together identify the tool, and cbSize must be set beforehand.
    BOOL AddTool(const TTTOOLINFOA* pInfo) { return (BOOL)SendMsg(TTM_ADDTOOLA, 0, (LPARAM)pInfo); }
    BOOL AddTool(CWnd* pWnd, const char* pszText, const RECT* pRect = nullptr, UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    // Needed for tools added without TTF_SUBCLASS: the tooltip sees their mouse messages only if
    // they are passed on here.
    void RelayEvent(MSG* pMsg) { SendMsg(TTM_RELAYEVENT, 0, (LPARAM)pMsg); }
    void Activate(BOOL bActivate) { SendMsg(TTM_ACTIVATE, bActivate); }
    void UpdateTipText(const char* pszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    // Setting a width also lets line breaks in the text take effect; without one, a tip stays on a
    // single line.
    void SetMaxTipWidth(int nWidth) { SendMsg(TTM_SETMAXTIPWIDTH, 0, nWidth); }
    void Pop() { SendMsg(TTM_POP); }
};

class CRichEditCtrl : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // 0 and -1 select the whole text.
    void SetSel(long nStart, long nEnd) { CHARRANGE range = { nStart, nEnd }; SendMsg(EM_EXSETSEL, 0, (LPARAM)&range); }
    // nEnd is one past the last selected character: "bc" selected in "abcd" gives 1 and 3. Equal
    // values mean a bare caret.
    void GetSel(long& nStart, long& nEnd) const { CHARRANGE range = {}; SendMsg(EM_EXGETSEL, 0, (LPARAM)&range); nStart = range.cpMin; nEnd = range.cpMax; }
    void ReplaceSel(const char* pszText, BOOL bCanUndo = FALSE) { SendMsg(EM_REPLACESEL, bCanUndo, (LPARAM)pszText); }
    // format.cbSize must be set, and only the attributes named in format.dwMask change.
    BOOL SetSelectionCharFormat(CHARFORMAT2A& format) { return (BOOL)SendMsg(EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&format); }
    BOOL SetDefaultCharFormat(CHARFORMAT2A& format) { return (BOOL)SendMsg(EM_SETCHARFORMAT, SCF_DEFAULT, (LPARAM)&format); }
    COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr) { return (COLORREF)SendMsg(EM_SETBKGNDCOLOR, bSysColor, cr); }
    // Until this is called, the user can enter no more than 32,767 characters.
    void LimitText(long nChars) { SendMsg(EM_EXLIMITTEXT, 0, nChars); }
    long GetTextLengthEx(DWORD dwFlags = GTL_DEFAULT) const;
    int GetLineCount() const { return (int)SendMsg(EM_GETLINECOUNT); }
    int GetFirstVisibleLine() const { return (int)SendMsg(EM_GETFIRSTVISIBLELINE); }
    void LineScroll(int nLines) { SendMsg(EM_LINESCROLL, 0, nLines); }
    // The control calls the stream's callback repeatedly until no more data comes. A callback
    // failure ends up in stream.dwError, so check that as well as the count returned.
    long StreamIn(int nFormat, EDITSTREAM& stream) { return (long)SendMsg(EM_STREAMIN, nFormat, (LPARAM)&stream); }
    long StreamOut(int nFormat, EDITSTREAM& stream) { return (long)SendMsg(EM_STREAMOUT, nFormat, (LPARAM)&stream); }
    // Notifications such as EN_CHANGE and EN_SELCHANGE are sent only if their bit is set here.
    // Keep the returned old mask to restore it after a silent change.
    DWORD SetEventMask(DWORD dwMask) { return (DWORD)SendMsg(EM_SETEVENTMASK, 0, dwMask); }
    void SetReadOnly(BOOL bReadOnly = TRUE) { SendMsg(EM_SETREADONLY, bReadOnly); }
    void HideSelection(BOOL bHide, BOOL bPermanent) { SendMsg(EM_HIDESELECTION, bHide, bPermanent); }
    void Copy() { SendMsg(WM_COPY); }
};
