#pragma once
// Reads the popup menu that an action opens, then closes it: a thread timer fires inside the
// menu's modal loop, records every item's command and state, and ends the menu. When the action
// opens no menu, nothing is recorded.

#include <windows.h>

#include <functional>
#include <map>

class CMenuProbe
{
public:
    // Command id -> menu state (MF_GRAYED, MF_CHECKED, ...), filled while the menu was open.
    std::map<UINT, UINT> m_states;
    bool m_bOpened = false;

    void Run(const std::function<void()>& open)
    {
        s_pProbe = this;
        m_states.clear();
        m_bOpened = false;
        const UINT_PTR nTimer = ::SetTimer(nullptr, 0, 100, &CMenuProbe::OnTimer);
        open();
        ::KillTimer(nullptr, nTimer);
        s_pProbe = nullptr;
    }
    bool IsEnabled(UINT nCommand) const
    {
        auto it = m_states.find(nCommand);
        return it != m_states.end() && !(it->second & (MF_GRAYED | MF_DISABLED));
    }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND hPopup = ::FindWindowA("#32768", nullptr);
        if (!s_pProbe || !hPopup || !::IsWindowVisible(hPopup))
            return;
        HMENU hMenu = (HMENU)::SendMessageA(hPopup, MN_GETHMENU, 0, 0);
        for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i)
        {
            const UINT nId = ::GetMenuItemID(hMenu, i);
            if (nId != 0 && nId != (UINT)-1)
                s_pProbe->m_states[nId] = ::GetMenuState(hMenu, i, MF_BYPOSITION);
        }
        s_pProbe->m_bOpened = true;
        ::EndMenu();
    }
    static inline CMenuProbe* s_pProbe = nullptr;
};
