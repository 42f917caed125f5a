#pragma once
// A 16 x 16 icon of one opaque colour, for tests that find an icon's pixels in what was drawn.

#include <windows.h>

#include <vector>

// dwColour as 0xAARRGGBB; the caller destroys the icon.
inline HICON MakeSolidIcon(DWORD dwColour)
{
    std::vector<DWORD> colour(16 * 16, dwColour);
    std::vector<BYTE> mask(16 * 16 / 8, 0);
    HBITMAP hColour = ::CreateBitmap(16, 16, 1, 32, colour.data());
    HBITMAP hMask = ::CreateBitmap(16, 16, 1, 1, mask.data());
    ICONINFO info = {TRUE, 8, 8, hMask, hColour};
    HICON hIcon = ::CreateIconIndirect(&info);
    ::DeleteObject(hColour);
    ::DeleteObject(hMask);
    return hIcon;
}
