#pragma once
// Reads of what a window shows: how many of its pixels are near a colour, so a test can tell a
// picture from an empty button without depending on the exact blending of its edges.

#include "support/WindowDriver.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace PictureColours
{
// The drawings' own colours (resources/draw_images.py).
const COLORREF kGreen = RGB(40, 160, 72);
const COLORREF kRed = RGB(200, 48, 40);
const COLORREF kBlue = RGB(40, 96, 200);
const COLORREF kFolderYellow = RGB(236, 200, 90);

inline bool IsNear(DWORD dwPixel, COLORREF cr)
{
    const int nTolerance = 12;
    return std::abs((int)((dwPixel >> 16) & 0xFF) - (int)GetRValue(cr)) <= nTolerance &&
           std::abs((int)((dwPixel >> 8) & 0xFF) - (int)GetGValue(cr)) <= nTolerance &&
           std::abs((int)(dwPixel & 0xFF) - (int)GetBValue(cr)) <= nTolerance;
}

// Pixels of the window on the display near cr; -1 when it could not be captured.
inline int CountShown(HWND hWnd, COLORREF cr)
{
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    if (!CWindowDriver::Capture(hWnd, nWidth, nHeight, pixels))
        return -1;
    int nCount = 0;
    for (DWORD dwPixel : pixels)
        nCount += IsNear(dwPixel, cr) ? 1 : 0;
    return nCount;
}
}   // namespace PictureColours
