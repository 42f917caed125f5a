#pragma once
// Where the last lines of a long log begin, so that the view can start there instead of passing
// every earlier line through the control.

#include <windows.h>

#include <cstddef>

// Finds in nStart the file offset of the first of the last nLines whole lines in [nFrom, nEnd)
// that the level of detail shows (nFrom when there are no more). Moves the file position.
DWORD FindLogTailStart(HANDLE hFile, DWORD nFrom, DWORD nEnd, int nDetail, size_t nLines, DWORD& nStart);
