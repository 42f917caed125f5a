#pragma once
// One list of 16 x 16 icons shared by the whole process, addressed by index
// (SmallIconListIds.h): the pictures of the program's small buttons.

#include <windows.h>

#include <commctrl.h>

// Built on the first call from the resource module's bitmaps and kept until the process ends.
HIMAGELIST GetSmallIconList();
// A new icon of image nIndex, owned by the caller; null when there is no such image.
HICON GetSmallIcon(int nIndex);

// The list for displays of 256 colours or fewer: the 8-bit bitmap masked by magenta. Owned by
// the caller; null when the bitmap is missing.
HIMAGELIST CreateLowColorSmallIconList();
