#pragma once
// Resource ids of the engine program: its name, its tray icons and its tray menus.

#define IDS_PRODUCT_NAME 1

// Tray icons: the XP look, and the older look of Windows before XP.
#define IDI_TRAY_IDLE_XP 101
#define IDI_TRAY_IDLE_CLASSIC 102
#define IDI_TRAY_BUSY_CLASSIC 103
#define IDI_TRAY_ERROR_CLASSIC 104
#define IDI_TRAY_ERROR_XP 105
#define IDI_TRAY_BUSY_XP 106

// The tray menu while an operation runs, and while the engine is idle.
#define IDR_TRAY_MENU_BUSY 107
#define IDR_TRAY_MENU_IDLE 108

#define ID_TRAY_OPEN 40001
#define ID_TRAY_RUNSTOP 40002
#define ID_TRAY_SHUTDOWN 40003
