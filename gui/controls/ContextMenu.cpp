/*
 * Turns a context-menu request into a shown popup: the point is settled, the resource loaded, and
 * the owner's handlers adjust the items just before TrackPopupMenu takes over.
 */
#include "gui/controls/ContextMenu.h"

#include "ui/CmdUI.h"
#include "ui/ResourceModule.h"
#include "ui/Wnd.h"

namespace
{
const int KEYBOARD_MENU_OFFSET = 5;
}   // namespace

void UpdateMenuCommandUI(CMenu* pPopup, CCmdTarget* pTarget)
{
    const int nCount = pPopup->GetMenuItemCount();
    CCmdUI state;
    state.m_pMenu = pPopup;
    state.m_nIndexMax = (UINT)nCount + 1;
    for (int i = 0; i < nCount; ++i)
    {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID;
        if (!pPopup->GetItemInfo(i, &info, true))
            continue;
        state.m_nIndex = (UINT)i;
        state.m_nID = info.wID;
        // One state object serves all the items, so its index and id must be set before each call.
        pTarget->OnCmdMsg(info.wID, CN_UPDATE_COMMAND_UI, &state, nullptr);
    }
}

POINT GetContextMenuPoint(CWnd* pWnd, const POINT* pPoint)
{
    POINT pt = *pPoint;
    if (pt.x == -1 && pt.y == -1)
    {
        // With the client area's corner at screen (300, 200), the menu opens at (305, 205).
        pt = {0, 0};
        pWnd->ClientToScreen(&pt);
        pt.x += KEYBOARD_MENU_OFFSET;
        pt.y += KEYBOARD_MENU_OFFSET;
    }
    return pt;
}

UINT TrackContextMenu(CWnd* pWnd, CWnd* pOwner, POINT* pPoint, UINT nMenuID, BOOL bReturnCommand)
{
    const POINT pt = GetContextMenuPoint(pWnd, pPoint);
    CMenu menu;
    // With bReturnCommand, a dismissed menu also gives 0, so the caller cannot tell the two apart.
    if (!menu.LoadFromResource(nMenuID))
        return 0;
    CMenu* pPopup = menu.GetSubMenu(0);
    if (pPopup == nullptr || pPopup->m_hMenu == nullptr)
        return 0;
    UpdateMenuCommandUI(pPopup, pOwner);
    return (UINT)::TrackPopupMenu(pPopup->m_hMenu, bReturnCommand ? TPM_RETURNCMD : 0, pt.x, pt.y, 0, pOwner->m_hWnd,
                                  nullptr);
}
