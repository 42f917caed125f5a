#pragma once
// A caption too wide for its place, shortened to end in "..." at a character's end. The system's
// end ellipsis is left out for a line that is not the last its rectangle holds (wine draws none in
// a caption bar higher than one line, and cuts the text through a letter instead), so the text is
// fitted before it is drawn.

#include "ui/String.h"

#include <windows.h>

// The text as it fits nWidth pixels in the font selected into hdc: whole when it fits, else its
// longest beginning that fits with "..." after it (only "..." when none does).
CString FitTextWithEllipsis(HDC hdc, const CString& strText, int nWidth);
