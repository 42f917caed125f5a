#pragma once
// The pictures of the program's commands: which cell of the menu bitmaps each command of the
// menus and each task-panel link shows, and which the "Add to Backup" submenus show.

#include <windows.h>

// Fills the menus' image lists from the two bitmaps of the resource module and enters the
// command and submenu tables; once, before the main frame is made.
void InitCommandImages(UINT nNormalBitmap, UINT nDisabledBitmap);
