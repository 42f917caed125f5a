#pragma once
// The commands of the edit context menu carried out on an edit field, and when each is enabled.

#include "gui/controls/EditMenuIds.h"
#include "ui/CmdUI.h"

#include <windows.h>

// Whether nCommand is one of the menu's commands.
bool IsEditCommand(UINT nCommand);
void RunEditCommand(HWND hEdit, UINT nCommand);
void UpdateEditCommandUI(HWND hEdit, CCmdUI* pCmdUI);

// Message-map entries that route the menu's commands and their updates to OnEditCommand and
// OnUpdateEditCommand of the class.
#define ON_EDIT_MENU_COMMANDS()                                                                                        \
    ON_COMMAND_RANGE(ID_EDIT_DELETE, ID_EDIT_SELECT_ALL_TEXT, OnEditCommand)                                           \
    ON_COMMAND_RANGE(ID_EDIT_COPY, ID_EDIT_UNDO, OnEditCommand)                                                        \
    ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_DELETE, ID_EDIT_SELECT_ALL_TEXT, OnUpdateEditCommand)                           \
    ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_COPY, ID_EDIT_UNDO, OnUpdateEditCommand)
