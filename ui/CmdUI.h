#pragma once
// CCmdUI: one user-interface item of a command (a menu item, a toolbar button, a status pane, a
// dialog control) while the command's update handler decides its state. The handler is found
// through the same route as the command (OnCmdMsg with CN_UPDATE_COMMAND_UI).

#include "ui/CmdTarget.h"

#include <windows.h>

class CMenu;
class CWnd;

class CCmdUI
{
public:
    CCmdUI() {}
    virtual ~CCmdUI() {}

    virtual void Enable(BOOL bOn = TRUE);
    // 0 unchecked, 1 checked, 2 indeterminate.
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(const char* pszText);
    // Lets the update go on to the next target of the route after this handler.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Offers the item to pTarget's update handlers. Without one, and when bDisableIfNoHandler is
    // set, the item is enabled exactly when a command handler exists on the route.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;           // position in the menu or bar
    UINT m_nIndexMax = 0;
    CMenu* m_pMenu = nullptr;    // the popup that holds the item, or null
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr;    // the bar or control, or null
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
};

// Asks the update handlers of a command for its state without showing it anywhere.
class CTestCmdUI : public CCmdUI
{
public:
    explicit CTestCmdUI(UINT nID) { m_nID = nID; }
    void Enable(BOOL bOn = TRUE) override { m_bEnabled = bOn; m_bEnableChanged = TRUE; }
    void SetCheck(int nCheck = 1) override { m_nCheck = nCheck; }
    void SetRadio(BOOL bOn = TRUE) override { m_nCheck = bOn ? 1 : 0; }
    void SetText(const char*) override {}

    BOOL m_bEnabled = TRUE;
    int m_nCheck = -1;   // -1: the handler said nothing of it
};

// The command-UI pass over the items of a popup menu (separators and submenus are skipped).
void UpdatePopupCommandUI(CMenu* pPopup, CCmdTarget* pTarget, BOOL bDisableIfNoHandler);
