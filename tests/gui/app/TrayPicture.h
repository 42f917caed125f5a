#pragma once
// The engine's tray pictures as the notification area shows them: the opaque pixels of a 16x16
// icon of vke.exe, looked for in a capture of the tray's window.

#include "support/WindowDriver.h"
#include "tests/support/OperationLimit.h"
#include "tests/support/TrayWindowCorner.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace ProductTest
{
struct IconPixel
{
    int x, y;
    DWORD nColour;
};

// The opaque pixels of the engine's 16x16 tray picture (those that come out the same over black
// and over white), as 0x00RRGGBB.
inline std::vector<IconPixel> ReadEngineIcon(const std::string& strEngine, int nIcon)
{
    std::vector<IconPixel> opaque;
    HMODULE hEngine =
        ::LoadLibraryExA(strEngine.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    HICON hIcon = hEngine ? (HICON)::LoadImageA(hEngine, MAKEINTRESOURCEA(nIcon), IMAGE_ICON, 16, 16, 0) : nullptr;
    if (hIcon != nullptr)
    {
        std::vector<DWORD> layers[2];
        for (int nLayer = 0; nLayer < 2; ++nLayer)
        {
            BITMAPINFO info = {};
            info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB};
            void* pBits = nullptr;
            HDC hDC = ::CreateCompatibleDC(nullptr);
            HBITMAP hBitmap = ::CreateDIBSection(hDC, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
            HGDIOBJ hOld = ::SelectObject(hDC, hBitmap);
            RECT rc = {0, 0, 16, 16};
            ::FillRect(hDC, &rc, (HBRUSH)::GetStockObject(nLayer == 0 ? BLACK_BRUSH : WHITE_BRUSH));
            ::DrawIconEx(hDC, 0, 0, hIcon, 16, 16, 0, nullptr, DI_NORMAL);
            ::GdiFlush();
            const DWORD* pPixels = static_cast<const DWORD*>(pBits);
            for (int i = 0; i < 256; ++i)
                layers[nLayer].push_back(pPixels[i] & 0xFFFFFF);
            ::SelectObject(hDC, hOld);
            ::DeleteObject(hBitmap);
            ::DeleteDC(hDC);
        }
        for (int i = 0; i < 256; ++i)
            if (layers[0][i] == layers[1][i])
                opaque.push_back({i % 16, i / 16, layers[0][i]});
        ::DestroyIcon(hIcon);
    }
    if (hEngine != nullptr)
        ::FreeLibrary(hEngine);
    return opaque;
}

inline bool SameColour(DWORD a, DWORD b)
{
    for (int nShift = 0; nShift < 24; nShift += 8)
        if (std::abs((int)((a >> nShift) & 0xFF) - (int)((b >> nShift) & 0xFF)) > 8)
            return false;
    return true;
}

// Whether the picture shows the icon's opaque pixels somewhere.
inline bool ShowsIcon(const std::vector<DWORD>& pixels, int nWidth, int nHeight, const std::vector<IconPixel>& icon)
{
    for (int y = 0; y + 16 <= nHeight; ++y)
        for (int x = 0; x + 16 <= nWidth; ++x)
            if (std::all_of(icon.begin(), icon.end(), [&](const IconPixel& pixel) {
                    return SameColour(pixels[(size_t)(y + pixel.y) * nWidth + x + pixel.x], pixel.nColour);
                }))
                return true;
    return false;
}

}   // namespace ProductTest

namespace ProductTest
{
// Wine's tray window once it shows an icon, moved where it covers no part of vk's frame
// (TrayWindowCorner.h) and raised above the others so that a capture sees it. The window is there
// hidden before an icon comes, and after its close box until the engine shows it again.
inline HWND RaiseTrayWindow()
{
    HWND hTray = CWindowDriver::WaitForShownWindow(kTrayWindowClass, kTrayWindowTitle, OPERATION_LIMIT_MS);
    if (hTray != nullptr)
        MoveTrayWindowToTheCorner(hTray);
    return hTray;
}

// Whether the tray window shows one of the pictures now.
inline bool TrayShowsAnyOf(HWND hTray, const std::vector<std::vector<IconPixel>>& icons)
{
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    if (!CWindowDriver::Capture(hTray, nWidth, nHeight, pixels))
        return false;
    return std::any_of(icons.begin(), icons.end(),
                       [&](const std::vector<IconPixel>& icon) { return ShowsIcon(pixels, nWidth, nHeight, icon); });
}

}   // namespace ProductTest
