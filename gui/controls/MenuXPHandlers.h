/*
 * Both macros only forward: each generated member passes its own window as the first argument,
 * followed by the message's arguments unchanged, to the CMenuXP function of the same name. The
 * menu logic and its state therefore stay in CMenuXP and the window class keeps none. A class
 * needs both macros, since the first supplies the members that the entries of the second call.
 */
#pragma once
// The four menu messages of a window that draws its context menus in the XP look, routed to the
// shared handlers: DECLARE_MENUXP_HANDLERS() in the class, ON_MENUXP_MESSAGES() in its map.

#include "gui/controls/MenuXP.h"

// The bodies are defined inside the class, so a class using this macro cannot define one of these
// four handlers itself. None of them calls a base-class version. Only OnMenuChar has a result,
// which must be returned because the system reads from it which item the typed character selects.
#define DECLARE_MENUXP_HANDLERS()                                                                                      \
    void OnInitMenuPopup(CMenu* pPopup, UINT nIndex, BOOL bSysMenu)                                                    \
    {                                                                                                                  \
        CMenuXP::OnInitMenuPopup(this, pPopup, nIndex, bSysMenu);                                                      \
    }                                                                                                                  \
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT pMeasure)                                                       \
    {                                                                                                                  \
        CMenuXP::OnMeasureItem(this, nIDCtl, pMeasure);                                                                \
    }                                                                                                                  \
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT pDraw)                                                                \
    {                                                                                                                  \
        CMenuXP::OnDrawItem(this, nIDCtl, pDraw);                                                                      \
    }                                                                                                                  \
    LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu)                                                          \
    {                                                                                                                  \
        return CMenuXP::OnMenuChar(this, nChar, nFlags, pMenu);                                                        \
    }

#define ON_MENUXP_MESSAGES() ON_WM_INITMENUPOPUP() ON_WM_MEASUREITEM() ON_WM_DRAWITEM() ON_WM_MENUCHAR()
