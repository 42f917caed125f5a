/*
 * Keeps the text and selection last set in a path box, so that typing can be undone when the edit
 * field loses the focus. SetText records both, and the taken-over field calls RestoreText on
 * WM_KILLFOCUS, which puts them back unless a closing of the list has left a skip on the counter.
 * The field is taken over at a colour message and let go in OnDestroy.
 */
#include "gui/controls/PathComboBox.h"

#include "gui/controls/ContextMenu.h"
#include "gui/controls/EditCommands.h"
#include "gui/controls/MenuXP.h"

BEGIN_MESSAGE_MAP(CPathComboEdit, CWnd)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

LRESULT CPathComboEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_KILLFOCUS:
        if (m_pComboBox)
            m_pComboBox->RestoreText();
        break;
    case CB_SETCURSEL:
        // Clearing the selection stops here; other indexes go on to the base class.
        if ((int)wParam == -1)
            return 1;
        break;
    case WM_RBUTTONUP:
    {
        CPoint point(lParam);
        ClientToScreen(&point);
        TrackContextMenu(this, m_pComboBox, &point, IDR_EDIT_MENU, FALSE);
        // The default handling would answer the release with WM_CONTEXTMENU, though the menu has
        // already been tracked.
        return 1;
    }
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CPathComboBox, CComboBoxEx)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_CTLCOLOR()
ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseUp)
ON_WM_CONTEXTMENU()
ON_MENUXP_MESSAGES()
ON_EDIT_MENU_COMMANDS()
END_MESSAGE_MAP()

void CPathComboBox::SetText(const CString& strText)
{
    m_strText = strText;
    m_nSel = (int)SendMsg(CB_GETCURSEL);
    CWnd::SetText(m_strText);
}

void CPathComboBox::RestoreText()
{
    // Each closing of the list lets one focus loss pass: after two closings, the third loss
    // restores.
    if (m_nSkipRestore > 0)
    {
        --m_nSkipRestore;
        return;
    }
    if (m_nSel == -1)
        return;
    // Selection first: CB_SETCURSEL writes the item's own text into the field and would replace
    // the restored one.
    SendMsg(CB_SETCURSEL, m_nSel);
    CWnd::SetText(m_strText);
}

BOOL CPathComboBox::PreTranslateMessage(MSG* pMsg)
{
    // The parent reads the typed path; a box without one (not made yet, or already destroyed)
    // has nobody to hand it to.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN)
        if (CWnd* pParent = GetParent())
            pParent->PostMsg(WM_KEYDOWN, VK_RETURN, 0);
    return CComboBoxEx::PreTranslateMessage(pMsg);
}

int CPathComboBox::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    CMenuXP::SetXPLook(this, TRUE);
    return 0;
}

void CPathComboBox::OnDestroy()
{
    if (m_wndEdit.m_hWnd)
        m_wndEdit.UnsubclassWindow();
    Default();
}

HBRUSH CPathComboBox::OnCtlColor(CDC*, CWnd*, UINT nCtlColor)
{
    // A takeover that failed leaves m_hWnd null and is tried again at the next colour message.
    if (nCtlColor == CTLCOLOR_EDIT && !m_wndEdit.m_hWnd)
        SubclassEdit();
    return (HBRUSH)Default();
}

void CPathComboBox::SubclassEdit()
{
    // The edit field by name: the first colour messages may come from the inner combo box.
    HWND hEdit = GetEditHwnd();
    if (!hEdit || !m_wndEdit.SubclassWindow(hEdit))
        return;
    m_wndEdit.m_pComboBox = this;
    CMenuXP::SetXPLook(&m_wndEdit, TRUE);
}

void CPathComboBox::OnCloseUp()
{
    ++m_nSkipRestore;
}

void CPathComboBox::OnEditCommand(UINT nCommand)
{
    if (HWND hEdit = GetEditHwnd())
        RunEditCommand(hEdit, nCommand);
}

void CPathComboBox::OnUpdateEditCommand(CCmdUI* pCmdUI)
{
    if (HWND hEdit = GetEditHwnd())
        UpdateEditCommandUI(hEdit, pCmdUI);
}
