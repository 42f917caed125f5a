/*
 * Wraps common-control messages by packing plain arguments into the structures the controls
 * expect. The tooltip methods depend on each other: a tool is known by its hwnd and uId pair, so
 * deleting or updating must rebuild the pair that adding used.
 */
#include "ui/CommonCtrls.h"

#include "ui/CommonControls.h"

BOOL CDateTimeCtrl::GetTime(COleDateTime& time) const
{
    SYSTEMTIME st = {};
    // Any result but GDT_VALID, such as a picker with no date chosen, gives a null time and FALSE.
    if (GetTime(&st) != GDT_VALID)
    {
        time.SetStatus(COleDateTime::null);
        return FALSE;
    }
    time = st;
    return TRUE;
}

BOOL CDateTimeCtrl::SetTime(const COleDateTime& time)
{
    SYSTEMTIME st = {};
    // A time that cannot be converted is passed on as a null pointer, not as a zeroed date.
    return time.GetAsSystemTime(st) ? SetTime(&st) : SetTime((const SYSTEMTIME*)nullptr);
}

BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* pMin, const SYSTEMTIME* pMax)
{
    SYSTEMTIME range[2] = {};
    // The flags tell the control which ends of the range count; a null bound leaves its flag out.
    DWORD dwFlags = 0;
    if (pMin)
    {
        range[0] = *pMin;
        dwFlags |= GDTR_MIN;
    }
    if (pMax)
    {
        range[1] = *pMax;
        dwFlags |= GDTR_MAX;
    }
    return (BOOL)SendMsg(DTM_SETRANGE, dwFlags, (LPARAM)range);
}

int CComboBoxEx::InsertItem(int nIndex, const char* pszText, int nImage, int nSelectedImage, int nIndent, LPARAM lParam)
{
    COMBOBOXEXITEMA item = {};
    item.mask = CBEIF_TEXT | CBEIF_INDENT | CBEIF_LPARAM;
    item.iItem = nIndex;
    item.pszText = const_cast<char*>(pszText);
    item.iIndent = nIndent;
    item.lParam = lParam;
    // A negative nImage sends no image at all. With nImage 3 and nSelectedImage -1, both states
    // use image 3.
    if (nImage >= 0)
    {
        item.mask |= CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
        item.iImage = nImage;
        item.iSelectedImage = nSelectedImage >= 0 ? nSelectedImage : nImage;
    }
    return InsertItem(&item);
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    CRect rect(CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
    // TTS_NOPREFIX keeps ampersands in the text, and TTS_ALWAYSTIP shows tips even while the owner
    // window is inactive.
    if (!CWnd::CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP | dwStyle,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, SafeHwnd(pParentWnd), nullptr))
        return FALSE;
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, const char* pszText, const RECT* pRect, UINT_PTR nIDTool)
{
    TTTOOLINFOA info = {};
    info.cbSize = sizeof(info);
    // TTF_SUBCLASS lets the tooltip watch the mouse messages itself. With a rectangle the tool is
    // an area of pWnd named by nIDTool; without one it is the whole window, named by its handle
    // under its parent.
    info.uFlags = TTF_SUBCLASS | (pRect ? 0 : TTF_IDISHWND);
    info.hwnd = pRect ? pWnd->m_hWnd : ::GetParent(pWnd->m_hWnd);
    info.uId = pRect ? nIDTool : (UINT_PTR)pWnd->m_hWnd;
    if (pRect)
        info.rect = *pRect;
    info.lpszText = const_cast<char*>(pszText);
    return AddTool(&info);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TTTOOLINFOA info = {};
    info.cbSize = sizeof(info);
    // An nIDTool of 0 selects the whole-window tool, so a rectangle tool needs a nonzero id to be
    // found again.
    info.hwnd = nIDTool ? pWnd->m_hWnd : ::GetParent(pWnd->m_hWnd);
    info.uId = nIDTool ? nIDTool : (UINT_PTR)pWnd->m_hWnd;
    SendMsg(TTM_DELTOOLA, 0, (LPARAM)&info);
}

void CToolTipCtrl::UpdateTipText(const char* pszText, CWnd* pWnd, UINT_PTR nIDTool)
{
    TTTOOLINFOA info = {};
    info.cbSize = sizeof(info);
    info.hwnd = nIDTool ? pWnd->m_hWnd : ::GetParent(pWnd->m_hWnd);
    info.uId = nIDTool ? nIDTool : (UINT_PTR)pWnd->m_hWnd;
    info.lpszText = const_cast<char*>(pszText);
    SendMsg(TTM_UPDATETIPTEXTA, 0, (LPARAM)&info);
}

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The window class is registered by that library, so it must be loaded before Create.
    EnsureCommonControls();   // loads the rich edit library
    return CWnd::Create(RICHEDIT_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

long CRichEditCtrl::GetTextLengthEx(DWORD dwFlags) const
{
    // CP_ACP asks for the length as counted in the ANSI code page.
    GETTEXTLENGTHEX length = { dwFlags, CP_ACP };
    return (long)SendMsg(EM_GETTEXTLENGTHEX, (WPARAM)&length);
}
