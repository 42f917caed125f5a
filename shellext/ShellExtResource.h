#pragma once
// Resource ids of the shell extension.
#define IDR_VKSHEXT 101
#define IDB_MENU_ITEM 201
#define IDS_MENU_ITEM 1
#define IDS_MENU_HELP 2
