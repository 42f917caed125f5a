#pragma once
// Resource and command ids of the source menus (SourceMenus.rc). The add commands are the main
// frame's (gui/app/MainFrameIds.h): the main view and the What To Backup page share them.
#include "gui/app/MainFrameIds.h"

// The Add button's pop-up, shown by the page and by the main view.
#define IDR_ADD_TO_BACKUP 136
// The source tree's context menu.
#define IDR_SOURCE_TREE 152

#define ID_SOURCE_INCLUDE 32789
#define ID_SOURCE_EXCLUDE 32790
#define ID_SOURCE_REMOVE 32791
