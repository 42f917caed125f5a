/*
 * Wraps a menu handle so that a menu can be built, loaded, changed and shown through one object.
 * Creating or loading ends in Attach, which destroys the menu held before. The item calls forward
 * to Win32 and take an item by command or by position, as their flags or bByPos say.
 */
#pragma once
// CMenu: owner of a menu handle (destroyed with the object unless detached or attached to a window).
// Members avoid the macro names of windows.h: AppendItem (not AppendMenu), InsertItem,
// ModifyItem, GetItemText (not GetMenuString), GetItemInfo (not GetMenuItemInfo).

#include "ui/String.h"
#include "ui/TempObjects.h"

#include <windows.h>

class CWnd;

class CMenu
{
public:
    CMenu() : m_hMenu(nullptr) {}
    virtual ~CMenu() { DestroyMenu(); }
    // A copy would share the handle, and both destructors would destroy it.
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    static CMenu* FromHandle(HMENU hMenu) { return TempObjects::Get<CMenu>(hMenu); }

    bool Attach(HMENU hMenu);
    HMENU Detach();
    bool DestroyMenu();
    bool CreateMenu() { return Attach(::CreateMenu()); }
    bool CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    // Menu nID of the resource module (or hModule).
    bool LoadFromResource(UINT nID, HINSTANCE hModule = nullptr);

    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    // The submenu remains part of this menu and is destroyed with it.
    CMenu* GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    // An item that opens a submenu has no command and gives (UINT)-1.
    UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
    UINT GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
    CString GetItemText(UINT nIDItem, UINT nFlags) const;
    bool GetItemInfo(UINT nItem, MENUITEMINFOA* pInfo, bool bByPos) const
    {
        // The caller sets cbSize and fMask beforehand; fMask picks the fields to be filled.
        return ::GetMenuItemInfoA(m_hMenu, nItem, bByPos, pInfo) != FALSE;
    }
    bool SetItemInfo(UINT nItem, const MENUITEMINFOA* pInfo, bool bByPos)
    {
        return ::SetMenuItemInfoA(m_hMenu, nItem, bByPos, pInfo) != FALSE;
    }

    // nEnable also says how nIDItem is read: MF_BYCOMMAND, which is 0 and so the default, or
    // MF_BYPOSITION.
    UINT EnableMenuItem(UINT nIDItem, UINT nEnable) { return ::EnableMenuItem(m_hMenu, nIDItem, nEnable); }
    UINT CheckMenuItem(UINT nIDItem, UINT nCheck) { return ::CheckMenuItem(m_hMenu, nIDItem, nCheck); }
    bool CheckMenuRadioItem(UINT nFirst, UINT nLast, UINT nItem, UINT nFlags)
    {
        return ::CheckMenuRadioItem(m_hMenu, nFirst, nLast, nItem, nFlags) != FALSE;
    }
    bool AppendItem(UINT nFlags, UINT_PTR nIDNewItem = 0, const char* pszNewItem = nullptr)
    {
        // With MF_POPUP, nIDNewItem is the handle of a submenu, which this menu then owns; a CMenu
        // that held it must Detach it, or it would be destroyed twice.
        return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, pszNewItem) != FALSE;
    }
    bool InsertItem(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, const char* pszNewItem = nullptr)
    {
        return ::InsertMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, pszNewItem) != FALSE;
    }
    bool ModifyItem(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, const char* pszNewItem = nullptr)
    {
        // If the replaced item opened a submenu, that submenu is destroyed.
        return ::ModifyMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, pszNewItem) != FALSE;
    }
    // A submenu is only taken out, and its handle is the caller's to destroy; DeleteMenu destroys
    // it as well.
    bool RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags) != FALSE; }
    bool DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags) != FALSE; }
    bool SetMenuItemBitmaps(UINT nPosition, UINT nFlags, HBITMAP hUnchecked, HBITMAP hChecked)
    {
        // The menu does not own the bitmaps: they must outlive their use here, and the caller
        // deletes them.
        return ::SetMenuItemBitmaps(m_hMenu, nPosition, nFlags, hUnchecked, hChecked) != FALSE;
    }
    // The chosen command with TPM_RETURNCMD, else whether the menu was shown.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, const RECT* pRect = nullptr);

    HMENU m_hMenu;
};
