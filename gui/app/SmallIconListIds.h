#pragma once
// The bitmaps of the shared small icon list: 28 cells of 16 x 16 pixels, the nth cell being icon n.

// 32 bits with alpha, for high-colour displays; the menus' command images are the same bitmap.
#define IDB_SMALL_ICONS 156
// The same images at 8 bits per pixel, magenta where nothing is drawn, for 256 colours or fewer.
#define IDB_SMALL_ICONS_8BIT 171

// The icons that the program's buttons take from the list.
#define SMALL_ICON_BROWSE_FOLDER 5
#define SMALL_ICON_UP_ONE_LEVEL 20
#define SMALL_ICON_REMOVE 21
#define SMALL_ICON_BROWSE_SERVER 22
#define SMALL_ICON_ADD 23
