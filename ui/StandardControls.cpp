/*
 * Hands reflected owner-draw messages to the control's virtual methods and fetches item texts from
 * combo and list boxes.
 */
#include "ui/StandardControls.h"

BOOL COwnerDrawControl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_DRAWITEM)
    {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        *pResult = TRUE;
        return TRUE;
    }
    if (message == WM_MEASUREITEM)
    {
        // MeasureItem fills the structure in place, and its sender reads the sizes from there.
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        *pResult = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

CString CComboBox::GetLBText(int nIndex) const
{
    CString strText;
    // The length excludes the terminator, hence the extra byte. An invalid index gives -1 and so
    // an empty text.
    int nLength = (int)SendMsg(CB_GETLBTEXTLEN, nIndex);
    if (nLength > 0)
    {
        SendMsg(CB_GETLBTEXT, nIndex, (LPARAM)strText.GetBuffer(nLength + 1));
        strText.ReleaseBuffer();
    }
    return strText;
}

CString CListBox::GetItemText(int nIndex) const
{
    CString strText;
    int nLength = (int)SendMsg(LB_GETTEXTLEN, nIndex);
    if (nLength > 0)
    {
        SendMsg(LB_GETTEXT, nIndex, (LPARAM)strText.GetBuffer(nLength + 1));
        strText.ReleaseBuffer();
    }
    return strText;
}
