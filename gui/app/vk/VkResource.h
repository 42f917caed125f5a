#pragma once
// Resource ids of the program itself (vk.rc). Each dialog keeps its template and its ids beside
// its code (WaitDlg.rc and WaitDlgIds.h, ...); template ids are unique across the program, and
// vk.rc includes the template of every dialog the program shows.

#define IDS_APP_TITLE_TEXT 57344

// The command images of the menus (16 x 16 cells, 32 bits with alpha), also the shared small
// icons (IDB_SMALL_ICONS).
#define IDB_MENU_IMAGES_DISABLED 155
#define IDB_MENU_IMAGES 156
