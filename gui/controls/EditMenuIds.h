#pragma once
// The edit context menu (EditMenu.rc) and its commands.

#define IDR_EDIT_MENU 153
#define ID_EDIT_DELETE 32803
#define ID_EDIT_SELECT_ALL_TEXT 32804
// The standard edit commands: Copy, Cut, Paste and Undo.
#define ID_EDIT_COPY 57634
#define ID_EDIT_CUT 57635
#define ID_EDIT_PASTE 57637
#define ID_EDIT_UNDO 57643
