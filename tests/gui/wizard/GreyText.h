#pragma once
// The pixels of the system's grey-text colour in a window as the screen shows it: the grey
// prompt of an empty edit is drawn in that colour.

#include "support/WindowDriver.h"

#include <windows.h>

#include <vector>

inline int GreyTextPixels(HWND hWnd)
{
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    if (!CWindowDriver::WaitForPainted(hWnd) || !CWindowDriver::Capture(hWnd, nWidth, nHeight, pixels))
        return -1;
    const COLORREF crGrey = ::GetSysColor(COLOR_GRAYTEXT);
    const DWORD rgbGrey = (GetRValue(crGrey) << 16) | (GetGValue(crGrey) << 8) | GetBValue(crGrey);
    int nCount = 0;
    for (DWORD rgb : pixels)
        nCount += (rgb & 0xFFFFFF) == rgbGrey;
    return nCount;
}
