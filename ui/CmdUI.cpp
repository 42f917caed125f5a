/*
 * Applies a command's state to the menu item or control that shows it: the setters write to the
 * menu at m_nIndex when m_pMenu is set, otherwise to m_pOther. The popup pass walks the items by
 * position and calls DoUpdate for each command, which routes the item to the target's update
 * handlers before falling back on whether a command handler is found.
 */
#include "ui/CmdUI.h"

#include "ui/Menu.h"
#include "ui/Wnd.h"

void BeginUpdateRouting(CCmdUI* pCmdUI)
{
    pCmdUI->m_bContinueRouting = FALSE;
}

BOOL EndUpdateRouting(CCmdUI* pCmdUI)
{
    // TRUE ends the route here: the handler ran without calling ContinueRouting.
    return !pCmdUI->m_bContinueRouting;
}

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu)
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    else if (m_pOther)
    {
        // A control that loses the focus by being disabled hands it to the next one first.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd)
            ::SendMessageA(::GetParent(m_pOther->m_hWnd), WM_NEXTDLGCTL, 0, FALSE);
        m_pOther->EnableWindow(bOn);
    }
    // Set even with no menu or control attached, because DoUpdate reads it to learn that a handler
    // has already decided.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu)
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    else if (m_pOther && (m_pOther->SendMsg(WM_GETDLGCODE) & DLGC_BUTTON))
        m_pOther->SendMsg(BM_SETCHECK, nCheck);
}

void CCmdUI::SetRadio(BOOL bOn)
{
    if (m_pMenu)
    {
        // A radio range of one item draws the bullet without clearing its neighbours.
        if (bOn)
            m_pMenu->CheckMenuRadioItem(m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
        else
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
        return;
    }
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(const char* pszText)
{
    if (m_pMenu)
    {
        // ModifyItem replaces the item's flags, so the present state is read first and passed
        // back.
        UINT nState = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK);
        m_pMenu->ModifyItem(m_nIndex, MF_BYPOSITION | MF_STRING | nState, m_nID, pszText);
    }
    else if (m_pOther)
        m_pOther->SetText(pszText);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler)
{
    if (m_nID == 0 || !pTarget)
        return TRUE;
    // Cleared for each item, since the popup pass reuses one CCmdUI.
    m_bEnableChanged = FALSE;
    BOOL bHandled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHandler && !m_bEnableChanged)
    {
        CmdHandlerInfo info;
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return bHandled;
}

void UpdatePopupCommandUI(CMenu* pPopup, CCmdTarget* pTarget, BOOL bDisableIfNoHandler)
{
    CCmdUI state;
    state.m_pMenu = pPopup;
    state.m_nIndexMax = (UINT)pPopup->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex)
    {
        state.m_nID = pPopup->GetMenuItemID(state.m_nIndex);
        // A separator reports 0 and a submenu -1.
        if (state.m_nID == 0 || state.m_nID == (UINT)-1)
            continue;
        state.DoUpdate(pTarget, bDisableIfNoHandler);
    }
}
