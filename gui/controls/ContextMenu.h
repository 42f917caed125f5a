#pragma once
// Context menus: every context menu of the program is loaded from a menu resource (its first
// popup is the menu shown), brought up to date through the command-UI handlers of the window
// that will receive its command, and shown. The menus get the XP look through their owner's
// WM_INITMENUPOPUP handling.

#include "ui/CmdTarget.h"
#include "ui/Menu.h"

#include <windows.h>

class CWnd;

// The command-UI pass over the items of a popup: each item, separators as id 0, is offered to
// the target's update handlers; an item whose command has no handler keeps its state (it is not
// disabled). Items of submenus are not visited.
void UpdateMenuCommandUI(CMenu* pPopup, CCmdTarget* pTarget);

// Shows the first popup of menu resource nMenuID at the screen point (-1, -1: the keyboard's
// context-menu key, 5 pixels right of and below the top-left corner of pWnd's client area)
// after a command-UI pass with pOwner as the target; the chosen command goes to pOwner as
// WM_COMMAND. Returns the chosen command when bReturnCommand, else TrackPopupMenu's result.
UINT TrackContextMenu(CWnd* pWnd, CWnd* pOwner, POINT* pPoint, UINT nMenuID, BOOL bReturnCommand);

// Where the menu opens for the point given (the keyboard's (-1, -1) replaced).
POINT GetContextMenuPoint(CWnd* pWnd, const POINT* pPoint);
