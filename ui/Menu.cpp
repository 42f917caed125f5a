/*
 * Settles when the menu handle is destroyed, and holds the calls that need the resource module or
 * a window.
 */
#include "ui/Menu.h"

#include "ui/ResourceModule.h"
#include "ui/Wnd.h"

bool CMenu::Attach(HMENU hMenu)
{
    // Reattaching the same handle must not destroy it.
    if (hMenu != m_hMenu)
        DestroyMenu();
    m_hMenu = hMenu;
    return hMenu != nullptr;
}

HMENU CMenu::Detach()
{
    HMENU hMenu = m_hMenu;
    m_hMenu = nullptr;
    return hMenu;
}

bool CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return false;
    bool bDestroyed = ::DestroyMenu(m_hMenu) != FALSE;
    m_hMenu = nullptr;
    return bDestroyed;
}

bool CMenu::LoadFromResource(UINT nID, HINSTANCE hModule)
{
    return Attach(::LoadMenuA(hModule ? hModule : GetResourceModule(), MAKEINTRESOURCEA(nID)));
}

CString CMenu::GetItemText(UINT nIDItem, UINT nFlags) const
{
    // Starting empty gives an empty result when the item is not found; longer texts are cut to 511
    // bytes.
    char szText[512] = "";
    ::GetMenuStringA(m_hMenu, nIDItem, szText, sizeof(szText), nFlags);
    return CString(szText);
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, const RECT* pRect)
{
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->GetSafeHwnd() : nullptr, pRect);
}
