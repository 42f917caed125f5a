#pragma once
// Resource ids of the bitmaps the controls load from the program's resources (ControlsImages.rc).

#define IDB_SORT_ARROWS 130    // list header sort arrows: up, down, none (5 x 3, mask 0xFF00FF)
#define IDB_CHECK_BOXES 148    // colour-button check boxes: checked, unchecked, both pressed (16 x 16)
#define IDB_PANEL_GLYPHS 149   // classic panel glyphs: expand, collapse (16 x 16, mask 0xFF00FF)
