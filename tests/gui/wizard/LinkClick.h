#pragma once
// A click on the first link of a link label, of this process or another, as the mouse gives it:
// the link is found on the screen by its blue text, the cursor moves onto it (the label reads
// the cursor's place) and the label's dialog gets the button press.

#include "support/WindowDriver.h"

#include <windows.h>

#include <climits>
#include <vector>

inline bool ClickFirstLink(HWND hLabel)
{
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    if (!CWindowDriver::WaitForPainted(hLabel) || !CWindowDriver::Capture(hLabel, nWidth, nHeight, pixels))
        return false;
    const auto IsLinkBlue = [](DWORD rgb) {
        return (rgb & 0xFF) >= 0x80 && ((rgb >> 8) & 0xFF) < 0x60 && ((rgb >> 16) & 0xFF) < 0x60;
    };
    // The top line with link text, and the leftmost link pixel on it.
    int nTop = -1, nLeft = INT_MAX;
    for (int y = 0; y < nHeight && nTop < 0; ++y)
        for (int x = 0; x < nWidth; ++x)
            if (IsLinkBlue(pixels[(size_t)y * nWidth + x]))
                nTop = y;
    if (nTop < 0)
        return false;
    for (int y = nTop; y < nTop + 6 && y < nHeight; ++y)
        for (int x = 0; x < nLeft && x < nWidth; ++x)
            if (IsLinkBlue(pixels[(size_t)y * nWidth + x]))
                nLeft = x;
    // A little inside the link's first letter: the link's place starts where its text starts.
    POINT pt = {nLeft + 2, nTop + 3};
    ::ClientToScreen(hLabel, &pt);
    ::SetCursorPos(pt.x, pt.y);
    const HWND hHost = ::GetParent(hLabel);
    ::ScreenToClient(hHost, &pt);
    ::PostMessageA(hHost, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    ::PostMessageA(hHost, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    return true;
}
